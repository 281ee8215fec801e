#pragma once

// Where a reading's two scans run and where their signs come from, written once for the reading,
// the cross view, the command line and the X11 screen's fetches.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/screen.h"

namespace tarnwick::reading {

// Down the column through the point first, then along its row.
enum class Scan { Vertical, Horizontal };

// A scan covers ScanBefore pixels before the point, the point itself and ScanAfter after it.
inline constexpr std::int32_t ScanBefore = 32;
inline constexpr std::int32_t ScanAfter = 31;
inline constexpr std::int32_t ScanLength = ScanBefore + 1 + ScanAfter;
// A sign is written at every coordinate that is a multiple of GroupSize (the client coordinate,
// not the position in the scan).
inline constexpr std::int32_t GroupSize = 4;
// On either axis, any two pixels of one reading's scans lie less than this apart.
inline constexpr std::int32_t ScanReach = ScanLength;

constexpr bool endsGroup(std::int64_t coordinate) {
    return coordinate % GroupSize == 0;
}

// The pixels one sign stands for: group `group` (from 1) of the scan down column `line` (rows
// `first` to `last`) or along row `line` (columns `first` to `last`).
struct SignPlace {
    Scan scan = Scan::Vertical;
    std::int32_t line = 0;
    std::int32_t group = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;

    friend bool operator==(const SignPlace&, const SignPlace&) = default;
};

// The rows (or columns) a scan through `at` covers in a client area `extent` pixels long, clamped
// to it; empty when first > last. 64-bit, so that no point overflows here; the reading checks its
// own 32-bit arithmetic before it scans.
struct ScanRange {
    std::int64_t first = 0;
    std::int64_t last = -1;

    static constexpr ScanRange through(std::int64_t at, std::int64_t extent) {
        return {std::max<std::int64_t>(at - ScanBefore, 0),
                std::min<std::int64_t>(at + ScanAfter, extent - 1)};
    }

    constexpr std::int64_t firstSign() const {
        return (first + GroupSize - 1) / GroupSize * GroupSize;
    }
    constexpr std::int64_t signs() const {
        return firstSign() > last ? 0 : (last - firstSign()) / GroupSize + 1;
    }
    // The place of sign `group` (from 0) of this range.
    constexpr SignPlace place(Scan scan, std::int32_t line, std::int64_t group) const {
        const std::int64_t end = firstSign() + GroupSize * group;
        return SignPlace{scan, line, static_cast<std::int32_t>(group + 1),
                         static_cast<std::int32_t>(group == 0 ? first : end - GroupSize + 1),
                         static_cast<std::int32_t>(end)};
    }
};

// Where sign `index` (from 0) of a reading at `point` in a `width` x `height` client area comes
// from; nothing when that reading has no such sign.
inline std::optional<SignPlace> placeOfSign(platform::POINT point, std::int32_t width,
                                            std::int32_t height, std::size_t index) {
    const ScanRange rows = ScanRange::through(point.y, height);
    const ScanRange columns = ScanRange::through(point.x, width);
    const auto i = static_cast<std::int64_t>(index);
    if (i < rows.signs()) {
        return rows.place(Scan::Vertical, point.x, i);
    }
    if (i - rows.signs() < columns.signs()) {
        return columns.place(Scan::Horizontal, point.y, i - rows.signs());
    }
    return {};
}

}  // namespace tarnwick::reading
