#pragma once

// What one reading read: the point, the client size and every pixel and digit of its two scans.
// A view of the reading draws from it; the rule lines are made from the same signs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/scan_geometry.h"

namespace tarnwick::ModuleMain {

// One pixel a scan read: its client coordinates and the colour value it gave.
struct PixelRead {
    std::int32_t x = 0;
    std::int32_t y = 0;
    platform::COLORREF colour = 0;

    friend bool operator==(const PixelRead&, const PixelRead&) = default;
};

// A digit a scan wrote: the coordinate along the scan (a row for the vertical scan, a column for
// the horizontal one) whose pixel ended its group, and the digit.
struct DigitWritten {
    std::int32_t at = 0;
    char16_t digit = u'0';

    friend bool operator==(const DigitWritten&, const DigitWritten&) = default;
};

// What one scan read, in reading order. Empty when its range was clipped away.
struct ScanReport {
    std::vector<PixelRead> pixels;
    std::vector<DigitWritten> digits;
    // The coordinates along the scan of the pixels where the screen showed other than the
    // window's own contents (a compositor's shadow or a fading window), in reading order; empty
    // where the screen cannot tell, as without a compositor. The pixels keep what the screen
    // showed.
    std::vector<std::int32_t> differs;

    // The digits as the scan appended them to the signs.
    std::u16string signs() const;

    friend bool operator==(const ScanReport&, const ScanReport&) = default;
};

// What one reading read: the point and client size of its lines, and both scans.
struct ReadingReport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ScanReport vertical;    // down column x
    ScanReport horizontal;  // along row y
    // From the screen's account of the copy: the window moved, was resized or closed while it was
    // read, so the scans may show another moment than the size.
    bool windowChanged = false;

    // The signs of the rule lines: the vertical scan's digits, then the horizontal one's.
    std::u16string signs() const { return vertical.signs() + horizontal.signs(); }
    // The pixels that sign `index` (from 0) of signs() stands for, as the scans read them;
    // nothing past the last sign.
    std::optional<reading::SignPlace> placeOfSign(std::size_t index) const;

    friend bool operator==(const ReadingReport&, const ReadingReport&) = default;
};

}  // namespace tarnwick::ModuleMain
