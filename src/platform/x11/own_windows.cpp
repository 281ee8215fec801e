/*
 * Tells whether a window carries the cross window's role, and asks the window manager to activate
 * a window. The first waits for a property's reply, the second only sends an event.
 */
#include "platform/x11/own_windows.h"

#include "platform/x11/client_window.h"
#include "platform/x11/cross_window_marks.h"

namespace tarnwick::platform::x11 {

namespace {

// The source indication of a pager or similar tool in an _NET_ACTIVE_WINDOW request.
constexpr std::uint32_t FromAPager = 2;

}  // namespace

bool CrossWindows::holds(xcb_window_t client) {
    // The length of a property request counts four-byte units, so the reply has room for four
    // times sizeof CrossWindowRole bytes.
    const auto reply = display_.wait(
        xcb_get_property_reply, display_.ask(xcb_get_property(
                                    display_.connection(), 0, client, display_.atoms().wmWindowRole,
                                    XCB_ATOM_STRING, 0, sizeof CrossWindowRole)));
    return isCrossRole(reply.get());
}

void askActivation(XDisplay& display, xcb_window_t window, xcb_window_t current) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = display.atoms().netActiveWindow;
    event.data.data32[0] = FromAPager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = current;
    display.ask(
        xcb_send_event(display.connection(), 0, display.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event)));
    // No reply is waited for here, so without the flush the event could stay in xcb's output
    // buffer.
    xcb_flush(display.connection());
}

}  // namespace tarnwick::platform::x11
