#pragma once

// The cross window's picture, worked out without a toolkit as rectangles and texts: the vertical
// scan as a column and the horizontal scan as a row of squares crossing at the reading point, one
// square per pixel read, in the colour read (hatched grey where the read fell outside the client
// area, dotted where another window lay over the pixel or no monitor showed it); a tick at every
// coordinate where a digit was written and the digit beside its group; under the cross the point,
// the client size, each scan's signs and the rule hints. A front end paints the rectangles in
// order, then the texts, and adds nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/scan_geometry.h"
#include "ui/last_reports.h"

namespace tarnwick::ui {

struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct FilledRect {
    PixelRect box;
    platform::COLORREF colour = 0;
};

struct PlacedText {
    PixelRect box;
    std::u16string text;
    platform::COLORREF colour = 0;
    std::int32_t pixelHeight = 0;  // of the font's characters
    bool centred = false;          // in the box; else at its left. Always centred vertically.
};

struct CrossLayout {
    std::int32_t width = 0;  // of the window's client area
    std::int32_t height = 0;
    std::vector<FilledRect> rects;  // the first one is the whole background
    std::vector<PlacedText> texts;
};

inline constexpr platform::COLORREF CrossBackground = platform::RGB(0xFF, 0xFF, 0xFF);
inline constexpr platform::COLORREF CrossInk = platform::RGB(0, 0, 0);  // ticks and texts
inline constexpr platform::COLORREF CrossOutline = platform::RGB(0x80, 0x80, 0x80);
inline constexpr platform::COLORREF CrossHatchLight = platform::RGB(0xD8, 0xD8, 0xD8);
inline constexpr platform::COLORREF CrossHatchDark = platform::RGB(0x80, 0x80, 0x80);
inline constexpr platform::COLORREF CrossHintInk = platform::RGB(0xB0, 0, 0);
// The dot on a square whose pixel lay under another window.
inline constexpr platform::COLORREF CrossCoveredInk = platform::RGB(0xFF, 0x00, 0xFF);
// The dot on a square whose pixel lay off every monitor.
inline constexpr platform::COLORREF CrossOffScreenInk = platform::RGB(0x00, 0x40, 0xFF);
// The dot on a square whose pixel the screen showed other than the window's own: a compositor's
// shadow or a fading window lay there.
inline constexpr platform::COLORREF CrossDiffersInk = platform::RGB(0x00, 0xC0, 0xFF);

using reading::Scan;

// Where the parts of the cross go at one screen density: a square is 6 x 6 pixels at 96 dots per
// inch and grows with the density.
class CrossGeometry {
  public:
    explicit CrossGeometry(float twipsPerPixel);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t squareSize() const { return square_; }
    // The thickness of ticks, outlines and hatching.
    std::int32_t lineWidth() const { return line_; }

    // The square of the pixel `offset` (-ScanBefore ... ScanAfter) from the reading point along
    // the scan: below
    // it in the column, right of it in the row.
    PixelRect square(Scan scan, std::int32_t offset) const;
    // The tick beside that square.
    PixelRect tick(Scan scan, std::int32_t offset) const;
    // The box of the digit of the group from offset `first` to `last`: beside the group's middle
    // beyond its last tick, moved off the other scan where it would cover it.
    PixelRect digit(Scan scan, std::int32_t first, std::int32_t last) const;
    std::int32_t digitHeight() const { return digitText_; }

    // The text lines under the cross, from 0.
    PixelRect textLine(int index) const;
    std::int32_t textHeight() const { return text_; }
    // A hint's word and, after it, its reason, on text line `index`.
    PixelRect hintWord(int index) const;
    PixelRect hintReason(int index) const;

  private:
    static bool beforeTheCrossing(std::int32_t offset);

    std::int32_t square_;
    std::int32_t line_;
    std::int32_t margin_;
    std::int32_t lineHeight_;
    std::int32_t text_;
    std::int32_t digitText_;
    std::int32_t hintWord_;
    std::int32_t centreX_;  // the crossing square's top-left corner
    std::int32_t centreY_;
    std::int32_t width_;
    std::int32_t height_;
};

// Where the cross window's frame of `width` x `height` goes the first time it opens: right of the
// owner's frame, or else left of it, where it fits on the screen's `available` area; else against
// that area's right edge, which it never crosses. Screen pixels; the top is the owner's.
PixelRect placeBeside(const PixelRect& owner, std::int32_t width, std::int32_t height,
                      const PixelRect& available);

// The cross window's picture of the last readings at `twipsPerPixel`. Before the first reading and
// after one that found no foreground window it is one line of text that says so.
CrossLayout layoutCross(const LastReports& readings, float twipsPerPixel);

}  // namespace tarnwick::ui
