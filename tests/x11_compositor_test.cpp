// The X11 screen under openbox with and without a compositing manager (picom, with shadows and
// fades): where the screen shows a shadow or a fading window over the scans, the reading marks
// those pixels, and without a compositor it marks none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "platform/x11/x11_screen.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/scan_geometry.h"
#include "support/eventually.h"
#include "support/x11/compositor.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/server_test.h"

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::POINT;
using platform::x11::X11Screen;

// A white window whose reading point lies near its right edge, as the xclock beside the
// cross showed it: the scans run from 32 before the point to 31 after it.
constexpr Geometry Read{100, 100, 300, 240};
constexpr POINT Point{250, 60};

class Compositing : public ServerTest<true> {
  protected:
    struct Seen {
        reading::CoveredScans covered;
        reading::CoveredScans differs;  // as the command line and the cross view tell them
        std::u16string lines;
    };

    Seen readAt(xcb_window_t window, POINT point, X11Screen* screen = nullptr) {
        ModuleMain::WindowRequest request;
        request.window = HWND{window};
        request.at = point;
        request.covered = true;
        const ModuleMain::WindowReading reading =
            ModuleMain::ReadWindow(screen != nullptr ? *screen : *screen_, request);
        EXPECT_EQ(reading.verdict, ModuleMain::Verdict::Whole);
        return Seen{reading.covered, reading::differingScans(reading.report, reading.covered),
                    reading.lines};
    }

    // The whole client area copied as a suggestion copies it, and which of its pixels differ.
    std::vector<std::uint8_t> differingPixels(xcb_window_t window) {
        std::vector<platform::COLORREF> pixels(std::size_t(Read.width) * Read.height);
        std::vector<std::uint8_t> differs(pixels.size(), 2);
        screen_->CompareNextCopyWithWindow();
        const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
            *screen_, HWND{window}, -1, 0, 0, Read.width, Read.height);
        platform::MemoryDC memory(*screen_, platform::HDC{});
        EXPECT_EQ(
            screen_->GetDIBitsCompared(memory.get(), platform::HBITMAP{image.Handle()}, Read.width,
                                       0, Read.height, pixels.data(), differs.data()),
            Read.height);
        return differs;
    }

    // The white window read, active.
    xcb_window_t readWindow() {
        const xcb_window_t window = fixture_->createWindow(Read, uniform(White));
        EXPECT_TRUE(fixture_->waitUntilActive(window));
        origin_ = fixture_->clientOrigin(window);
        return window;
    }

    POINT origin_;
};

// A window beside the one read, clear of its scans, casts its shadow onto the row's last pixels;
// a window closed over the point fades out over them. Only under a compositor is either told,
// and neither ever counts as covered.
TEST_F(Compositing, MarksShadowsAndFadesOnlyUnderACompositor) {
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "under picom" : "without a compositor");
        std::optional<RunningCompositor> compositor;
        if (composited) {
            compositor.emplace(server_->display());
        }
        const xcb_window_t window = readWindow();
        const std::int32_t scanEnd = Point.x + reading::ScanAfter;
        // Its frame begins 6 pixels after the row's last one; picom's shadow reaches 15 pixels
        // out to the left of a window.
        const xcb_window_t beside = fixture_->createWindow(
            Geometry{origin_.x + scanEnd + 7, origin_.y + 20, 100, 100}, uniform(Blue));
        ASSERT_TRUE(fixture_->waitUntilActive(beside));
        const Geometry frame = fixture_->frameOf(beside);
        ASSERT_GT(frame.x, origin_.x + scanEnd) << "the window beside lies over the row";

        if (composited) {
            // Windows fade in as they open: until then the whole scans may differ.
            Seen seen;
            EXPECT_TRUE(eventually([&] {
                seen = readAt(window, Point);
                return seen.differs.rows.empty() && !seen.differs.columns.empty();
            })) << reading::describeCovered(seen.differs);
            EXPECT_FALSE(seen.covered.any()) << reading::describeCovered(seen.covered);
            for (const std::int32_t x : seen.differs.columns) {
                EXPECT_GE(origin_.x + x, frame.x - 16) << "beyond the shadow: " << x;
                EXPECT_LE(x, scanEnd);
            }
            // A copy of the whole client area tells the same pixels of the row.
            const std::vector<std::uint8_t> mask = differingPixels(window);
            for (std::int32_t x = Point.x - reading::ScanBefore; x <= scanEnd; ++x) {
                const bool differs =
                    std::find(seen.differs.columns.begin(), seen.differs.columns.end(), x) !=
                    seen.differs.columns.end();
                EXPECT_EQ(mask.at(static_cast<std::size_t>(Point.y * Read.width + x)) != 0, differs)
                    << x;
            }
        } else {
            const Seen seen = readAt(window, Point);
            EXPECT_FALSE(seen.differs.any()) << reading::describeCovered(seen.differs);
            EXPECT_FALSE(seen.covered.any());
            const std::vector<std::uint8_t> mask = differingPixels(window);
            EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 0);
        }
        fixture_->destroy(beside);

        // A window over the point is covered, however it fades in; once it closes, what the
        // screen still shows of it is no window of its own but a fade.
        const xcb_window_t over = fixture_->createWindow(
            Geometry{origin_.x + Point.x - 20, origin_.y + Point.y - 20, 40, 40}, uniform(Blue));
        ASSERT_TRUE(fixture_->waitUntilActive(over));
        EXPECT_TRUE(eventually([&] { return readAt(window, Point).covered.any(); }));
        fixture_->destroy(over);
        fixture_->sync();
        const Seen closed = readAt(window, Point);
        EXPECT_FALSE(closed.covered.any()) << reading::describeCovered(closed.covered);
        EXPECT_EQ(closed.differs.any(), composited) << reading::describeCovered(closed.differs);
        if (composited) {
            // The fade ends, and with it what differs.
            EXPECT_TRUE(eventually([&] { return !readAt(window, Point).differs.any(); }));
        }
        fixture_->destroy(window);
        fixture_->sync();
    }
}

// Without a compositor the comparison costs no round trip; with one, at most one: the top-level
// window that holds the window read, asked once per window and kept.
TEST_F(Compositing, ComparesInAtMostOneRoundTripMore) {
    struct Trips {
        std::uint64_t first = 0;
        std::uint64_t again = 0;
        std::uint64_t requests = 0;
    };
    const auto measure = [&](xcb_window_t window) {
        const auto screen = X11Screen::connect(reading::ScanReach, server_->display().c_str());
        Trips trips;
        X11Screen::Traffic before = screen->traffic();
        readAt(window, Point, screen.get());
        trips.first = screen->traffic().roundTrips - before.roundTrips;
        before = screen->traffic();
        readAt(window, Point, screen.get());
        trips.again = screen->traffic().roundTrips - before.roundTrips;
        trips.requests = screen->traffic().requests - before.requests;
        return trips;
    };
    const xcb_window_t window = readWindow();
    const Trips plain = measure(window);
    Trips composited;
    {
        const RunningCompositor compositor(server_->display());
        composited = measure(window);
    }
    std::cout << "round trips without a compositor: " << plain.first << " first, " << plain.again
              << " again (" << plain.requests << " requests); under picom: " << composited.first
              << " first, " << composited.again << " again (" << composited.requests
              << " requests)\n";
    EXPECT_LE(composited.first, plain.first + 1);
    EXPECT_LE(composited.again, plain.again + 1);
}

}  // namespace
}  // namespace tarnwick::testing::x11
