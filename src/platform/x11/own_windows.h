#pragma once

// What the screen's connection needs to know of Tarnwick's own cross window: it is never the
// window read, and an activation of it is handed back.

#include <xcb/xcb.h>

#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

class CrossWindows {
  public:
    explicit CrossWindows(XDisplay& display) : display_(display) {}

    // Whether `client` carries the cross window's role; false when it is gone. One round trip.
    bool holds(xcb_window_t client);

  private:
    XDisplay& display_;
};

// Asks the window manager to make `window` the active window again, as a pager asks, so that no
// focus-stealing rule refuses it; `current` is the window active now. Sent, never waited for.
void askActivation(XDisplay& display, xcb_window_t window, xcb_window_t current);

}  // namespace tarnwick::platform::x11
