// The X11 screen's list of shown windows, under openbox (frames resolved to their clients) and
// without a window manager (the top-level windows themselves): exactly the clients shown, top
// first in the server's stacking order, with their client areas, classes and titles.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/x11/shown_windows.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x_display.h"
#include "reading/scan_geometry.h"
#include "support/eventually.h"
#include "support/x11/connection.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/server_test.h"

namespace tarnwick::platform {

void PrintTo(const ShownWindow& shown, std::ostream* out) {
    *out << "{0x" << std::hex << shown.window.value << std::dec << " (" << shown.client.left << ","
         << shown.client.top << ")-(" << shown.client.right << "," << shown.client.bottom << ") \""
         << shown.program << "\" \"" << shown.title << "\"}";
}

bool operator==(const ShownWindow& a, const ShownWindow& b) {
    return a.window == b.window && a.client.left == b.client.left && a.client.top == b.client.top &&
           a.client.right == b.client.right && a.client.bottom == b.client.bottom &&
           a.program == b.program && a.title == b.title;
}

}  // namespace tarnwick::platform

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::RECT;
using platform::ShownWindow;
using platform::x11::X11Screen;

// What a fixture window calls itself, and what the list must make of it.
struct Naming {
    std::string_view wmClass;                   // instance NUL class NUL; empty: none
    std::optional<std::string_view> netWmName;  // UTF8_STRING
    std::optional<std::string_view> wmName;
    const char* wmNameType = "STRING";
    std::string program;
    std::string title;
};

using namespace std::string_view_literals;

const Naming Namings[] = {
    // _NET_WM_NAME wins over WM_NAME; a tab, a line feed and other letters pass as they are.
    {"one\0Tarnwick-One\0"sv, "Tab\there\nline \xC3\xBC \xE2\x80\x94 \xE6\x97\xA5"sv, "ignored"sv,
     "STRING", "Tarnwick-One", "Tab\there\nline \xC3\xBC \xE2\x80\x94 \xE6\x97\xA5"},
    // STRING is Latin-1.
    {"two\0Zw\xE9i\0"sv, std::nullopt, "Caf\xE9 \xBFs\xED?"sv, "STRING", "Zw\xC3\xA9i",
     "Caf\xC3\xA9 \xC2\xBFs\xC3\xAD?"},
    // Compound text gives its ASCII; the Latin-1 letter after the escape sequence is dropped.
    {"three\0Drei\0"sv, std::nullopt, "Mixed \x1B-A\xE9 text"sv, "COMPOUND_TEXT", "Drei",
     "Mixed  text"},
    // Nothing said at all.
    {""sv, std::nullopt, std::nullopt, "STRING", "", ""},
};

template <class Server>
class ShownWindows : public Server {
  protected:
    static constexpr bool Managed = std::is_same_v<Server, ServerTest<true>>;

    FixtureDisplay& fixture() { return *this->fixture_; }

    // A top-level window named as `naming` says, in front once it returns.
    xcb_window_t named(Geometry client, const Naming& naming) {
        const xcb_window_t window = fixture().createWindow(client, uniform(Green));
        if (naming.wmClass.empty()) {
            fixture().removeProperty(window, "WM_CLASS");
        } else {
            fixture().setText(window, "WM_CLASS", "STRING", naming.wmClass);
        }
        if (naming.netWmName) {
            fixture().setText(window, "_NET_WM_NAME", "UTF8_STRING", *naming.netWmName);
        }
        if (naming.wmName) {
            fixture().setText(window, "WM_NAME", naming.wmNameType, *naming.wmName);
        } else {
            fixture().removeProperty(window, "WM_NAME");
        }
        if (Managed) {
            EXPECT_TRUE(fixture().waitUntilActive(window));
        }
        return window;
    }

    ShownWindow expectedOf(xcb_window_t window, Geometry client, const Naming& naming) {
        const platform::POINT origin = fixture().clientOrigin(window);
        return ShownWindow{
            HWND{window},
            RECT{origin.x, origin.y, origin.x + client.width, origin.y + client.height},
            naming.program, naming.title};
    }

    std::vector<ShownWindow> list(platform::Screen& screen) {
        std::vector<ShownWindow> windows;
        EXPECT_TRUE(screen.listShownWindows(windows));
        return windows;
    }
    std::vector<ShownWindow> list() { return list(*this->screen_); }

    // Puts the window on top of the others: as an operator does under a window manager, by a
    // click; without one, as its own client would.
    void raise(xcb_window_t window, Geometry client) {
        if (Managed) {
            fixture().click(client.x + client.width / 2, client.y + client.height / 2);
        } else {
            const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(fixture().connection(), window, XCB_CONFIG_WINDOW_STACK_MODE,
                                 above);
            fixture().sync();
        }
    }

    // A window of the class given, mapped on the root at (x, y) and not waited for.
    xcb_window_t bare(std::uint16_t windowClass, std::int16_t x, std::int16_t y, bool map) {
        xcb_connection_t* c = fixture().connection();
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, windowClass == XCB_WINDOW_CLASS_INPUT_ONLY ? 0 : XCB_COPY_FROM_PARENT,
                          window, fixture().root(), x, y, 60, 40, 0, windowClass,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (map) {
            xcb_map_window(c, window);
        }
        fixture().sync();
        return window;
    }
};

using Servers = ::testing::Types<ServerTest<true>, ServerTest<false>>;
class ServerNames {
  public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, ServerTest<true>> ? "UnderOpenbox" : "NoWindowManager";
    }
};
TYPED_TEST_SUITE(ShownWindows, Servers, ServerNames);

// Windows placed apart, so that a click on the middle of one lands on it whatever the order.
const Geometry Places[] = {
    {40, 60, 200, 150}, {320, 80, 180, 120}, {600, 100, 220, 160}, {900, 120, 160, 140}};
static_assert(std::size(Places) == std::size(Namings));

TYPED_TEST(ShownWindows, AreTheClientsShownTopFirstWithTheirAreasAndNames) {
    std::vector<xcb_window_t> windows;
    for (std::size_t i = 0; i < std::size(Namings); ++i) {
        windows.push_back(this->named(Places[i], Namings[i]));
    }
    // Inside a client, which is no client of its own.
    this->fixture().createWindow(Geometry{10, 10, 50, 40}, uniform(Yellow), windows[0]);
    // None of these is listed: a menu, a window never mapped, one mapped and then iconified, and
    // one that only takes input.
    this->fixture().createMenu(Geometry{1000, 700, 100, 60}, uniform(Blue));
    this->bare(XCB_WINDOW_CLASS_INPUT_OUTPUT, 400, 500, false);
    const xcb_window_t iconified =
        this->named(Geometry{700, 500, 120, 90},
                    Naming{"gone\0Gone\0"sv, "Gone"sv, std::nullopt, "STRING", "Gone", "Gone"});
    this->fixture().iconify(iconified);
    this->bare(XCB_WINDOW_CLASS_INPUT_ONLY, 100, 600, true);

    std::vector<ShownWindow> expected;
    for (std::size_t i = std::size(Namings); i-- > 0;) {
        expected.push_back(this->expectedOf(windows[i], Places[i], Namings[i]));
    }
    EXPECT_EQ(this->list(), expected);

    // The bottom one raised comes first; the others keep their order.
    this->raise(windows[0], Places[0]);
    std::vector<ShownWindow> raised{expected.back()};
    raised.insert(raised.end(), expected.begin(), expected.end() - 1);
    EXPECT_TRUE(eventually([&] { return this->list() == raised; }));
    EXPECT_EQ(this->list(), raised);
}

TYPED_TEST(ShownWindows, AreNoneWhenNothingIsShown) {
    const xcb_window_t window = this->named(Places[0], Namings[0]);
    this->fixture().createMenu(Geometry{60, 80, 100, 60}, uniform(Blue));
    this->fixture().iconify(window);
    EXPECT_EQ(this->list(), std::vector<ShownWindow>{});
}

// The list costs the same few round trips for ten windows as for two: each kind of question is
// asked of every window at once. The socket, where the screen has no say, sees what it counts
// while every batch goes out in one write; under a window manager whose frames hold dozens of
// windows, ten frames' worth is written in parts, which the socket sees as more exchanges though
// nothing more is waited for.
TYPED_TEST(ShownWindows, CostTheSameFewRoundTripsForTenWindowsAsForTwo) {
    RoundTripProxy proxy(this->server_->display());
    const auto counted = X11Screen::connect(reading::ScanReach, proxy.display().c_str());
    std::vector<std::uint64_t> trips;
    for (std::size_t count = 0; count < 10; ++count) {
        this->named(Geometry{static_cast<std::int32_t>(20 + 100 * count), 200, 80, 60}, Namings[0]);
        if (count + 1 != 2 && count + 1 != 10) {
            continue;
        }
        SCOPED_TRACE(count + 1);
        const X11Screen::Traffic before = counted->traffic();
        const std::uint64_t socketBefore = proxy.count().roundTrips;
        EXPECT_EQ(this->list(*counted).size(), count + 1);
        trips.push_back(counted->traffic().roundTrips - before.roundTrips);
        if (count + 1 == 2) {
            EXPECT_EQ(trips.back(), proxy.count().roundTrips - socketBefore);
        }
    }
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[1], trips[0]);
    // The root's children, their state, one step into each frame and one more inside it, then
    // every client's place and names.
    EXPECT_LE(trips[1], 5u);
}

TYPED_TEST(ShownWindows, AreUnknownOnceTheConnectionBreaks) {
    auto proxy = std::make_unique<RoundTripProxy>(this->server_->display());
    const auto screen = X11Screen::connect(reading::ScanReach, proxy->display().c_str());
    this->named(Places[0], Namings[0]);
    EXPECT_EQ(this->list(*screen).size(), 1u);
    proxy.reset();
    std::vector<ShownWindow> windows{ShownWindow{}};
    EXPECT_FALSE(screen->listShownWindows(windows));
    EXPECT_EQ(windows.size(), 1u);
}

// Windows that come and go while the list is made are left out or listed whole, and the errors
// about the ones gone end nothing.
TYPED_TEST(ShownWindows, LeaveOutWindowsThatVanishMeanwhile) {
    const xcb_window_t stays = this->named(Places[0], Namings[0]);
    std::atomic<bool> stop = false;
    std::thread churn([&] {
        const Connection own = connectTo(this->server_->display().c_str());
        xcb_connection_t* c = own.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        while (!stop) {
            std::vector<xcb_window_t> made;
            for (int i = 0; i < 8; ++i) {
                made.push_back(xcb_generate_id(c));
                xcb_create_window(c, XCB_COPY_FROM_PARENT, made.back(), root, 300, 300, 50, 50, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
                xcb_map_window(c, made.back());
            }
            for (const xcb_window_t window : made) {
                xcb_destroy_window(c, window);
            }
            // Waited for, so that the server keeps up with the lists asked meanwhile.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    });
    for (int i = 0; i < 40; ++i) {
        std::vector<ShownWindow> windows;
        ASSERT_TRUE(this->screen_->listShownWindows(windows));
        bool listed = false;
        for (const ShownWindow& shown : windows) {
            listed = listed || shown.window == HWND{stays};
            EXPECT_GT(shown.client.right, shown.client.left);
        }
        EXPECT_TRUE(listed);
    }
    stop = true;
    churn.join();
    EXPECT_FALSE(this->screen_->lostConnection());
}

// The title's bytes as UTF-8, whatever a client put in them.
TEST(PropertyText, IsAlwaysUtf8) {
    platform::x11::Atoms atoms;
    atoms.utf8String = 500;
    atoms.compoundText = 501;
    const struct {
        xcb_atom_t type;
        std::string_view bytes;
        std::string text;
    } cases[] = {
        {atoms.utf8String, "plain \xC3\xBC\xF0\x9F\x98\x80", "plain \xC3\xBC\xF0\x9F\x98\x80"},
        // Each malformed byte becomes U+FFFD: a stray byte, an overlong slash, a surrogate, a
        // sequence cut short, a code point past U+10FFFF.
        {atoms.utf8String,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {atoms.utf8String, "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {atoms.utf8String, "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {atoms.utf8String, "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {atoms.utf8String, "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {XCB_ATOM_STRING, "\x7F\x80\xFF", "\x7F\xC2\x80\xC3\xBF"},
        // Another set on the left half hides its characters until ASCII comes back.
        {atoms.compoundText, "ab\x1B$(Bxy\x1B(Bcd\tz", "abcd\tz"},
        {atoms.compoundText, "end\x1B", "end"},
        {XCB_ATOM_ATOM, "abc", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.bytes));
        EXPECT_EQ(platform::x11::propertyText(atoms, row.type, row.bytes), row.text);
    }
}

}  // namespace
}  // namespace tarnwick::testing::x11
