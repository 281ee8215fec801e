#include "platform/x11/own_windows.h"

#include <cstring>
#include <string_view>

#include "platform/x11/cross_window_marks.h"

namespace tarnwick::platform::x11 {

namespace {

// The source indication of a pager or similar tool in an _NET_ACTIVE_WINDOW request.
constexpr std::uint32_t FromAPager = 2;

xcb_atom_t roleAtom(XDisplay& display) {
    static constexpr char name[] = "WM_WINDOW_ROLE";
    const auto reply =
        display.wait(xcb_intern_atom_reply,
                     display.ask(xcb_intern_atom(display.connection(), 0, sizeof name - 1, name)));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

bool CrossWindows::holds(xcb_window_t client) {
    if (role_ == XCB_ATOM_NONE) {
        role_ = roleAtom(display_);
    }
    const auto reply =
        display_.wait(xcb_get_property_reply,
                      display_.ask(xcb_get_property(display_.connection(), 0, client, role_,
                                                    XCB_ATOM_STRING, 0, sizeof CrossWindowRole)));
    if (!reply || reply->format != 8) {
        return false;
    }
    const std::string_view value(
        static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    return value == std::string_view(CrossWindowRole);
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
    xcb_flush(display.connection());
}

}  // namespace tarnwick::platform::x11
