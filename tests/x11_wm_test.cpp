// The X11 screen under openbox: the active window comes from the window manager, and the window
// sits in a frame that is not part of its client area.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "platform/x11/x11_screen.h"
#include "support/eventually.h"
#include "support/x11/fixture_display.h"
#include "support/x11/forwarding_screen.h"
#include "support/x11/piped_process.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/server_test.h"
#include "support/x11/spawned_program.h"
#include "support/x11/x_server.h"

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::POINT;
using platform::RECT;
using platform::x11::X11Screen;

class UnderOpenbox : public ServerTest<true> {
  protected:
    // Reads the active window at the worked points, in both modes, and compares each reading
    // with the model of a client area at `origin` that shows `pattern`.
    void expectWorkedPoints(POINT origin, std::int32_t width, std::int32_t height,
                            const Pattern& pattern) {
        const Geometry client{origin.x, origin.y, width, height};
        // The model holds this one window only, so anything else covering the client area would
        // make the comparison fail.
        const Pattern shown = screenShowing(ScreenWidth, ScreenHeight, {{client, pattern}});
        // The points are client coordinates. For a 240 by 180 window the far corner is (239, 179),
        // the last pixel inside, and (-40, 10) lies left of the client area.
        const POINT points[] = {{50, 100}, {5, 5},  {90, 90}, {0, 0}, {width - 1, height - 1},
                                {-40, 10}, {17, 33}};
        for (const POINT point : points) {
            SCOPED_TRACE(::testing::Message() << "point " << point.x << "," << point.y);
            EXPECT_EQ(read(*screen_, Preset, point), expectedReading(shown, client, Preset, point));
            // Mouse mode is modelled in screen coordinates: with the client area at (200, 170),
            // client point (50, 100) puts the cursor at (250, 270).
            const POINT cursor{origin.x + point.x, origin.y + point.y};
            fixture_->warpPointer(cursor.x, cursor.y);
            // The point passed in is empty, so a correct reading can only come from the cursor,
            // which must therefore be moved first.
            EXPECT_EQ(read(*screen_, Mouse, {}), expectedReading(shown, client, Mouse, cursor));
        }
    }
};

TEST_F(UnderOpenbox, ReadsTheActiveWindowWithoutItsFrame) {
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const POINT origin = fixture_->clientOrigin(window);
    const Geometry frame = fixture_->frameOf(window);
    // The frame adds a title bar above the client area.
    ASSERT_GT(origin.y, frame.y);

    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{window});
    RECT rect;
    EXPECT_TRUE(screen_->GetClientRect(HWND{window}, rect));
    // A client rectangle is relative to itself: left and top are 0, and right and bottom equal the
    // width and height without the frame.
    EXPECT_EQ((std::array{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array{0, 0, 320, 240}));
    POINT topLeft;
    // The point goes in as client (0, 0) and is converted in place to the screen position of the
    // client area.
    EXPECT_TRUE(screen_->ClientToScreen(HWND{window}, topLeft));
    EXPECT_EQ((std::array{topLeft.x, topLeft.y}), (std::array{origin.x, origin.y}));

    expectWorkedPoints(origin, 320, 240, stripes());
    EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{});
}

// Under a window manager the windows above are frames: the frame of a window over the one read
// is listed whole, title bar and all, and the frame of the window read itself is not; still two
// round trips.
TEST_F(UnderOpenbox, TellsWhichFramesLieAboveTheWindowRead) {
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const xcb_window_t cover = fixture_->createWindow(Geometry{300, 200, 100, 80}, uniform(Blue));
    ASSERT_TRUE(fixture_->waitUntilActive(cover));
    const POINT origin = fixture_->clientOrigin(window);
    const Geometry frame = fixture_->frameOf(cover);
    const Geometry own = fixture_->frameOf(window);

    std::vector<RECT> above;
    const X11Screen::Traffic before = screen_->traffic();
    ASSERT_TRUE(screen_->GetWindowsAbove(HWND{window}, above));
    EXPECT_LE(screen_->traffic().roundTrips - before.roundTrips, 2u);
    auto listed = [&](const Geometry& g) {
        return std::any_of(above.begin(), above.end(), [&](const RECT& box) {
            return box.left == g.x - origin.x && box.top == g.y - origin.y &&
                   box.right == g.x + g.width - origin.x && box.bottom == g.y + g.height - origin.y;
        });
    };
    EXPECT_TRUE(listed(frame));
    EXPECT_FALSE(listed(own));
}

TEST_F(UnderOpenbox, TheWholeWindowContextIsTheFrame) {
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 120, 90}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const POINT origin = fixture_->clientOrigin(window);
    const Geometry frame = fixture_->frameOf(window);
    {
        // The inner scope releases the selection, the memory context and the image, in that order,
        // before the live objects are counted below.
        const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
            *screen_, HWND{window}, 0, 0, 0, frame.width, frame.height);
        platform::MemoryDC memory(*screen_, {});
        platform::SelectedBitmap selected(*screen_, memory.get(),
                                          platform::HBITMAP{image.Handle()});
        for (const POINT point : {POINT{0, 0}, POINT{119, 0}, POINT{40, 50}, POINT{119, 89}}) {
            // The copy starts at the frame's corner, so client points are shifted by the frame's
            // left and top borders. With the frame at (195, 130) and the client area at (200,
            // 150), client (40, 50) is found at (45, 70).
            EXPECT_EQ(screen_->GetPixel(memory.get(), origin.x - frame.x + point.x,
                                        origin.y - frame.y + point.y),
                      stripes()(point.x, point.y));
        }
    }
    EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{});
}

// The fixture program: a window of another process, closed when its standard input closes.
class FixtureProgram {
  public:
    // Starts the program, then blocks until it prints the number of its window. If the output ends
    // or holds no number, the constructor throws and process_, already built, is destroyed.
    FixtureProgram(const std::string& display, std::int32_t width, std::int32_t height)
        : process_(withDisplay(
              display, {TARNWICK_FIXTURE_WINDOW, std::to_string(width), std::to_string(height)})) {
        // The stream gets a duplicate descriptor, so fclose below closes only that copy and leaves
        // the one held by process_ open.
        FILE* lines = fdopen(dup(process_.output()), "r");
        unsigned id = 0;
        const bool read = lines != nullptr && std::fscanf(lines, "%u", &id) == 1;
        if (lines != nullptr) {
            std::fclose(lines);
        }
        if (!read) {
            throw std::runtime_error("the fixture program gave no window");
        }
        window_ = id;
    }

    xcb_window_t window() const { return window_; }

  private:
    static std::vector<std::string> withDisplay(const std::string& display,
                                                std::vector<std::string> arguments) {
        // This runs while the argument of process_ is evaluated, so DISPLAY is set before the
        // child starts. The arguments pass through unchanged, and the variable stays set in the
        // test process afterwards.
        setenv("DISPLAY", display.c_str(), 1);
        return arguments;
    }

    PipedProcess process_;
    xcb_window_t window_ = 0;
};

TEST_F(UnderOpenbox, ReadsAWindowOfAnotherProgram) {
    // The object has to live until the end of the test, because destroying it takes the window
    // away.
    const FixtureProgram program(server_->display(), 240, 180);
    ASSERT_TRUE(fixture_->waitUntilActive(program.window()));
    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{program.window()});
    expectWorkedPoints(fixture_->clientOrigin(program.window()), 240, 180, stripes());
}

TEST_F(UnderOpenbox, AnIconifiedWindowReadsAsAWindowWithNoClientArea) {
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    fixture_->iconify(window);
    // Only the iconified window is ruled out; which window, if any, is in front instead does not
    // matter here.
    EXPECT_NE(screen_->GetForegroundWindow(), HWND{window});

    SteppingScreen iconified(*screen_);
    // The window manager no longer reports this window, so the wrapper names it as foreground to
    // let the reading go on to its size.
    iconified.foreground = HWND{window};
    EXPECT_EQ(read(iconified, Preset, POINT{50, 100}), (Reading{lines(50, 100, 0, 0, u""), 0, 0}));
    EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{});
}

// The foreground window is the client the operator clicked last and that is now in front, for a
// screen that follows the clicks as the window program's does.
class Clicks : public UnderOpenbox {
  protected:
    void SetUp() override {
        UnderOpenbox::SetUp();
        ASSERT_GE(screen_->listen(), 0);
    }

    // A spot of the bare desktop: no fixture window reaches there.
    static constexpr POINT Desktop{ScreenWidth - 20, ScreenHeight - 20};

    void clickInto(xcb_window_t window) {
        const POINT origin = fixture_->clientOrigin(window);
        fixture_->click(origin.x + 10, origin.y + 10);
    }
    // Polls the screen under test until its foreground window is `expected`.
    bool foregroundBecomes(HWND expected) {
        return eventually([&] {
            fixture_->sync();
            return screen_->GetForegroundWindow() == expected;
        });
    }
};

TEST_F(Clicks, TheBareDesktopIsNoForegroundWindow) {
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    fixture_->click(Desktop.x, Desktop.y);
    ASSERT_TRUE(fixture_->waitUntilActive(XCB_NONE));
    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{});
    // Without a foreground window the size stays untouched, unlike the iconified window above,
    // whose size is read as 0 by 0.
    EXPECT_EQ(read(*screen_, Preset, POINT{50, 100}),
              (Reading{u"", Reading::Untouched, Reading::Untouched}));
    // A click into a window makes it the foreground window again.
    clickInto(window);
    EXPECT_TRUE(foregroundBecomes(HWND{window}));
}

TEST_F(Clicks, AWindowThatTakesNoFocusIsReadOnceClickedAndUntilAnotherIs) {
    const Geometry client{100, 100, 320, 240};
    // The requested areas span x 100 to 420 and 600 to 800, so neither window hides the spot where
    // the other is clicked.
    const Geometry noInputClient{600, 200, 200, 160};
    const xcb_window_t window = fixture_->createWindow(client, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const xcb_window_t noInput = fixture_->createWindow(noInputClient, uniform(Yellow), XCB_NONE,
                                                        FixtureDisplay::Input::Refuses);
    clickInto(noInput);
    ASSERT_TRUE(foregroundBecomes(HWND{noInput}));
    // The window manager could not make it active; it only raised it.
    EXPECT_EQ(fixture_->activeWindow(), window);
    const POINT origin = fixture_->clientOrigin(noInput);
    const Geometry shownAt{origin.x, origin.y, noInputClient.width, noInputClient.height};
    EXPECT_EQ(
        read(*screen_, Preset, POINT{50, 100}),
        expectedReading(screenShowing(ScreenWidth, ScreenHeight, {{shownAt, uniform(Yellow)}}),
                        shownAt, Preset, POINT{50, 100}));
    // Raised over it by a click, the other window is read again.
    clickInto(window);
    // The refusing window was the last one read, so this also shows that an earlier click does not
    // stick.
    EXPECT_TRUE(foregroundBecomes(HWND{window}));
    EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{});
}

TEST_F(Clicks, XclockIsReadOnceClicked) {
    const xcb_window_t window = fixture_->createWindow(Geometry{100, 100, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const std::string display = server_->display();
    const SpawnedProgram clock({"xclock", "-display", display, "-geometry", "150x150+700+300"});
    // A click before it shows would be a click on the desktop.
    ASSERT_EQ(std::system(("DISPLAY=" + display +
                           " xdotool search --sync --onlyvisible --class xclock >/dev/null")
                              .c_str()),
              0);
    fixture_->click(775, 375);
    // xclock takes no focus, so it never becomes active: the window manager only raises it.
    HWND found;
    ASSERT_TRUE(eventually([&] {
        found = screen_->GetForegroundWindow();
        return found && found != HWND{window};
    }));
    RECT rect;
    EXPECT_TRUE(screen_->GetClientRect(found, rect));
    EXPECT_EQ((std::array{rect.right, rect.bottom}), (std::array{150, 150}));
    EXPECT_EQ(fixture_->activeWindow(), window);
}

}  // namespace
}  // namespace tarnwick::testing::x11
