// Which window the X11 screen reads under each window manager (TARNWICK_TEST_WM names one of
// openbox, twm, icewm, fluxbox, or none), driven with xdotool clicks and keys as an operator
// does. Each manager keeps its lists and its focus differently; the window read must be the same
// under all of them.

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_screen.h"
#include "platform/x11/xcb_reply.h"
#include "reading/scan_geometry.h"
#include "support/eventually.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::POINT;
using platform::x11::own;
using platform::x11::X11Screen;

std::string windowManager() {
    const char* name = std::getenv("TARNWICK_TEST_WM");
    return name == nullptr || *name == '\0' ? "none" : name;
}

// Keeps _NET_ACTIVE_WINDOW and acts on activation requests.
bool keepsActiveWindow() {
    const std::string wm = windowManager();
    return wm == "openbox" || wm == "icewm" || wm == "fluxbox";
}

class Foreground : public ::testing::Test {
  protected:
    static constexpr std::int32_t ScreenWidth = 1280;
    static constexpr std::int32_t ScreenHeight = 1024;

    static void SetUpTestSuite() {
        const std::string wm = windowManager();
        server_ = std::make_unique<XServer>(XServer::Options{.screen = "1280x1024x24",
                                                             .windowManager = wm != "none",
                                                             .windowManagerName = wm,
                                                             .extraArguments = {}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    static inline std::unique_ptr<XServer> server_;
};

// The desktop the foreground is tried on: an xterm that takes the focus, an xclock that takes none
// and lies elsewhere, an xmessage that takes the focus; each with a connection of its own to the
// server, as a program has. Closing the fixture connection takes the windows with it.
struct Scene {
    static constexpr Geometry XtermAt{100, 100, 480, 320};
    static constexpr Geometry XclockAt{760, 90, 120, 120};
    static constexpr Geometry XmessageAt{300, 600, 300, 150};
    // Bare desktop, clear of every window and of the panels of icewm and fluxbox.
    static constexpr POINT Desktop{1200, 800};

    explicit Scene(const std::string& display)
        : fixture(display),
          xterm(fixture.createWindow(XtermAt, stripes())),
          xclock(fixture.createWindow(XclockAt, uniform(Yellow), XCB_NONE,
                                      FixtureDisplay::Input::Refuses)),
          xmessage(fixture.createWindow(XmessageAt, uniform(Blue))),
          screen(X11Screen::connect(reading::ScanReach, display.c_str())),
          withoutHistory(X11Screen::connect(reading::ScanReach, display.c_str())) {
        // A window manager that activates new windows does so in its own time: only once it has
        // activated the last one is what the test does next the last thing done.
        if (keepsActiveWindow()) {
            eventually([&] { return fixture.activeWindow() == xmessage; });
        }
    }

    FixtureDisplay fixture;
    xcb_window_t xterm;
    xcb_window_t xclock;
    xcb_window_t xmessage;
    // The window program's screen, which follows clicks and activations, and the command line's.
    std::unique_ptr<X11Screen> screen;
    std::unique_ptr<X11Screen> withoutHistory;

    void clickInto(xcb_window_t window, POINT at = {20, 20}) {
        const POINT origin = fixture.clientOrigin(window);
        fixture.click(origin.x + at.x, origin.y + at.y);
    }
    // As the window program does between ticks.
    void settle() {
        screen->handleEvents();
        screen->GetForegroundWindow();
    }
    void keys(const std::string& combination) {
        const std::string command =
            "DISPLAY=" + fixture.display() + " xdotool key --clearmodifiers " + combination;
        ASSERT_EQ(std::system(command.c_str()), 0);
        fixture.sync();
    }
    // What a program does to bring itself to the front: asks the window manager to activate it.
    void activateItself(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;  // from an application
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = fixture.activeWindow();
        xcb_send_event(fixture.connection(), 0, fixture.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        fixture.sync();
    }
    // An override-redirect popup over `window`, as xterm's Ctrl+click menu is; the window manager
    // never sees it.
    xcb_window_t popupOver(xcb_window_t window) {
        const POINT origin = fixture.clientOrigin(window);
        xcb_connection_t* c = fixture.connection();
        const xcb_window_t popup = xcb_generate_id(c);
        const std::uint32_t values[] = {fixture.pixelOf(White), 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, popup, fixture.root(),
                          static_cast<std::int16_t>(origin.x + 60),
                          static_cast<std::int16_t>(origin.y + 60), 120, 160, 1,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, popup);
        fixture.sync();
        return popup;
    }
    // A window over the right part of xterm shaped like xeyes: only its left half is there, so a
    // click into its right half falls through to xterm. Returns a point of that right half once
    // the server picks xterm's top-level window there.
    std::optional<POINT> shapedWindowOverXterm() {
        const xcb_window_t shaped =
            fixture.createWindow(Geometry{400, 150, 200, 120}, uniform(Red));
        const xcb_rectangle_t half{0, 0, 100, 120};
        xcb_shape_rectangles(fixture.connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, shaped, 0, 0, 1, &half);
        fixture.sync();
        const POINT origin = fixture.clientOrigin(shaped);
        const POINT through{origin.x + 150, origin.y + 60};
        const xcb_window_t xtermTop = fixture.frameWindowOf(xterm);
        fixture.warpPointer(through.x, through.y);
        if (!eventually([&] { return childUnderPointer() == xtermTop; })) {
            return std::nullopt;
        }
        return through;
    }

    xcb_window_t childUnderPointer() {
        const auto pointer = own(xcb_query_pointer_reply(
            fixture.connection(), xcb_query_pointer(fixture.connection(), fixture.root()),
            nullptr));
        return pointer ? pointer->child : xcb_window_t{XCB_NONE};
    }
    xcb_atom_t atom(const char* name) {
        const auto reply = own(xcb_intern_atom_reply(
            fixture.connection(),
            xcb_intern_atom(fixture.connection(), 0, static_cast<std::uint16_t>(std::strlen(name)),
                            name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
};

enum class Act {
    Click,
    ClickDesktop,
    ClickPopup,         // onto an override-redirect popup over xterm
    ClickThroughShape,  // into the transparent part of a shaped window over xterm
    AltTab,
    ActivatesItself,
    Iconify,
    Destroy,
};
enum class Win { Xterm, Xclock, Xmessage, None, WithoutHistory };
enum class Needs { Nothing, ActiveWindow, Openbox };

struct Step {
    Act act;
    Win on = Win::None;
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    Win expected;  // WithoutHistory: what the rule without history gives, never the window gone
    Needs needs = Needs::Nothing;
};

const Row Rows[] = {
    {"click xterm", {{Act::Click, Win::Xterm}}, Win::Xterm},
    {"click the bare desktop", {{Act::Click, Win::Xterm}, {Act::ClickDesktop}}, Win::None},
    {"click xterm, then xclock",
     {{Act::Click, Win::Xterm}, {Act::Click, Win::Xclock}},
     Win::Xclock},
    {"click the desktop, then xclock",
     {{Act::ClickDesktop}, {Act::Click, Win::Xclock}},
     Win::Xclock},
    {"a popup menu open over xterm", {{Act::Click, Win::Xmessage}, {Act::ClickPopup}}, Win::Xterm},
    {"click through a shaped window",
     {{Act::Click, Win::Xmessage}, {Act::ClickThroughShape}},
     Win::Xterm},
    {"xclock clicked, then xterm again",
     {{Act::Click, Win::Xclock}, {Act::Click, Win::Xterm}},
     Win::Xterm},
    {"Alt+Tab after a click",
     {{Act::Click, Win::Xterm}, {Act::AltTab}},
     Win::Xmessage,
     Needs::Openbox},
    {"a window that activates itself after a click",
     {{Act::Click, Win::Xterm}, {Act::ActivatesItself, Win::Xmessage}},
     Win::Xmessage,
     Needs::ActiveWindow},
    {"the clicked window iconified",
     {{Act::Click, Win::Xterm}, {Act::Click, Win::Xmessage}, {Act::Iconify, Win::Xmessage}},
     Win::WithoutHistory},
    {"the clicked window destroyed",
     {{Act::Click, Win::Xterm}, {Act::Click, Win::Xmessage}, {Act::Destroy, Win::Xmessage}},
     Win::WithoutHistory},
};

TEST_F(Foreground, IsTheWindowClickedOrActivatedLast) {
    for (const Row& row : Rows) {
        if ((row.needs == Needs::ActiveWindow && !keepsActiveWindow()) ||
            (row.needs == Needs::Openbox && windowManager() != "openbox")) {
            continue;
        }
        SCOPED_TRACE(row.name);
        Scene scene(server_->display());
        ASSERT_GE(scene.screen->listen(), 0);
        const auto window = [&](Win w) -> xcb_window_t {
            switch (w) {
                case Win::Xterm:
                    return scene.xterm;
                case Win::Xclock:
                    return scene.xclock;
                case Win::Xmessage:
                    return scene.xmessage;
                default:
                    return 0;
            }
        };
        xcb_window_t gone = 0;
        for (const Step& step : row.steps) {
            switch (step.act) {
                case Act::Click:
                    scene.clickInto(window(step.on));
                    break;
                case Act::ClickDesktop:
                    scene.fixture.click(Scene::Desktop.x, Scene::Desktop.y);
                    break;
                case Act::ClickPopup: {
                    scene.popupOver(scene.xterm);
                    const POINT origin = scene.fixture.clientOrigin(scene.xterm);
                    scene.fixture.click(origin.x + 100, origin.y + 100);
                    break;
                }
                case Act::ClickThroughShape: {
                    const std::optional<POINT> through = scene.shapedWindowOverXterm();
                    ASSERT_TRUE(through) << "the window manager keeps the shaped window whole";
                    scene.fixture.click(through->x, through->y);
                    break;
                }
                case Act::AltTab: {
                    const xcb_window_t before = scene.fixture.activeWindow();
                    scene.keys("alt+Tab");
                    ASSERT_TRUE(eventually([&] { return scene.fixture.activeWindow() != before; }));
                    break;
                }
                case Act::ActivatesItself:
                    scene.activateItself(window(step.on));
                    break;
                case Act::Iconify:
                    gone = window(step.on);
                    scene.fixture.iconify(gone);
                    break;
                case Act::Destroy:
                    gone = window(step.on);
                    scene.fixture.destroy(gone);
                    break;
            }
            scene.settle();
        }

        HWND expected{window(row.expected)};
        if (row.expected == Win::WithoutHistory) {
            ASSERT_TRUE(eventually([&] {
                expected = scene.withoutHistory->GetForegroundWindow();
                return expected != HWND{gone} && scene.screen->GetForegroundWindow() == expected;
            })) << "the rule without history gives "
                << expected.value << ", the screen " << scene.screen->GetForegroundWindow().value;
            continue;
        }
        HWND found;
        EXPECT_TRUE(eventually([&] {
            found = scene.screen->GetForegroundWindow();
            return found == expected;
        })) << "expected "
            << expected.value << ", found " << found.value;
        // It is read: its client size, or nothing at all on the bare desktop; what the operator
        // did is known already, so the tick costs no more round trips than one without history.
        const X11Screen::Traffic before = scene.screen->traffic();
        const Reading reading = read(*scene.screen, Preset, POINT{50, 40});
        EXPECT_LE(scene.screen->traffic().roundTrips - before.roundTrips, 5u);
        if (!expected) {
            EXPECT_EQ(reading, (Reading{u"", Reading::Untouched, Reading::Untouched}));
        } else {
            const Geometry at = row.expected == Win::Xterm    ? Scene::XtermAt
                                : row.expected == Win::Xclock ? Scene::XclockAt
                                                              : Scene::XmessageAt;
            EXPECT_EQ((std::array{reading.width, reading.height}),
                      (std::array{at.width, at.height}));
        }
        EXPECT_EQ(scene.screen->GetForegroundWindow(), expected);
        EXPECT_EQ(scene.screen->liveObjects(), X11Screen::LiveObjects{});
    }
}

// The command line knows nothing of the operator's clicks: it reads the active window, or a window
// that takes no focus lying over it, or without such a window manager the focused one.
TEST_F(Foreground, WithoutHistoryIsTheActiveWindowOrOneThatTakesNoFocusOverIt) {
    Scene scene(server_->display());
    X11Screen& screen = *scene.withoutHistory;
    if (!keepsActiveWindow()) {
        // The focus walked up to its top-level window, from a child of it too.
        const xcb_window_t child =
            scene.fixture.createWindow(Geometry{10, 10, 50, 40}, uniform(Green), scene.xterm);
        for (const xcb_window_t focused : {scene.xterm, child, scene.xmessage}) {
            scene.fixture.warpPointer(Scene::Desktop.x, Scene::Desktop.y);
            const HWND expected{focused == scene.xmessage ? scene.xmessage : scene.xterm};
            // Again at each look: twm may still be handling the pointer's move, and set the focus
            // after it.
            EXPECT_TRUE(eventually([&] {
                scene.fixture.focus(focused);
                return screen.GetForegroundWindow() == expected;
            })) << focused;
        }
        return;
    }
    // xclock raised by a click but lying elsewhere is not in front of xterm. A window manager
    // that has only just framed xterm may not act on the first click yet.
    ASSERT_TRUE(eventually([&] {
        scene.clickInto(scene.xterm);
        return scene.fixture.activeWindow() == scene.xterm;
    }));
    scene.clickInto(scene.xclock);
    const HWND xterm{scene.xterm};
    EXPECT_TRUE(eventually([&] { return screen.GetForegroundWindow() == xterm; }));
    // One that overlaps xterm is, once it is raised over it, and no more once xterm is again.
    const xcb_window_t over = scene.fixture.createWindow(
        Geometry{500, 300, 160, 120}, uniform(Yellow), XCB_NONE, FixtureDisplay::Input::Refuses);
    scene.clickInto(scene.xterm);
    EXPECT_TRUE(eventually([&] { return screen.GetForegroundWindow() == xterm; }));
    // Where xterm does not cover it.
    scene.clickInto(over, POINT{130, 60});
    EXPECT_TRUE(eventually([&] { return screen.GetForegroundWindow() == HWND{over}; }));
    scene.clickInto(scene.xterm);
    EXPECT_TRUE(eventually([&] { return screen.GetForegroundWindow() == xterm; }));
    // The bare desktop: the window manager names no active window, if it is one that clears it
    // there; one that does so does it at once.
    scene.fixture.click(Scene::Desktop.x, Scene::Desktop.y);
    if (scene.fixture.waitUntilActive(XCB_NONE, std::chrono::seconds(5))) {
        EXPECT_EQ(screen.GetForegroundWindow(), HWND{});
    }
}

// Tarnwick's cross window, told by its role, is never the window read without history: not as a
// window that takes no focus over the active one, nor where a window manager made it active, when
// the window below it is read instead.
TEST_F(Foreground, WithoutHistoryIsNeverTheCrossWindow) {
    if (!keepsActiveWindow()) {
        GTEST_SKIP() << "without an active window the cross window, which takes no focus, never "
                        "is the focused one";
    }
    const struct Case {
        const char* name;
        FixtureDisplay::Input input;
        bool activated;
    } cases[] = {
        {"over the active window, taking no focus", FixtureDisplay::Input::Refuses, false},
        {"made active by the window manager", FixtureDisplay::Input::Takes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(server_->display());
        ASSERT_TRUE(eventually([&] {
            scene.clickInto(scene.xterm);
            return scene.fixture.activeWindow() == scene.xterm;
        }));
        const xcb_window_t cross = scene.fixture.createWindow(Geometry{300, 200, 200, 150},
                                                              uniform(Green), XCB_NONE, c.input);
        scene.fixture.setText(cross, "WM_WINDOW_ROLE", "STRING", "tarnwick-cross");
        if (c.activated) {
            scene.activateItself(cross);
            ASSERT_TRUE(scene.fixture.waitUntilActive(cross));
        }
        const HWND xterm{scene.xterm};
        EXPECT_TRUE(
            eventually([&] { return scene.withoutHistory->GetForegroundWindow() == xterm; }));
        EXPECT_EQ(scene.withoutHistory->GetForegroundWindow(), xterm);
    }
}

// A window id names the client that a window manager's frame holds, as xwininfo names a window;
// a window inside a client is itself.
TEST_F(Foreground, AWindowIdNamesTheClientInsideAFrame) {
    Scene scene(server_->display());
    const xcb_window_t child =
        scene.fixture.createWindow(Geometry{10, 10, 50, 40}, uniform(Green), scene.xterm);
    X11Screen& screen = *scene.withoutHistory;
    EXPECT_EQ(screen.clientWindow(HWND{scene.fixture.frameWindowOf(scene.xterm)}),
              HWND{scene.xterm});
    EXPECT_EQ(screen.clientWindow(HWND{scene.xterm}), HWND{scene.xterm});
    EXPECT_EQ(screen.clientWindow(HWND{child}), HWND{child});
    EXPECT_EQ(screen.clientWindow(HWND{0x7FFFFFF}), HWND{0x7FFFFFF});
}

}  // namespace
}  // namespace tarnwick::testing::x11
