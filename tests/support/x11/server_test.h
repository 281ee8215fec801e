#pragma once

// A test suite on one X server of its own (1280 x 1024 x 24, with openbox or without a window
// manager) and, per test, a fixture connection and a fresh screen. Closing the fixture
// connection at the end of a test takes its windows with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/x11/x11_screen.h"
#include "platform/x11/xcb_reply.h"
#include "reading/scan_geometry.h"
#include "support/eventually.h"
#include "support/x11/connection.h"
#include "support/x11/fixture_display.h"
#include "support/x11/x_server.h"

namespace tarnwick::testing::x11 {

template <bool WindowManager>
class ServerTest : public ::testing::Test {
  protected:
    static constexpr std::int32_t ScreenWidth = 1280;
    static constexpr std::int32_t ScreenHeight = 1024;

    static void SetUpTestSuite() {
        server_ = std::make_unique<XServer>(XServer::Options{
            .screen = "1280x1024x24", .windowManager = WindowManager, .extraArguments = {}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        fixture_.emplace(server_->display());
        screen_ = platform::x11::X11Screen::connect(reading::ScanReach, server_->display().c_str());
    }

    // The fixture's windows go with its connection. The window manager must have let go of them
    // before the next test makes windows: the server hands their ids out again, and a window
    // manager that still holds an id gives the new window the old one's state (its size, say).
    void TearDown() override {
        fixture_.reset();
        if (!WindowManager) {
            return;
        }
        const Connection owned = connectTo(server_->display().c_str());
        xcb_connection_t* connection = owned.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto atom = platform::x11::own(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, 16, "_NET_CLIENT_LIST"), nullptr));
        const bool released = eventually([&] {
            const auto clients = platform::x11::own(xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, root, atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE},
                                 XCB_ATOM_WINDOW, 0, 1024),
                nullptr));
            return !clients || xcb_get_property_value_length(clients.get()) == 0;
        });
        EXPECT_TRUE(released) << "the window manager still holds the fixture's windows";
    }

    static inline std::unique_ptr<XServer> server_;
    std::optional<FixtureDisplay> fixture_;
    std::unique_ptr<platform::x11::X11Screen> screen_;
};

}  // namespace tarnwick::testing::x11
