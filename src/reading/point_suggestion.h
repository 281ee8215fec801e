#pragma once

// The point suggestion: from two copies of a window's whole client area taken a moment apart, the
// reading points whose rule tells the most and stays put. Every point is scored at once, in time
// linear in the area, from the colour changes per row and per column; the signs of a point are the
// ones TakeReading would write there.
//
// Ranking, best first:
//   1. the most signs above 0 (not "0", not "/");
//   2. the most distinct sign values among the 32;
//   3. the point nearest the client area's top-left corner (smallest x * x + y * y), then the
//      smaller y, then the smaller x.
// Only points whose two scans lie wholly inside the client area, whose signs are the same in both
// copies and which have a sign above 0 are candidates.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tarnwick::ModuleMain {

// A whole client area as a reading sees it: width * height colour values, row by row, each the
// value a reading's GetPixel gives for that pixel.
struct ClientCopy {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<platform::COLORREF> pixels;

    platform::COLORREF at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Copies the window's client area, `width` x `height` pixels, through the same capture as a
// reading (palette branch included) and then all of the bitmap's pixels in one call. Nothing when
// the pixels cannot be had (the window is gone, memory for the copy is short of the area).
// Everything the copy acquired is released before it returns.
std::optional<ClientCopy> CopyClientArea(platform::Screen& screen, platform::HWND window,
                                         std::int32_t width, std::int32_t height);

// A suggested point with the keys it was ranked by and its signs.
struct SuggestedPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    int aboveZero = 0;  // signs above 0
    int distinct = 0;   // distinct sign values
    std::u16string signs;

    friend bool operator==(const SuggestedPoint&, const SuggestedPoint&) = default;
};

// Why there is no point to suggest.
enum class NoCandidate {
    None,      // there are points
    TooSmall,  // the client area is under 64 x 64: no scan fits inside it whole
    Resized,   // the two copies are of different sizes
    Changing,  // every point whose scans fit has signs that changed between the copies
    Flat,      // every steady point has only signs of 0 (or "/")
    Covered,   // other windows lie over the scans of every steady point that tells something
};

struct Suggestion {
    std::vector<SuggestedPoint> points;  // best first
    NoCandidate none = NoCandidate::None;
};

// How long apart the two copies of a suggestion are taken.
inline constexpr std::chrono::milliseconds SuggestionGap{1000};

// The `count` best points of `first`, steady against `second`, leaving out every point whose scans
// meet one of the rectangles `covering` (client coordinates, right and bottom edges outside): the
// windows that lie over the window copied, whose pixels the copies hold instead of its own.
Suggestion SuggestPoints(const ClientCopy& first, const ClientCopy& second, std::size_t count,
                         std::span<const platform::RECT> covering = {});

// The signs TakeReading writes at (x, y) over these pixels, for a point whose scans lie inside.
std::u16string SignsAt(const ClientCopy& copy, std::int32_t x, std::int32_t y);

// The two rule lines a reading at the point gives in a client area of this size, as TakeReading
// writes them: "IfVisual:..." CR LF "IfVisualForcingSizing:...".
std::u16string RuleLinesOf(const SuggestedPoint& point, std::int32_t width, std::int32_t height);

// One line for the operator saying why there is no point, for a client area of this size.
std::string whyNoPoint(NoCandidate none, std::int32_t width, std::int32_t height);

}  // namespace tarnwick::ModuleMain
