// The X11 screen on an Xvfb without a window manager: the focus decides the foreground window,
// and windows stay exactly where they are put.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/screen_objects.h"
#include "platform/x11/lazy_pixels.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x_display.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/rule_line.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/forwarding_screen.h"
#include "support/x11/process_checks.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/server_test.h"
#include "support/x11/x_server.h"

#include <xcb/res.h>
#include <xcb/xcbext.h>

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::POINT;
using platform::x11::X11Screen;

// Whether `connection` gets the answer to a round trip within `budget`; it cannot while another
// client holds the server grabbed.
bool roundTripWithin(xcb_connection_t* connection, std::chrono::milliseconds budget) {
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    const auto end = std::chrono::steady_clock::now() + budget;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            xcb_discard_reply(connection, cookie.sequence);
            return false;
        }
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()) + 1);
    }
}

// How many resources the server holds for the client of `of`, asked over `asker`.
std::uint32_t resourcesHeld(xcb_connection_t* asker, xcb_connection_t* of) {
    const auto reply = platform::x11::checkedReply(
        asker, xcb_res_query_client_resources_reply,
        xcb_res_query_client_resources(asker, xcb_get_setup(of)->resource_id_base));
    if (!reply) {
        ADD_FAILURE() << "no X-Resource answer";
        return 0;
    }
    std::uint32_t total = 0;
    for (auto types = xcb_res_query_client_resources_types_iterator(reply.get()); types.rem > 0;
         xcb_res_type_next(&types)) {
        total += types.data->count;
    }
    return total;
}

class NoWindowManager : public ServerTest<false> {
  protected:
    const std::string& display() const { return server_->display(); }

    // A top-level window with the focus; the model of the screen shows it alone.
    xcb_window_t focusedWindow(Geometry client, const Pattern& pattern) {
        const xcb_window_t window = fixture_->createWindow(client, pattern);
        fixture_->focus(window);
        return window;
    }

    Pattern showing(std::vector<Placed> windows) const {
        return screenShowing(ScreenWidth, ScreenHeight, std::move(windows));
    }

    // In mouse mode the point is a client point; the cursor goes to it.
    Reading readAt(platform::Screen& screen, std::int16_t fixedPoint, POINT point,
                   Geometry client) {
        if (fixedPoint == Mouse) {
            fixture_->warpPointer(client.x + point.x, client.y + point.y);
            point = POINT{client.x + point.x, client.y + point.y};
        }
        return read(screen, fixedPoint, point);
    }
    Reading expectedAt(const Pattern& shown, Geometry client, std::int16_t fixedPoint,
                       POINT point) {
        if (fixedPoint == Mouse) {
            point = POINT{client.x + point.x, client.y + point.y};
        }
        return expectedReading(shown, client, fixedPoint, point);
    }

    void expectNothingAlive() { EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{}); }
};

struct PointCase {
    std::int16_t fixedPoint;
    POINT point;  // in client coordinates
};

// The worked points, inside, near and beyond the edges, in both modes.
const PointCase WorkedPoints[] = {
    {Preset, {50, 100}}, {Preset, {5, 5}},     {Preset, {90, 90}}, {Preset, {150, 150}},
    {Preset, {0, 0}},    {Preset, {199, 159}}, {Mouse, {50, 100}}, {Mouse, {-40, 10}},
    {Mouse, {7, 3}},     {Mouse, {198, 130}},
};

TEST_F(NoWindowManager, TheFocusLeadsToItsTopLevelClientButNeverToAHelperWindow) {
    const Geometry client{100, 80, 200, 160};
    const xcb_window_t window = fixture_->createWindow(client, stripes());
    const xcb_window_t child =
        fixture_->createWindow(Geometry{10, 10, 50, 40}, uniform(Yellow), window);
    fixture_->focus(child);
    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{window});

    fixture_->focus(fixture_->createHelperWindow());
    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{});
    EXPECT_EQ(read(*screen_, Preset, POINT{50, 100}),
              (Reading{u"", Reading::Untouched, Reading::Untouched}));
}

TEST_F(NoWindowManager, ReadsAUniformWindowAsItsPixelsImply) {
    struct Case {
        COLORREF colour;
        std::u16string signs;
    } cases[] = {
        {Blue, std::u16string(32, u'0')},
        {ModuleMain::ScanStartColor,
         u"/" + std::u16string(15, u'0') + u"/" + std::u16string(15, u'0')},
    };
    for (const Case& c : cases) {
        const xcb_window_t window = focusedWindow(Geometry{100, 80, 120, 140}, uniform(c.colour));
        EXPECT_EQ(read(*screen_, Preset, POINT{50, 100}),
                  (Reading{lines(50, 100, 120, 140, c.signs), 120, 140}));
        fixture_->destroy(window);
    }
    expectNothingAlive();
}

TEST_F(NoWindowManager, ReadsTheFocusedWindowAtTheWorkedPoints) {
    const Geometry client{100, 80, 200, 160};
    const xcb_window_t window = fixture_->createWindow(client, stripes());
    // The focus sits on a child; the reading is of the top-level window that holds it.
    const xcb_window_t child =
        fixture_->createWindow(Geometry{30, 20, 40, 30}, uniform(Yellow), window);
    fixture_->focus(child);
    const Pattern shown = showing({{client, stripes()}, {{130, 100, 40, 30}, uniform(Yellow)}});

    EXPECT_EQ(screen_->GetForegroundWindow(), HWND{window});
    for (const PointCase& c : WorkedPoints) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.fixedPoint << " point " << c.point.x << "," << c.point.y);
        EXPECT_EQ(readAt(*screen_, c.fixedPoint, c.point, client),
                  expectedAt(shown, client, c.fixedPoint, c.point));
    }
    expectNothingAlive();
}

TEST_F(NoWindowManager, WithoutAFocusedWindowTheReadingIsEmpty) {
    focusedWindow(Geometry{100, 80, 200, 160}, stripes());
    const xcb_window_t focuses[] = {XCB_NONE, XCB_INPUT_FOCUS_POINTER_ROOT, fixture_->root()};
    for (const xcb_window_t focus : focuses) {
        fixture_->focus(focus);
        EXPECT_EQ(screen_->GetForegroundWindow(), HWND{});
        EXPECT_EQ(read(*screen_, Preset, POINT{50, 100}), Reading{});
    }
    expectNothingAlive();
}

TEST_F(NoWindowManager, ReadsWhatTheScreenShowsOfAWindowPartlyOffIt) {
    const Geometry placements[] = {
        {-60, -40, 200, 160},                               // off the top left corner
        {ScreenWidth - 120, ScreenHeight - 100, 200, 160},  // off the bottom right corner
        {ScreenWidth + 50, 100, 200, 160},                  // wholly off the screen
    };
    for (const Geometry& client : placements) {
        const xcb_window_t window = focusedWindow(client, stripes());
        const Pattern shown = showing({{client, stripes()}});
        for (const PointCase& c : WorkedPoints) {
            SCOPED_TRACE(::testing::Message() << "window at " << client.x << "," << client.y
                                              << ", point " << c.point.x << "," << c.point.y);
            if (c.fixedPoint == Preset) {
                EXPECT_EQ(read(*screen_, c.fixedPoint, c.point),
                          expectedAt(shown, client, c.fixedPoint, c.point));
            }
        }
        fixture_->destroy(window);
    }
    expectNothingAlive();
}

// The whole bitmap at once (GetDIBits) gives every pixel as GetPixel gives it: what the screen
// shows of the window, and black for the part off the screen.
TEST_F(NoWindowManager, AWholeCopyReadsAsItsPixelsDoWhereTheWindowIsPartlyOffTheScreen) {
    using namespace platform;
    const Geometry placements[] = {
        {-60, -40, 200, 160},
        {ScreenWidth - 120, 300, 200, 160},
        {100, ScreenHeight - 30, 200, 160},
    };
    for (const Geometry& client : placements) {
        SCOPED_TRACE(::testing::Message() << "window at " << client.x << "," << client.y);
        const xcb_window_t window = focusedWindow(client, stripes());
        const Pattern shown = showing({{client, stripes()}});
        std::vector<COLORREF> expected;
        for (std::int32_t y = 0; y < client.height; ++y) {
            for (std::int32_t x = 0; x < client.width; ++x) {
                expected.push_back(shown(client.x + x, client.y + y));
            }
        }
        {
            const WindowDC source(*screen_, HWND{window}, WindowDC::Area::Client);
            const MemoryDC memory(*screen_, source.get());
            const OwnedBitmap bitmap(*screen_, screen_->CreateCompatibleBitmap(
                                                   source.get(), client.width, client.height));
            std::vector<COLORREF> pixels;
            {
                const SelectedBitmap selected(*screen_, memory.get(), bitmap.get());
                ASSERT_TRUE(screen_->BitBlt(memory.get(), 0, 0, client.width, client.height,
                                            source.get(), 0, 0, SRCCOPY));
                for (std::int32_t y = 0; y < client.height; ++y) {
                    for (std::int32_t x = 0; x < client.width; ++x) {
                        pixels.push_back(screen_->GetPixel(memory.get(), x, y));
                    }
                }
            }
            EXPECT_TRUE(pixels == expected) << "GetPixel";
            std::vector<COLORREF> whole(expected.size());
            EXPECT_EQ(screen_->GetDIBits(memory.get(), bitmap.get(), client.width, 0, client.height,
                                         whole.data()),
                      client.height);
            EXPECT_TRUE(whole == expected) << "GetDIBits";
            // A band of rows from the middle, as a watch compares a later copy.
            const std::int32_t first = client.height / 3;
            const std::int32_t rows = client.height / 3 + 1;
            std::vector<COLORREF> band(static_cast<std::size_t>(client.width) * rows);
            EXPECT_EQ(screen_->GetDIBits(memory.get(), bitmap.get(), client.width, first, rows,
                                         band.data()),
                      rows);
            EXPECT_TRUE(std::equal(band.begin(), band.end(),
                                   expected.begin() + std::ptrdiff_t{first} * client.width))
                << "GetDIBits of a band";
            EXPECT_EQ(screen_->GetDIBits(memory.get(), bitmap.get(), client.width,
                                         client.height - 1, 2, band.data()),
                      0)
                << "a band past the bottom";
        }
        fixture_->destroy(window);
    }
    expectNothingAlive();
}

TEST_F(NoWindowManager, ReadsTheWindowOnTopWhereItCoversTheForegroundWindow) {
    const Geometry client{100, 100, 200, 160};
    const Geometry cover{150, 130, 80, 200};
    const xcb_window_t window = fixture_->createWindow(client, stripes());
    fixture_->createWindow(cover, uniform(Yellow));
    fixture_->focus(window);
    const Pattern shown = showing({{client, stripes()}, {cover, uniform(Yellow)}});
    for (const POINT point : {POINT{50, 100}, POINT{60, 40}, POINT{100, 20}, POINT{190, 150}}) {
        EXPECT_EQ(read(*screen_, Preset, point), expectedAt(shown, client, Preset, point));
    }
    expectNothingAlive();
}

TEST_F(NoWindowManager, AWindowDestroyedDuringAReadingReadsAsFailedCallsRead) {
    const Geometry client{100, 80, 200, 160};
    // Gone before its size is known: no client area. Gone later: the size stands, and the copy
    // gives nothing but the invalid colour (no bitmap) or black.
    const std::u16string zeros(32, u'0');
    struct Case {
        const char* after;
        Reading expected;
    } cases[] = {
        {"GetForegroundWindow", {lines(50, 100, 0, 0, u""), 0, 0}},
        {"GetClientRect", {lines(50, 100, 200, 160, zeros), 200, 160}},
        {"GetDC", {lines(50, 100, 200, 160, zeros), 200, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const xcb_window_t window = focusedWindow(client, stripes());
        SteppingScreen stepping(*screen_);
        stepping.after = c.after;
        stepping.step = [&] { fixture_->destroy(window); };
        EXPECT_EQ(read(stepping, Preset, POINT{50, 100}), c.expected);
        expectNothingAlive();
    }
    // The screen is as good as before.
    focusedWindow(client, stripes());
    EXPECT_EQ(read(*screen_, Preset, POINT{50, 100}),
              expectedAt(showing({{client, stripes()}}), client, Preset, POINT{50, 100}));
}

TEST_F(NoWindowManager, AnUnmappedWindowReadsAsAWindowWithNoClientArea) {
    const xcb_window_t window = focusedWindow(Geometry{100, 80, 200, 160}, stripes());
    fixture_->iconify(window);
    fixture_->warpPointer(300, 200);
    SteppingScreen stepping(*screen_);
    stepping.foreground = HWND{window};
    // Without a client origin the cursor is the point.
    EXPECT_EQ(read(stepping, Preset, POINT{50, 100}), (Reading{lines(50, 100, 0, 0, u""), 0, 0}));
    EXPECT_EQ(read(stepping, Mouse, POINT{}), (Reading{lines(300, 200, 0, 0, u""), 0, 0}));
    expectNothingAlive();
}

TEST_F(NoWindowManager, AWindowMovedDuringAReadingIsCopiedWhereItIsNow) {
    const Geometry before{100, 80, 200, 160};
    const Geometry after{ScreenWidth - 150, 300, 200, 160};
    const xcb_window_t window = focusedWindow(before, stripes());
    SteppingScreen stepping(*screen_);
    stepping.after = "ClientToScreen";
    stepping.step = [&] { fixture_->move(window, after.x, after.y); };
    EXPECT_EQ(read(stepping, Preset, POINT{170, 100}),
              expectedAt(showing({{after, stripes()}}), after, Preset, POINT{170, 100}));
    expectNothingAlive();
}

// A reading costs a fixed handful of requests and round trips, whatever the window's size: the
// foreground and its client window, the questions asked ahead of the size, origin and cursor,
// where the copy comes from, and one block of pixels, fetched inside a server grab together with
// the window's state at that moment. The bytes are counted on the socket, where
// the screen has no say: at most one 128 x 128 block of 32-bit pixels and a few small replies,
// where the whole client area would be far more even at 200 x 160.
TEST_F(NoWindowManager, AReadingCostsTheSameFewRequestsAtEverySize) {
    RoundTripProxy proxy(display());
    const auto counted = X11Screen::connect(reading::ScanReach, proxy.display().c_str());
    constexpr std::uint64_t Block = 2 * reading::ScanReach * 2 * reading::ScanReach * 4;
    constexpr std::uint64_t SmallReplies = 2048;
    // The first reading of a connection also learns the atoms that the foreground rules need.
    read(*screen_, Preset, POINT{50, 100});
    read(*counted, Preset, POINT{50, 100});
    for (const Geometry client : {Geometry{0, 0, 200, 160}, Geometry{0, 0, 1280, 1024}}) {
        SCOPED_TRACE(client.width);
        focusedWindow(client, uniform(Yellow));
        for (const std::int16_t mode : {Preset, Mouse}) {
            const X11Screen::Traffic before = screen_->traffic();
            read(*screen_, mode, POINT{50, 100});
            const X11Screen::Traffic after = screen_->traffic();
            EXPECT_LE(after.roundTrips - before.roundTrips, 5u);
            EXPECT_LE(after.requests - before.requests, 18u);

            const std::uint64_t bytesBefore = proxy.count().bytesFromServer;
            const std::uint64_t tripsBefore = proxy.count().roundTrips;
            const Reading reading = read(*counted, mode, POINT{50, 100});
            EXPECT_EQ(reading.width, client.width);
            EXPECT_LE(proxy.count().bytesFromServer - bytesBefore, Block + SmallReplies);
            // The window's state checked again with the pixels rides in their round trip.
            EXPECT_LE(proxy.count().roundTrips - tripsBefore, 5u);
            EXPECT_GE(proxy.count().roundTrips - tripsBefore, 3u) << "the counter counts";
        }
    }
}

// Starting to listen for clicks and activations waits only for what the screen counts: the
// socket sees no round trip that its own account leaves out.
TEST_F(NoWindowManager, ListeningCountsEveryRoundTripItWaitsFor) {
    RoundTripProxy proxy(display());
    const auto counted = X11Screen::connect(reading::ScanReach, proxy.display().c_str());
    const X11Screen::Traffic before = counted->traffic();
    const std::uint64_t tripsBefore = proxy.count().roundTrips;
    if (counted->listen() < 0) {
        GTEST_SKIP() << "no XInput 2.1 on this server";
    }
    EXPECT_EQ(counted->traffic().roundTrips - before.roundTrips,
              proxy.count().roundTrips - tripsBefore);
}

// A fetch that fails inside its server grab (memory running out) takes the grab with it, and the
// pixmap and graphics context that gather its blocks: another client is served at once, and the
// connection, which carries on, holds no more on the server than before.
TEST_F(NoWindowManager, AFetchThatFailsInsideItsGrabLeavesNoGrabAndNothingMade) {
    using platform::x11::LazyPixels;
    using platform::x11::PixelBlock;
    using platform::x11::RecordedCopy;
    const Geometry client{100, 80, 200, 160};
    const xcb_window_t window = focusedWindow(client, stripes());
    const auto area = [](std::int64_t left, std::int64_t top) {
        PixelBlock block;
        block.left = left;
        block.top = top;
        block.right = left + 20;
        block.bottom = top + 10;
        return block;
    };
    const struct {
        const char* name;
        std::vector<PixelBlock> areas;
    } cases[] = {
        {"one image of the root", {area(0, 0)}},
        {"gathered in a pixmap", {area(0, 0), area(100, 100)}},
    };
    const platform::x11::Connection other(xcb_connect(display().c_str(), nullptr));
    ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::x11::XDisplay display(this->display().c_str());
        display.atoms();
        const std::uint32_t before = resourcesHeld(other.get(), display.connection());
        LazyPixels pixels;
        RecordedCopy copy;
        copy.right = client.width;
        copy.bottom = client.height;
        copy.shiftX = client.x;
        copy.shiftY = client.y;
        copy.watched = {window, client.width, client.height, client.x, client.y};
        pixels.record(std::move(copy));
        pixels.whileGrabbed = [] { throw std::bad_alloc(); };
        EXPECT_THROW(pixels.prefetch(display, c.areas), std::bad_alloc);

        EXPECT_TRUE(display.wait(xcb_get_input_focus_reply,
                                 display.ask(xcb_get_input_focus(display.connection()))));
        EXPECT_TRUE(roundTripWithin(other.get(), std::chrono::seconds(2)))
            << "the server is still grabbed";
        EXPECT_EQ(resourcesHeld(other.get(), display.connection()), before);
    }
}

// Readings at many points of one capture give what single readings there give, and all the
// points' pixels are asked for together: the same few round trips as one reading, however many
// points there are, and on the socket no more than each point's own two scans of pixels (and a
// square's worth for how they are laid out), not a square around each.
TEST_F(NoWindowManager, ReadingsAtManyPointsAskForAllTheirPixelsTogether) {
    const Geometry client{0, 0, 1280, 1024};
    focusedWindow(client, stripes());
    const Pattern shown = showing({{client, stripes()}});
    std::vector<POINT> points = {{5, 5}, {1279, 1023}, {-40, 10}, {640, 1100}, {50, 100}};
    for (std::int32_t i = 0; i < 40; ++i) {
        points.push_back({(i * 211) % 1280, (i * 137) % 1024});
    }
    RoundTripProxy proxy(display());
    const auto counted = X11Screen::connect(reading::ScanReach, proxy.display().c_str());
    const std::uint64_t bytesBefore = proxy.count().bytesFromServer;
    ASSERT_TRUE(ModuleMain::TakeReadingsAt(*counted, points));
    constexpr std::uint64_t Scan = reading::ScanLength * 4;
    constexpr std::uint64_t Square = reading::ScanLength * Scan;
    EXPECT_LE(proxy.count().bytesFromServer - bytesBefore,
              points.size() * 2 * Scan + Square + 2048);

    const X11Screen::Traffic before = screen_->traffic();
    const auto reports = ModuleMain::TakeReadingsAt(*screen_, points);
    const X11Screen::Traffic after = screen_->traffic();
    ASSERT_TRUE(reports);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << points[i].x << "," << points[i].y);
        const ModuleMain::ReadingReport& report = (*reports)[i];
        EXPECT_EQ(rules::format(rules::ruleLineOf(rules::Kind::Visual, report)) + u"\r\n" +
                      rules::format(rules::ruleLineOf(rules::Kind::VisualForcingSizing, report)),
                  expectedReading(shown, client, Preset, points[i]).text);
    }
    EXPECT_LE(after.roundTrips - before.roundTrips, 6u);
    expectNothingAlive();
}

std::vector<std::string> described(const std::vector<platform::RECT>& boxes) {
    std::vector<std::string> texts;
    for (const platform::RECT& box : boxes) {
        texts.push_back(std::to_string(box.left) + "," + std::to_string(box.top) + " - " +
                        std::to_string(box.right) + "," + std::to_string(box.bottom));
    }
    return texts;
}

// Above the window read: every viewable window over it in the server's stacking order, menus
// included, each as its bounding shape, in the window's client coordinates; nothing below it and
// nothing unmapped. Two round trips, the first time too.
TEST_F(NoWindowManager, TellsWhichWindowsLieAboveTheWindowRead) {
    fixture_->createWindow({0, 0, 300, 300}, uniform(Blue));  // below
    const Geometry client{100, 100, 200, 160};
    const xcb_window_t window = focusedWindow(client, stripes());
    fixture_->createWindow({400, 100, 50, 50}, uniform(Green));  // beside the scans
    fixture_->iconify(fixture_->createWindow({100, 100, 50, 50}, uniform(Green)));
    const xcb_window_t menu = fixture_->createMenu({140, 180, 60, 40}, uniform(Yellow));
    const xcb_window_t shaped = fixture_->createWindow({500, 500, 100, 100}, uniform(Red));
    fixture_->shape(shaped, {{0, 0, 10, 10}, {50, 60, 20, 5}});
    fixture_->sync();

    std::vector<platform::RECT> above;
    const X11Screen::Traffic before = screen_->traffic();
    ASSERT_TRUE(screen_->GetWindowsAbove(HWND{window}, above));
    EXPECT_LE(screen_->traffic().roundTrips - before.roundTrips, 2u);
    EXPECT_EQ(described(above),
              (std::vector<std::string>{"300,0 - 350,50", "40,80 - 100,120", "400,400 - 410,410",
                                        "450,460 - 470,465"}));

    // The menu lies over the scans; the reading is what the screen shows, menu and all.
    ModuleMain::KeptReport kept;
    Reading reading;
    ModuleMain::TakeReading(*screen_, Preset, 50, 100, reading.width, reading.height, &kept);
    ASSERT_TRUE(kept.report);
    EXPECT_EQ(reading::describeCovered(reading::coveredScans(*kept.report, above)),
              "column 50 rows 80-119, row 100 columns 40-81");
    fixture_->destroy(menu);
    above.clear();
    ASSERT_TRUE(screen_->GetWindowsAbove(HWND{window}, above));
    EXPECT_FALSE(reading::coveredScans(*kept.report, above).any()) << "the others lie beside";

    above.clear();
    EXPECT_FALSE(screen_->GetWindowsAbove(HWND{}, above));
    fixture_->destroy(window);
    EXPECT_FALSE(screen_->GetWindowsAbove(HWND{window}, above));
    EXPECT_TRUE(above.empty());
    expectNothingAlive();
}

// Another client repaints the window all the time in one colour or another; every reading sees
// one of the two, never pixels of two moments.
TEST_F(NoWindowManager, EveryReadingIsOfOneMoment) {
    const Geometry client{100, 80, 400, 300};
    const xcb_window_t window = focusedWindow(client, uniform(Yellow));
    const Reading expected{lines(200, 150, 400, 300, std::u16string(32, u'0')), 400, 300};
    std::atomic<bool> done = false;
    std::thread painter([&] {
        FixtureDisplay other(display());
        xcb_connection_t* c = other.connection();
        const std::uint32_t colours[] = {other.pixelOf(Yellow), other.pixelOf(Blue)};
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        const xcb_rectangle_t whole{0, 0, 400, 300};
        for (unsigned frame = 0; !done; ++frame) {
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colours[frame % 2]);
            xcb_poly_fill_rectangle(c, window, gc, 1, &whole);
            other.sync();
        }
        xcb_free_gc(c, gc);
    });
    int mixed = 0;
    for (int i = 0; i < 1000; ++i) {
        mixed += read(*screen_, Preset, POINT{200, 150}) != expected;
    }
    done = true;
    painter.join();
    EXPECT_EQ(mixed, 0);
}

// A remote display is read exactly as a local one, and no shared memory is ever set up.
TEST(X11ScreenOverTcp, ReadsAsOverALocalSocket) {
    const XServer server(XServer::Options{
        .screen = "640x480x24", .windowManager = false, .extraArguments = {"-listen", "tcp"}});
    FixtureDisplay fixture(server.display());
    const Geometry client{100, 80, 200, 160};
    const xcb_window_t window = fixture.createWindow(client, stripes());
    fixture.focus(window);
    const Reading expected = expectedReading(screenShowing(640, 480, {{client, stripes()}}), client,
                                             Preset, POINT{50, 100});
    for (const std::string& name : {server.display(), "localhost" + server.display()}) {
        SCOPED_TRACE(name);
        const auto screen = X11Screen::connect(reading::ScanReach, name.c_str());
        EXPECT_EQ(read(*screen, Preset, POINT{50, 100}), expected);
        EXPECT_EQ(screen->liveObjects(), X11Screen::LiveObjects{});
    }
    EXPECT_TRUE(sharedSegmentsOfThisProcess().empty());
}

TEST_F(NoWindowManager, AThousandReadingsGiveEverythingBack) {
    const Geometry client{100, 80, 320, 240};
    focusedWindow(client, stripes());
    const Reading expected =
        expectedAt(showing({{client, stripes()}}), client, Preset, POINT{50, 100});
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(read(*screen_, Preset, POINT{50, 100}), expected);
    }
    const std::size_t before = allocatedBytes();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(read(*screen_, Preset, POINT{50, 100}), expected);
    }
    // A few kilobytes of slack for the test's own bookkeeping; a leak per reading would be
    // at least a fetched block's 64 KB a time.
    EXPECT_LT(allocatedBytes(), before + 16 * 1024);
    expectNothingAlive();
    EXPECT_TRUE(sharedSegmentsOfThisProcess().empty());
}

// DISPLAY set or unset for the length of a scope.
class DisplayVariable {
  public:
    explicit DisplayVariable(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) {
            saved_ = old;
        }
        value ? setenv("DISPLAY", value, 1) : unsetenv("DISPLAY");
    }
    ~DisplayVariable() { saved_ ? setenv("DISPLAY", saved_->c_str(), 1) : unsetenv("DISPLAY"); }

  private:
    std::optional<std::string> saved_;
};

std::string connectionError(const char* name) {
    try {
        X11Screen::connect(reading::ScanReach, name);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "connected";
}

// A display number nobody serves here.
std::string unusedDisplay() {
    for (int number = 60000;; ++number) {
        struct stat info;
        if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) != 0) {
            return ":" + std::to_string(number);
        }
    }
}

TEST(X11ScreenConnect, FailsWithOneClearLine) {
    const std::string unused = unusedDisplay();
    {
        const DisplayVariable display(nullptr);
        EXPECT_EQ(connectionError(nullptr), "no X display: DISPLAY is not set");
        EXPECT_EQ(connectionError(""), "no X display: DISPLAY is not set");
        EXPECT_EQ(connectionError(unused.c_str()), "cannot open X display \"" + unused + "\"");
    }
    {
        const DisplayVariable display(unused.c_str());
        EXPECT_EQ(connectionError(nullptr), "cannot open X display \"" + unused + "\"");
    }
}

// xrandr's exit status for `arguments` on `display`.
int xrandr(const std::string& display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"xrandr", "-display", display});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // It tells what it does on standard output; only its status counts.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "xrandr", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> edgesOf(
    const std::vector<platform::RECT>& rects) {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> edges;
    for (const platform::RECT& r : rects) {
        edges.emplace_back(r.left, r.top, r.right, r.bottom);
    }
    return edges;
}

// RandR's monitors as they are at each call, which costs one round trip once RandR is known;
// the root's area where the server has no RandR.
TEST(X11ScreenMonitors, AreRandRsMonitorsAsTheyAreNowElseTheRoot) {
    using Edges = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>>;
    for (const bool randr : {true, false}) {
        SCOPED_TRACE(randr ? "RandR" : "no RandR");
        const XServer server(XServer::Options{
            .screen = "1000x600x24",
            .extraArguments = randr ? std::vector<std::string>{}
                                    : std::vector<std::string>{"-extension", "RANDR"}});
        const auto screen = X11Screen::connect(reading::ScanReach, server.display().c_str());
        std::vector<platform::RECT> monitors;
        ASSERT_TRUE(screen->GetMonitorRects(monitors));
        EXPECT_EQ(edgesOf(monitors), (Edges{{0, 0, 1000, 600}}));
        if (!randr) {
            continue;
        }
        ASSERT_EQ(
            xrandr(server.display(), {"--setmonitor", "left", "600/150x600/150+0+0", "screen"}), 0);
        ASSERT_EQ(
            xrandr(server.display(), {"--setmonitor", "right", "400/100x300/75+600+0", "none"}), 0);
        monitors.clear();
        const X11Screen::Traffic before = screen->traffic();
        ASSERT_TRUE(screen->GetMonitorRects(monitors));
        EXPECT_EQ(screen->traffic().roundTrips - before.roundTrips, 1u);
        EXPECT_EQ(edgesOf(monitors), (Edges{{0, 0, 600, 600}, {600, 0, 1000, 300}}));
    }
}

}  // namespace
}  // namespace tarnwick::testing::x11
