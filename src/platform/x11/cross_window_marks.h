#pragma once

// Tarnwick's cross window on X11: what asks every window manager to leave the focus where it is,
// and the role by which the screen tells that window from the one being read.

#include <xcb/xcb.h>

namespace tarnwick::platform::x11 {

// The WM_WINDOW_ROLE of the cross window.
inline constexpr char CrossWindowRole[] = "tarnwick-cross";

// Call before `window` is mapped, on the connection that made it: sets its role, an input hint of
// False and WM_PROTOCOLS without WM_TAKE_FOCUS, so that no window manager gives it the focus.
// Nothing happens for a window that is gone.
void markCrossWindow(xcb_connection_t* connection, xcb_window_t window);

// Once it is mapped: asks the window manager to keep it above other windows, as a request (some
// managers drop the state a window carried before it was mapped).
void keepAbove(xcb_connection_t* connection, xcb_window_t window);

}  // namespace tarnwick::platform::x11
