// What of a client area lies off every monitor, for the warning that a reading's scans run off
// the screen.
#include "reading/off_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarnwick::testing {
namespace {

using platform::POINT;
using platform::RECT;

// Which pixels of the client area the rectangles hold, each at most once.
std::vector<POINT> pixelsOf(const std::vector<RECT>& rects, const RECT& client) {
    // Pixels are gathered row by row, left to right, the order in which the test builds its
    // expected list, so that the two can be compared index by index.
    std::vector<POINT> pixels;
    for (std::int32_t y = client.top; y < client.bottom; ++y) {
        for (std::int32_t x = client.left; x < client.right; ++x) {
            const auto count = std::count_if(rects.begin(), rects.end(), [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            // An overlap between rectangles is reported here, because the list itself would hide
            // it: a pixel held twice is still added once.
            EXPECT_LE(count, 1) << x << "," << y;
            if (count > 0) {
                pixels.push_back({x, y});
            }
        }
    }
    return pixels;
}

TEST(OffScreen, CoversExactlyWhatNoMonitorShows) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        std::vector<RECT> monitors;
        POINT origin;
    };
    // The origin is where the client's pixel 0,0 lies on the screen. Past the right edge, from x =
    // 1270, columns 0 to 9 are shown and 10 to 19 are off. Across two monitors of unequal height,
    // rows 8 to 15 of the right half are off, because the second monitor ends at 768.
    const Case cases[] = {
        {"inside one monitor", {{0, 0, 1280, 1024}}, {100, 100}},
        {"past the right edge", {{0, 0, 1280, 1024}}, {1270, 100}},
        {"past the top-left corner", {{0, 0, 1280, 1024}}, {-6, -3}},
        {"across two monitors", {{0, 0, 1280, 1024}, {1280, 0, 2560, 768}}, {1270, 760}},
        {"over a gap between monitors", {{0, 0, 100, 100}, {110, 0, 200, 100}}, {95, 90}},
        {"overlapping monitors", {{0, 0, 120, 100}, {100, 0, 200, 100}}, {90, 95}},
        {"at the end of the 32-bit range", {{Min, Min, Max, Max}}, {Max - 10, Min}},
    };
    const RECT client{0, 0, 20, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POINT> expected;
        for (std::int32_t y = client.top; y < client.bottom; ++y) {
            for (std::int32_t x = client.left; x < client.right; ++x) {
                // Added in 64 bits, since the last case starts at Max - 10 and its column 19 would
                // lie at Max + 9, beyond what 32 bits hold.
                const std::int64_t sx = std::int64_t{c.origin.x} + x;
                const std::int64_t sy = std::int64_t{c.origin.y} + y;
                const bool shown = std::any_of(c.monitors.begin(), c.monitors.end(), [&](auto m) {
                    return sx >= m.left && sx < m.right && sy >= m.top && sy < m.bottom;
                });
                if (!shown) {
                    expected.push_back({x, y});
                }
            }
        }
        const std::vector<POINT> got =
            pixelsOf(reading::offScreen(c.monitors, c.origin, client), client);
        // The sizes must agree before the loop below may use one index for both lists. An ASSERT
        // leaves the whole test, so the cases after a failing one are not run.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i].x == expected[i].x && got[i].y == expected[i].y) << i;
        }
    }
}

// A screen that cannot tell its monitors reports nothing off them.
TEST(OffScreen, UnknownMonitorsAreNoneOff) {
    // By the rule of the test above, a client area without monitors would be off the screen
    // entirely. The empty list is therefore a case of its own and must give no rectangles.
    EXPECT_TRUE(reading::offScreen({}, {-50, -50}, {0, 0, 20, 16}).empty());
}

}  // namespace
}  // namespace tarnwick::testing
