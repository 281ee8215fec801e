#pragma once

// One reading of the foreground window: the reading point, the capture of its client area, the
// two scans through the point and the two rule lines built from them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/scan_geometry.h"

namespace tarnwick::ModuleMain {

// The colour each scan starts from (red 217, green 63, blue 0).
inline constexpr platform::COLORREF ScanStartColor = 16345;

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
    // Set by the caller from the screen's account, never by TakeReading: the window moved, was
    // resized or closed while it was read, so the scans may show another moment than the size.
    bool windowChanged = false;

    // The signs of the rule lines: the vertical scan's digits, then the horizontal one's.
    std::u16string signs() const { return vertical.signs() + horizontal.signs(); }
    // The pixels that sign `index` (from 0) of signs() stands for, as the scans read them;
    // nothing past the last sign.
    std::optional<reading::SignPlace> placeOfSign(std::size_t index) const;

    friend bool operator==(const ReadingReport&, const ReadingReport&) = default;
};

// Told what a reading read, for a view of it; it never changes the reading.
class ReadingObserver {
  public:
    virtual ~ReadingObserver() = default;
    // Once per reading that found a foreground window, after both scans, just before TakeReading
    // returns. Not called without a foreground window, nor when the point overflows. What it
    // throws leaves TakeReading with everything released.
    virtual void read(const ReadingReport& report) = 0;
};

// Keeps the report of the last reading it was told of.
struct KeptReport final : ReadingObserver {
    std::optional<ReadingReport> report;
    void read(const ReadingReport& what) override { report = what; }
};

// Reads the foreground window at the cursor (fixedPoint 0) or at (presetX, presetY) in its client
// coordinates (fixedPoint non-zero) and returns "IfVisual:..." CR LF "IfVisualForcingSizing:...".
// With no foreground window it returns the empty text and leaves width and height alone;
// otherwise it writes the client size into them before scanning. Throws std::overflow_error when
// the point minus 32 or plus 31 (or the cursor minus the client origin) leaves the 32-bit range;
// everything acquired by then is released. An observer, when given, is told what was read; with
// or without one the screen sees the same calls in the same order.
std::u16string TakeReading(platform::Screen& screen, const std::int16_t& fixedPoint,
                           std::int32_t presetX, std::int32_t presetY, std::int32_t& width,
                           std::int32_t& height, ReadingObserver* observer = nullptr);

// Reads the foreground window at each of `points` (client coordinates) as preset readings there
// read it, but from one capture of its client area for all of them: one report per point, in
// order, each with both scans. A screen that fetches pixels lazily then fetches only around the
// points. When the area is no larger than the points' scans' squares (ScanLength on a side), it
// is copied whole in one call (GetDIBits) instead. Nothing without a foreground window. Throws
// std::overflow_error before capturing anything when a point's scans leave the 32-bit range, as
// TakeReading does.
std::optional<std::vector<ReadingReport>> TakeReadingsAt(platform::Screen& screen,
                                                         std::span<const platform::POINT> points);

}  // namespace tarnwick::ModuleMain
