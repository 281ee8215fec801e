#pragma once

// Top-level windows and the clients inside them. A reparenting window manager puts each client
// window in a frame of its own, a child of the root; the client is the window inside that carries
// WM_STATE, which the manager sets on every client it manages. These answer in the real stacking
// order of the root's children, never in a window manager's lists, which some keep wrong.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// Whether a WM_WINDOW_ROLE reply names Tarnwick's cross window.
bool isCrossRole(const xcb_get_property_reply_t* reply);

// The 32-bit values of a property reply (none when the property is missing or of another form).
std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// The client window inside the top-level window `topLevel`: the window itself or, breadth first,
// the first window inside it that carries WM_STATE (then `managed` is set). Without any such
// window (no window manager, or a window of the manager's own) the top-level window itself. 0 when
// it is gone.
xcb_window_t clientInside(XDisplay& display, xcb_window_t topLevel, bool* managed = nullptr);

// clientInside for each of `topLevels`, searched together: one round trip per level of the
// deepest frame, whatever their number.
struct ClientInside {
    xcb_window_t window = 0;  // 0: the top-level window is gone
    bool managed = false;
};
std::vector<ClientInside> clientsInside(XDisplay& display,
                                        const std::vector<xcb_window_t>& topLevels);

// The child of the root that holds `window` (the window itself when it is one); 0 when it is gone.
xcb_window_t topLevelOf(XDisplay& display, xcb_window_t window);

// What a client says of itself in the properties that decide whether it can be in front.
struct ClientTraits {
    // WM_HINTS input = False and no WM_TAKE_FOCUS: the window manager never makes it active, it
    // only raises it when it is clicked.
    bool refusesInput = false;
    // _NET_WM_WINDOW_TYPE_DESKTOP: the bare desktop drawn by a program.
    bool desktop = false;
    // _NET_WM_WINDOW_TYPE_DOCK: a panel or task bar.
    bool dock = false;
    // Tarnwick's own cross window, by its role: never the window read.
    bool cross = false;
};

// Asks for the properties of each window at once (one round trip for all).
std::vector<ClientTraits> clientTraits(XDisplay& display, const std::vector<xcb_window_t>& windows);

// A child of the root as the server stacks it: where it lies, borders included.
struct TopLevel {
    xcb_window_t window = 0;
    bool viewable = false;
    bool inputOnly = false;
    // Menus, tooltips, a window manager's helpers; some managers make their frames so too.
    bool overrideRedirect = false;
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;  // one past the edge
    std::int64_t bottom = 0;
    std::int64_t border = 0;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    bool overlaps(const TopLevel& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// The root's children, bottom first, with their state and geometry (one round trip after the tree).
std::vector<TopLevel> topLevels(XDisplay& display, const std::vector<xcb_window_t>& children);

// The root's children, bottom first; empty when the tree cannot be read.
std::vector<xcb_window_t> rootChildren(XDisplay& display);

}  // namespace tarnwick::platform::x11
