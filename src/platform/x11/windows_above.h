#pragma once

// Which windows lie above a window on the screen, from the server's own stacking order (never a
// window manager's list): every viewable child of the root above the one that holds the window,
// override-redirect menus and tooltips included, as the rectangles of its bounding shape where
// the server has the SHAPE extension, else of its frame.

#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// Whether the server has the SHAPE extension, once asked.
struct ShapeExtension {
    std::optional<bool> present;
};

// Appends the rectangles, in `window`'s client coordinates; false (nothing appended) when the
// window is gone or is the root. Two round trips for a window a frame holds directly or through
// one more window; one more for every further level.
bool findWindowsAbove(XDisplay& display, ShapeExtension& shape, xcb_window_t window,
                      std::vector<RECT>& above);

}  // namespace tarnwick::platform::x11
