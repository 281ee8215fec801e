/*
 * Builds patterns, functions that give a colour for a pixel, and turns them into the reading a
 * test should see. Each placed window's pattern works in that window's own client coordinates;
 * screenShowing joins such patterns into one over root coordinates. expectedReading goes the other
 * way: it shifts client pixels to root ones to paint a FakeWindow, over which the in-memory
 * reading then runs.
 */
#include "support/x11/reading_oracle.h"

#include <utility>

#include "support/memory_screen.h"

namespace tarnwick::testing::x11 {

Pattern uniform(COLORREF colour) {
    return [colour](std::int32_t, std::int32_t) { return colour; };
}

Pattern stripes() {
    return [](std::int32_t x, std::int32_t y) {
        static constexpr COLORREF colours[] = {Red, Green, Blue, White};
        // At (4, 5) this is (1 + 2 * 1) % 4 = 3, White.
        return colours[(x / 3 + 2 * (y / 5)) % 4];
    };
}

Pattern screenShowing(std::int32_t width, std::int32_t height, std::vector<Placed> windows) {
    return [width, height, windows = std::move(windows)](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return Black;
        }
        // From the back, because the last window is the topmost; the first hit wins.
        for (auto placed = windows.rbegin(); placed != windows.rend(); ++placed) {
            const Geometry& g = placed->client;
            if (x >= g.x && y >= g.y && x < g.x + g.width && y < g.y + g.height) {
                return placed->pattern(x - g.x, y - g.y);
            }
        }
        return Black;
    };
}

Reading expectedReading(const Pattern& shown, Geometry client, std::int16_t fixedPoint,
                        platform::POINT point) {
    FakeWindow window = FakeWindow::painted(
        client.width, client.height,
        [&](std::int32_t x, std::int32_t y) { return shown(client.x + x, client.y + y); });
    window.origin = platform::POINT{client.x, client.y};
    return testing::expectedReading(std::move(window), fixedPoint, point);
}

}  // namespace tarnwick::testing::x11
