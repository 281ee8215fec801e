#include "platform/x11/cross_window_marks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tarnwick::platform::x11 {

namespace {

template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atomOf(xcb_connection_t* c, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The fields of WM_HINTS that matter here: its flags and the input hint.
constexpr std::uint32_t InputHintFlag = 1;
constexpr std::size_t WmHintsLength = 9;

}  // namespace

void markCrossWindow(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t role = atomOf(c, "WM_WINDOW_ROLE");
    const xcb_atom_t protocols = atomOf(c, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atomOf(c, "WM_TAKE_FOCUS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, role, XCB_ATOM_STRING, 8,
                        sizeof CrossWindowRole - 1, CrossWindowRole);

    // The other hints the toolkit set stay as they are.
    const auto hintsCookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, WmHintsLength);
    const auto protocolsCookie = xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32);
    const Owned<xcb_get_property_reply_t> hints(xcb_get_property_reply(c, hintsCookie, nullptr),
                                                &std::free);
    const Owned<xcb_get_property_reply_t> listed(
        xcb_get_property_reply(c, protocolsCookie, nullptr), &std::free);

    std::uint32_t values[WmHintsLength] = {};
    if (hints && hints->format == 32) {
        const auto length = std::min<std::size_t>(
            WmHintsLength,
            static_cast<std::size_t>(xcb_get_property_value_length(hints.get())) / 4);
        std::memcpy(values, xcb_get_property_value(hints.get()), length * 4);
    }
    values[0] |= InputHintFlag;
    values[1] = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        WmHintsLength, values);

    if (listed && listed->format == 32 && listed->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(listed.get()));
        std::vector<xcb_atom_t> kept(atoms,
                                     atoms + xcb_get_property_value_length(listed.get()) / 4);
        kept.erase(std::remove(kept.begin(), kept.end(), takeFocus), kept.end());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(kept.size()), kept.data());
    }
    xcb_flush(c);
}

void keepAbove(xcb_connection_t* c, xcb_window_t window) {
    constexpr std::uint32_t Add = 1;
    constexpr std::uint32_t FromAnApplication = 1;
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atomOf(c, "_NET_WM_STATE");
    event.data.data32[0] = Add;
    event.data.data32[1] = atomOf(c, "_NET_WM_STATE_ABOVE");
    event.data.data32[3] = FromAnApplication;
    xcb_send_event(c, 0, tree ? tree->root : screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

}  // namespace tarnwick::platform::x11
