#include "platform/x11/window_tree.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/x11/client_window.h"
#include "platform/x11/cross_window_marks.h"

namespace tarnwick::platform::x11 {

xcb_window_t WindowTree::foreground() {
    forgetAhead();
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    // Everything either rule may need first, asked at once: one round trip whichever decides.
    const auto activeCookie = display_.ask(
        xcb_get_property(c, 0, root, display_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1));
    const auto treeCookie = display_.ask(xcb_query_tree(c, root));
    const auto focusCookie = display_.ask(xcb_get_input_focus(c));
    const auto active = display_.wait(xcb_get_property_reply, activeCookie);
    const auto tree = display_.wait(xcb_query_tree_reply, treeCookie);
    const auto focus = display_.wait(xcb_get_input_focus_reply, focusCookie);

    xcb_window_t found = 0;
    const std::vector<std::uint32_t> activeWindow = values32(active.get(), XCB_ATOM_WINDOW);
    if (!activeWindow.empty()) {
        // The window manager keeps the active window: 0 is its word for none (the bare desktop),
        // and the focus then rests on a helper window of its own.
        if (activeWindow[0] != XCB_NONE && tree) {
            // Most often the active window is the one in front: what the reading asks of it goes
            // in the same round trip as what decides it.
            askAhead(activeWindow[0], true);
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            found =
                clientInFront(activeWindow[0],
                              std::vector<xcb_window_t>(
                                  children, children + xcb_query_tree_children_length(tree.get())));
        }
    } else if (focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
               focus->focus != root) {
        found = clientOf(focus->focus);
    }
    if (found != ahead_.window) {
        prepare(found);
    }
    return found;
}

xcb_window_t WindowTree::parentOfNamed(xcb_window_t window) {
    forgetAhead();
    const auto treeCookie = display_.ask(xcb_query_tree(display_.connection(), window));
    askAhead(window, false);
    const auto tree = display_.wait(xcb_query_tree_reply, treeCookie);
    return tree ? tree->parent : xcb_window_t{0};
}

void WindowTree::prepare(xcb_window_t window) {
    forgetAhead();
    if (window != 0) {
        askAhead(window, true);
    }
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
    return topLevelOf(display_, window);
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

// The client in front, given the active window and the root's children (bottom first): the
// topmost client above the active one and overlapping it that takes no keyboard focus (a window
// manager raises such a window when it is clicked but cannot make it active, so for the operator
// it is the window in front), else the active window while it is viewable. 0 when there is none.
xcb_window_t WindowTree::clientInFront(xcb_window_t active,
                                       const std::vector<xcb_window_t>& children) {
    xcb_connection_t* c = display_.connection();
    // Sent with the top-level windows' questions and the ones asked ahead of the active window's
    // reading, so that all of them cost one round trip; its attributes are among the latter.
    const auto parentCookie = display_.ask(xcb_query_tree(c, active));
    // A window manager may leave Tarnwick's cross window active: it is never the window read.
    const auto roleCookie = display_.ask(xcb_get_property(
        c, 0, active, display_.atoms().wmWindowRole, XCB_ATOM_STRING, 0, sizeof CrossWindowRole));
    const std::vector<TopLevel> levels = topLevels(display_, children);
    const xcb_get_window_attributes_reply_t* activeAttributes = aheadAttributes();
    const auto parent = display_.wait(xcb_query_tree_reply, parentCookie);
    const auto role = display_.wait(xcb_get_property_reply, roleCookie);
    if (activeAttributes == nullptr || !parent ||
        activeAttributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return 0;
    }
    const bool crossActive = isCrossRole(role.get());
    const auto levelOf = [&](xcb_window_t window) {
        return std::find_if(levels.begin(), levels.end(),
                            [&](const TopLevel& level) { return level.window == window; });
    };
    // The frame that holds the active window, walked up to only when it is not its parent.
    auto own = levelOf(active);
    if (own == levels.end()) {
        own = levelOf(parent->parent);
    }
    if (own == levels.end()) {
        own = levelOf(topLevelOf(display_, parent->parent));
    }
    if (own == levels.end()) {
        return crossActive ? 0 : active;
    }
    if (crossActive) {
        return clientBelow(levels, own);
    }
    std::vector<xcb_window_t> clients;
    for (auto above = levels.rbegin(); above->window != own->window; ++above) {
        if (!above->viewable || above->inputOnly || !above->overlaps(*own)) {
            continue;
        }
        bool managed = false;
        const xcb_window_t client = clientInside(display_, above->window, &managed);
        // Override-redirect and not a frame: a menu or a tooltip.
        if (client != 0 && (managed || !above->overrideRedirect)) {
            clients.push_back(client);
        }
    }
    const std::vector<ClientTraits> traits = clientTraits(display_, clients);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (clients[i] != 0 && traits[i].refusesInput && !traits[i].desktop && !traits[i].dock &&
            !traits[i].cross) {
            return clients[i];
        }
    }
    return active;
}

// The client next below `above` in the real stacking order, as the operator sees it: shown, of
// a frame or a top-level window that is no menu nor tooltip, and no desktop, panel or cross
// window. 0 when there is none.
xcb_window_t WindowTree::clientBelow(const std::vector<TopLevel>& levels,
                                     std::vector<TopLevel>::const_iterator above) {
    std::vector<xcb_window_t> below;
    for (auto level = std::make_reverse_iterator(above); level != levels.rend(); ++level) {
        if (level->viewable && !level->inputOnly) {
            below.push_back(level->window);
        }
    }
    // Searched together, then asked about together: a round trip per level of frame and one.
    const std::vector<ClientInside> inside = clientsInside(display_, below);
    std::vector<xcb_window_t> clients;
    for (std::size_t i = 0; i < below.size(); ++i) {
        const auto level = std::find_if(levels.begin(), levels.end(), [&](const TopLevel& one) {
            return one.window == below[i];
        });
        // Override-redirect and not a frame: a menu or a tooltip.
        if (inside[i].window != 0 && (inside[i].managed || !level->overrideRedirect)) {
            clients.push_back(inside[i].window);
        }
    }
    const std::vector<ClientTraits> traits = clientTraits(display_, clients);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!traits[i].desktop && !traits[i].dock && !traits[i].cross) {
            return clients[i];
        }
    }
    return 0;
}

}  // namespace tarnwick::platform::x11
