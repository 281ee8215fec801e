#pragma once

// What a reading of a fixture window must give: the same reading taken over the in-memory screen
// from a model of what the X server shows, pixel for pixel.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/readings.h"
#include "support/x11/fixture_display.h"

namespace tarnwick::testing::x11 {

inline constexpr COLORREF Black = platform::RGB(0, 0, 0);
inline constexpr COLORREF Red = platform::RGB(255, 0, 0);
inline constexpr COLORREF Green = platform::RGB(0, 255, 0);
inline constexpr COLORREF Blue = platform::RGB(0, 0, 255);
inline constexpr COLORREF White = platform::RGB(255, 255, 255);
inline constexpr COLORREF Yellow = platform::RGB(255, 255, 0);

Pattern uniform(COLORREF colour);
// Colours that change every 3 columns and every 5 rows, so that a reading one pixel off shows.
Pattern stripes();

// A window as the model knows it: its client area in root coordinates and what it shows.
struct Placed {
    Geometry client;
    Pattern pattern;
};

// What a screen of the given size shows at root (x, y) with `windows` stacked bottom to top over a
// black root; off the screen is black too.
Pattern screenShowing(std::int32_t width, std::int32_t height, std::vector<Placed> windows);

// The reading of a foreground window whose client area is `client` on a screen that shows
// `shown`; `point` is the preset point, or the cursor in root coordinates when fixedPoint is 0.
Reading expectedReading(const Pattern& shown, Geometry client, std::int16_t fixedPoint,
                        platform::POINT point);

}  // namespace tarnwick::testing::x11
