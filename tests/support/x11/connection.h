#pragma once

// A connection of the test's own to an X server, in an owner that disconnects it. Self-contained,
// so that tests of the front ends, which see no X11 internals, can hold one too.

#include <xcb/xcb.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarnwick::testing::x11 {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Connected to `display` (null: $DISPLAY), with the number of the screen it names in
// `screenNumber` when given; throws std::runtime_error when the server cannot be reached.
inline Connection connectTo(const char* display, int* screenNumber = nullptr) {
    Connection connection(xcb_connect(display, screenNumber));
    if (xcb_connection_has_error(connection.get()) != 0) {
        throw std::runtime_error("cannot open X display " +
                                 std::string(display != nullptr ? display : "$DISPLAY"));
    }
    return connection;
}

}  // namespace tarnwick::testing::x11
