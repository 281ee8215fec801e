// The Qt cross window under a real window manager (the one with_x_server.sh started, named by
// TARNWICK_WM): it is never the window read, whatever the manager does with it. Opening it,
// clicking it and dragging it over the window read leave the readings that window's; where the
// manager activates it anyway, the activation goes back within a second; it stays above the
// window read and its whole frame lies in the work area.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_screen.h"
#include "platform/x11/xcb_reply.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "ui/cross_layout.h"
#include "ui/element_table.h"
#include "ui/qt/cross_window.h"
#include "ui/qt/foreground_events.h"
#include "ui/qt/form_window.h"

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::x11::own;
using ui::qt::CrossWindow;

constexpr int SecondMs = 1000;

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
}

bool meet(const Geometry& a, const Geometry& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class CrossUnderAWindowManager : public ::testing::Test {
  protected:
    CrossUnderAWindowManager() {
        window.move(0, 0);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~CrossUnderAWindowManager() override {
        window.cross().close();
        for (const xcb_window_t made : made_) {
            fixture.destroy(made);
        }
    }

    // A window to read, clicked so that it is the one the operator chose.
    xcb_window_t readWindow(Geometry geometry) {
        const xcb_window_t made = fixture.createWindow(geometry, stripes());
        made_.push_back(made);
        const platform::POINT origin = fixture.clientOrigin(made);
        fixture.click(origin.x + 10, origin.y + 10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.activeWindow() == made; }, 5 * SecondMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->GetForegroundWindow() == HWND{made}; },
                                    5 * SecondMs));
        return made;
    }

    xcb_window_t focus() {
        const auto reply = own(xcb_get_input_focus_reply(
            fixture.connection(), xcb_get_input_focus(fixture.connection()), nullptr));
        return reply ? reply->focus : xcb_window_t{XCB_NONE};
    }

    // Within a second the window read is active and has the focus again (or never lost them),
    // and every reading meanwhile was its.
    void expectStillRead(xcb_window_t read) {
        bool onlyIt = true;
        const bool back = QTest::qWaitFor(
            [&] {
                onlyIt = onlyIt && screen->GetForegroundWindow() == HWND{read};
                return fixture.activeWindow() == read && focus() == read;
            },
            SecondMs);
        EXPECT_TRUE(back) << "active " << fixture.activeWindow() << ", focus " << focus();
        EXPECT_TRUE(onlyIt);
        EXPECT_EQ(screen->GetForegroundWindow(), HWND{read});
    }

    xcb_window_t crossId() { return static_cast<xcb_window_t>(window.cross().winId()); }

    void openCross() {
        CrossWindow& cross = window.cross();
        cross.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cross));
    }

    std::unique_ptr<platform::x11::X11Screen> screen =
        platform::x11::X11Screen::connect(reading::ScanReach);
    ui::qt::ForegroundListener listener{*screen};
    ui::qt::FormWindow window{*screen};
    FixtureDisplay fixture{std::getenv("DISPLAY")};
    std::vector<xcb_window_t> made_;
};

TEST_F(CrossUnderAWindowManager, OpeningLeavesTheWindowRead) {
    const xcb_window_t read = readWindow(Geometry{700, 300, 400, 300});
    xdotool({"key", "ctrl+shift+F8"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.cross().isVisible(); }, 5 * SecondMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.cross()));
    expectStillRead(read);
}

// What asks every window manager to leave the focus where it is and to keep it above.
TEST_F(CrossUnderAWindowManager, AsksForNoFocusAndToStayAbove) {
    openCross();
    xcb_connection_t* c = fixture.connection();
    const auto atom = [&](const char* name) {
        const auto reply = own(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const auto values = [&](xcb_window_t of, xcb_atom_t property) {
        const auto reply = own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, of, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
        std::vector<std::uint32_t> found;
        if (reply && reply->format == 32) {
            const auto* data =
                static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            found.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
        return found;
    };
    const auto has = [](const std::vector<std::uint32_t>& list, std::uint32_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    const xcb_window_t cross = crossId();
    const std::vector<std::uint32_t> hints = values(cross, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1) << "an input hint";
    EXPECT_EQ(hints[1], 0u) << "input False";
    EXPECT_FALSE(has(values(cross, atom("WM_PROTOCOLS")), atom("WM_TAKE_FOCUS")));
    const std::vector<std::uint32_t> types = values(cross, atom("_NET_WM_WINDOW_TYPE"));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), atom("_NET_WM_WINDOW_TYPE_UTILITY"));
    // The user time lives on a window of its own where the toolkit keeps one.
    const std::vector<std::uint32_t> timeWindow = values(cross, atom("_NET_WM_USER_TIME_WINDOW"));
    EXPECT_EQ(values(timeWindow.empty() ? cross : timeWindow.front(), atom("_NET_WM_USER_TIME")),
              std::vector<std::uint32_t>{0});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return has(values(cross, atom("_NET_WM_STATE")), atom("_NET_WM_STATE_ABOVE")); },
        SecondMs));
}

TEST_F(CrossUnderAWindowManager, ClicksAndDragsOnItLeaveTheWindowRead) {
    const xcb_window_t read = readWindow(Geometry{700, 300, 400, 300});
    // Reading the window read at (50, 100) of its client area, every tick.
    QTest::mouseClick(window.element(ui::ElementId::LabelFixed), Qt::LeftButton);
    QTest::keyClicks(window.element(ui::ElementId::TextX), "50");
    QTest::keyClicks(window.element(ui::ElementId::TextY), "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ui::ElementId::TextSigns2).empty(); },
                                5 * SecondMs));
    openCross();
    expectStillRead(read);
    const platform::POINT origin = fixture.clientOrigin(read);
    const Geometry client{origin.x, origin.y, 400, 300};

    // A click inside it, then a drag by its title bar that drops it over the window read.
    const Geometry frame = fixture.frameOf(crossId());
    const platform::POINT inside = fixture.clientOrigin(crossId());
    fixture.click(inside.x + 100, inside.y + 450);
    expectStillRead(read);
    const int grabX = frame.x + frame.width / 2;
    const int grabY = (frame.y + inside.y) / 2;
    xdotool({"mousemove", "--sync", QString::number(grabX), QString::number(grabY)});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step) {
        xdotool({"mousemove", "--sync", QString::number(grabX + (client.x + 60 - grabX) * step / 4),
                 QString::number(grabY + (client.y + 20 - grabY) * step / 4)});
    }
    xdotool({"mouseup", "1"});
    expectStillRead(read);
    // Clear again, and still the window read's readings.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !meet(fixture.frameOf(crossId()), client); }, 2 * SecondMs))
        << "the cross window stays over the window read";
    EXPECT_EQ(screen->GetForegroundWindow(), HWND{read});
}

TEST_F(CrossUnderAWindowManager, StaysAboveAMaximisedWindowRead) {
    const xcb_window_t read = readWindow(Geometry{700, 300, 400, 300});
    xdotool({"windowsize", "--sync", QString::number(read), "100%", "100%"});
    openCross();
    const platform::POINT origin = fixture.clientOrigin(read);
    // A click on the window read, away from the cross window.
    const Geometry cross = fixture.frameOf(crossId());
    const int x = cross.x > 800 ? origin.x + 20 : origin.x + 1200;
    fixture.click(x, origin.y + 600);
    expectStillRead(read);
    const auto stackIndex = [&](xcb_window_t frameWindow) {
        const auto tree = own(xcb_query_tree_reply(
            fixture.connection(), xcb_query_tree(fixture.connection(), fixture.root()), nullptr));
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            if (children[i] == frameWindow) {
                return i;
            }
        }
        return -1;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return stackIndex(fixture.frameWindowOf(crossId())) >
                   stackIndex(fixture.frameWindowOf(read));
        },
        SecondMs))
        << "the window read lies above the cross window";
}

// Opened beside an owner low on the screen, it goes up to the work area's bottom edge: its frame,
// title bar and all, ends there.
TEST_F(CrossUnderAWindowManager, PlacesItsWholeFrameInTheWorkArea) {
    window.move(0, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().top() == 700; }, 5 * SecondMs));
    openCross();
    const QRect area = window.cross().screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const Geometry frame = fixture.frameOf(crossId());
            return frame.x >= area.left() && frame.y >= area.top() &&
                   frame.x + frame.width <= area.left() + area.width() &&
                   frame.y + frame.height <= area.top() + area.height();
        },
        SecondMs));
}

}  // namespace
}  // namespace tarnwick::testing::x11
