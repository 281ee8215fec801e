#include "platform/x11/window_tree.h"

#include <algorithm>
#include <utility>

namespace tarnwick::platform::x11 {

namespace {

// The 32-bit values of a property reply (none when the property is missing or of another form).
std::vector<std::uint32_t> values32(xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return std::vector<std::uint32_t>(
        first, first + xcb_get_property_value_length(reply) / sizeof(std::uint32_t));
}

}  // namespace

xcb_window_t WindowTree::foreground() {
    forgetAhead();
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    const Atoms& atoms = display_.atoms();
    // Everything either rule may need, asked at once: one round trip whichever decides.
    const auto activeCookie =
        display_.ask(xcb_get_property(c, 0, root, atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1));
    const auto stackingCookie = display_.ask(
        xcb_get_property(c, 0, root, atoms.netClientListStacking, XCB_ATOM_WINDOW, 0, 1 << 16));
    const auto focusCookie = display_.ask(xcb_get_input_focus(c));
    const auto active = display_.wait(xcb_get_property_reply, activeCookie);
    const auto stacking = display_.wait(xcb_get_property_reply, stackingCookie);
    const auto focus = display_.wait(xcb_get_input_focus_reply, focusCookie);

    xcb_window_t found = 0;
    const std::vector<std::uint32_t> activeWindow = values32(active.get(), XCB_ATOM_WINDOW);
    if (!activeWindow.empty()) {
        // The window manager keeps the active window: 0 is its word for none (the bare desktop),
        // and the focus then rests on a helper window of its own.
        if (activeWindow[0] != XCB_NONE) {
            // Most often the active window is the one in front: what the reading asks of it goes
            // in the same round trip as what decides it.
            askAhead(activeWindow[0], true);
            found = clientInFront(activeWindow[0], values32(stacking.get(), XCB_ATOM_WINDOW));
        }
    } else if (focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
               focus->focus != root) {
        found = clientOf(focus->focus);
    }
    if (found != ahead_.window) {
        forgetAhead();
        if (found != 0) {
            askAhead(found, true);
        }
    }
    return found;
}

// Sent, not flushed: the server answers them when the reading first waits, so they describe the
// window as it is then, not as it was when it was found.
void WindowTree::askAhead(xcb_window_t window, bool pointer) {
    xcb_connection_t* c = display_.connection();
    ahead_.window = window;
    ahead_.attributesCookie = display_.ask(xcb_get_window_attributes(c, window));
    ahead_.geometry = display_.ask(xcb_get_geometry(c, window));
    ahead_.translate = display_.ask(xcb_translate_coordinates(c, window, display_.root(), 0, 0));
    if (pointer) {
        ahead_.pointer = display_.ask(xcb_query_pointer(c, display_.root()));
    }
}

void WindowTree::forgetAhead() {
    if (ahead_.attributesCookie) {
        display_.discard(ahead_.attributesCookie->sequence);
    }
    if (ahead_.geometry) {
        display_.discard(ahead_.geometry->sequence);
    }
    if (ahead_.translate) {
        display_.discard(ahead_.translate->sequence);
    }
    if (ahead_.pointer) {
        display_.discard(ahead_.pointer->sequence);
    }
    ahead_ = Ahead{};
}

const xcb_get_window_attributes_reply_t* WindowTree::aheadAttributes() {
    if (ahead_.attributesCookie) {
        ahead_.attributes =
            display_.wait(xcb_get_window_attributes_reply, *ahead_.attributesCookie);
        ahead_.attributesCookie.reset();
    }
    return ahead_.attributes.get();
}

bool WindowTree::clientSize(xcb_window_t window, std::int32_t& width, std::int32_t& height) {
    xcb_connection_t* c = display_.connection();
    Reply<xcb_get_window_attributes_reply_t> fresh;
    Reply<xcb_get_geometry_reply_t> geometry;
    const xcb_get_window_attributes_reply_t* attributes = nullptr;
    if (ahead_.window == 0) {
        // A window named by id: its origin is the reading's next question.
        askAhead(window, false);
    }
    if (window == ahead_.window && ahead_.geometry) {
        const auto cookie = *std::exchange(ahead_.geometry, std::nullopt);
        attributes = aheadAttributes();
        geometry = display_.wait(xcb_get_geometry_reply, cookie);
    } else {
        const auto attributesCookie = display_.ask(xcb_get_window_attributes(c, window));
        const auto geometryCookie = display_.ask(xcb_get_geometry(c, window));
        fresh = display_.wait(xcb_get_window_attributes_reply, attributesCookie);
        geometry = display_.wait(xcb_get_geometry_reply, geometryCookie);
        attributes = fresh.get();
    }
    // An iconified window is unmapped; Windows gives a minimised window no client area either.
    if (attributes == nullptr || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    width = geometry->width;
    height = geometry->height;
    return true;
}

bool WindowTree::originFrom(const xcb_get_window_attributes_reply_t* attributes,
                            const xcb_translate_coordinates_reply_t* translated, std::int64_t& x,
                            std::int64_t& y) const {
    if (attributes == nullptr || translated == nullptr ||
        attributes->map_state != XCB_MAP_STATE_VIEWABLE || !translated->same_screen) {
        return false;
    }
    x = translated->dst_x;
    y = translated->dst_y;
    return true;
}

bool WindowTree::rootOrigin(xcb_window_t window, std::int64_t& x, std::int64_t& y) {
    if (window == ahead_.window && ahead_.translate) {
        const auto cookie = *std::exchange(ahead_.translate, std::nullopt);
        const xcb_get_window_attributes_reply_t* attributes = aheadAttributes();
        const auto translated = display_.wait(xcb_translate_coordinates_reply, cookie);
        return originFrom(attributes, translated.get(), x, y);
    }
    return currentRootOrigin(window, x, y);
}

bool WindowTree::currentRootOrigin(xcb_window_t window, std::int64_t& x, std::int64_t& y) {
    const Placement placement = currentPlacement(window);
    if (placement.state != Placement::State::Shown) {
        return false;
    }
    x = placement.x;
    y = placement.y;
    return true;
}

WindowTree::Placement WindowTree::currentPlacement(xcb_window_t window) {
    if (window == display_.root()) {
        return Placement{Placement::State::Shown, 0, 0};
    }
    xcb_connection_t* c = display_.connection();
    const auto attributesCookie = display_.ask(xcb_get_window_attributes(c, window));
    const auto translateCookie =
        display_.ask(xcb_translate_coordinates(c, window, display_.root(), 0, 0));
    const auto attributes = display_.wait(xcb_get_window_attributes_reply, attributesCookie);
    const auto translated = display_.wait(xcb_translate_coordinates_reply, translateCookie);
    Placement placement;
    if (!attributes || !translated) {
        return placement;
    }
    if (!translated->same_screen) {
        placement.state = Placement::State::OtherScreen;
    } else if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        placement.state = Placement::State::Hidden;
    } else {
        placement = Placement{Placement::State::Shown, translated->dst_x, translated->dst_y};
    }
    return placement;
}

bool WindowTree::pointer(std::int32_t& x, std::int32_t& y) {
    const auto cookie =
        ahead_.pointer ? *std::exchange(ahead_.pointer, std::nullopt)
                       : display_.ask(xcb_query_pointer(display_.connection(), display_.root()));
    const auto reply = display_.wait(xcb_query_pointer_reply, cookie);
    if (!reply) {
        return false;
    }
    x = reply->root_x;
    y = reply->root_y;
    return true;
}

xcb_window_t WindowTree::frameOf(xcb_window_t window) {
    const xcb_window_t root = display_.root();
    while (window != root) {
        const auto tree = display_.wait(
            xcb_query_tree_reply, display_.ask(xcb_query_tree(display_.connection(), window)));
        if (!tree) {
            return 0;
        }
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return window;
        }
        window = tree->parent;
    }
    return window;
}

// Without a window manager that keeps _NET_ACTIVE_WINDOW: from the focused window up to the
// client window that holds it, the first that carries WM_STATE (which a window manager sets on the
// clients it manages). With no window manager at all nothing carries it, and the top-level window
// itself is the client, unless it is override-redirect (menus, tooltips and a window manager's own
// helper windows are never what an operator clicked).
xcb_window_t WindowTree::clientOf(xcb_window_t window) {
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    while (window != root) {
        const auto stateCookie = display_.ask(
            xcb_get_property(c, 0, window, display_.atoms().wmState, XCB_ATOM_ANY, 0, 0));
        const auto treeCookie = display_.ask(xcb_query_tree(c, window));
        const auto attributesCookie = display_.ask(xcb_get_window_attributes(c, window));
        const auto state = display_.wait(xcb_get_property_reply, stateCookie);
        const auto tree = display_.wait(xcb_query_tree_reply, treeCookie);
        const auto attributes = display_.wait(xcb_get_window_attributes_reply, attributesCookie);
        if (!state || !tree || !attributes) {
            return 0;
        }
        if (state->type != XCB_ATOM_NONE) {
            return window;
        }
        if (tree->parent == root || tree->parent == XCB_NONE) {
            return attributes->override_redirect ? 0 : window;
        }
        window = tree->parent;
    }
    return 0;
}

// The client in front, given the active window and the stacking order (bottom first): the topmost
// client above the active one that takes no keyboard focus (a window manager raises such a window
// when it is clicked but cannot make it active, so for the operator it is the window in front),
// else the active window while it is viewable. 0 when there is none.
xcb_window_t WindowTree::clientInFront(xcb_window_t active,
                                       const std::vector<std::uint32_t>& stacking) {
    xcb_connection_t* c = display_.connection();
    const Atoms& atoms = display_.atoms();
    struct Asked {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t hints;
        xcb_get_property_cookie_t protocols;
        xcb_get_property_cookie_t type;
    };
    std::vector<Asked> above;
    if (std::find(stacking.begin(), stacking.end(), active) != stacking.end()) {
        for (auto window = stacking.rbegin(); *window != active; ++window) {
            above.push_back(Asked{
                *window, display_.ask(xcb_get_window_attributes(c, *window)),
                display_.ask(
                    xcb_get_property(c, 0, *window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 2)),
                display_.ask(
                    xcb_get_property(c, 0, *window, atoms.wmProtocols, XCB_ATOM_ATOM, 0, 64)),
                display_.ask(
                    xcb_get_property(c, 0, *window, atoms.netWmWindowType, XCB_ATOM_ATOM, 0, 64))});
        }
    }
    // Every reply is collected, so none is left behind in the connection.
    xcb_window_t found = 0;
    for (const Asked& asked : above) {
        const auto attributes = display_.wait(xcb_get_window_attributes_reply, asked.attributes);
        const auto hints = display_.wait(xcb_get_property_reply, asked.hints);
        const auto protocols = display_.wait(xcb_get_property_reply, asked.protocols);
        const auto type = display_.wait(xcb_get_property_reply, asked.type);
        if (found != 0 || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->override_redirect) {
            continue;
        }
        // ICCCM WM_HINTS: flags, then input; InputHint is bit 0.
        const std::vector<std::uint32_t> hint = values32(hints.get(), XCB_ATOM_WM_HINTS);
        const bool refusesInput = hint.size() >= 2 && (hint[0] & 1) != 0 && hint[1] == 0;
        const std::vector<std::uint32_t> offered = values32(protocols.get(), XCB_ATOM_ATOM);
        const bool takesFocus =
            std::find(offered.begin(), offered.end(), atoms.wmTakeFocus) != offered.end();
        const std::vector<std::uint32_t> types = values32(type.get(), XCB_ATOM_ATOM);
        const bool panel = std::any_of(types.begin(), types.end(), [&](std::uint32_t t) {
            return t == atoms.netWmWindowTypeDock || t == atoms.netWmWindowTypeDesktop;
        });
        if (refusesInput && !takesFocus && !panel) {
            found = asked.window;
        }
    }
    // The active window's attributes are the ones asked ahead of its reading.
    const xcb_get_window_attributes_reply_t* attributes = aheadAttributes();
    if (found == 0 && attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        found = active;
    }
    return found;
}

}  // namespace tarnwick::platform::x11
