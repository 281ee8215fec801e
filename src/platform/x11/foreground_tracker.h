#pragma once

// Which window the operator clicked or activated last, learnt from events as they come: XInput 2
// raw button presses on the root (seen whoever holds a grab, and grabbing nothing) and changes of
// the root's _NET_ACTIVE_WINDOW. Whichever came last decides, while that window stays viewable.
// Tarnwick's own cross window never decides: a click on it changes nothing, and where a window
// manager activates it anyway, the activation is asked back for the window decided.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/own_windows.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

class ForegroundTracker {
  public:
    explicit ForegroundTracker(XDisplay& display) : display_(display), cross_(display) {}

    // Selects the events on the screen's connection. False when the server has no XInput 2.1 or
    // later, or refuses the selection; nothing is decided then.
    bool listen();
    bool listening() const { return inputOpcode_ != 0; }

    // Takes any event of the connection; those that are not the tracker's are ignored.
    void handle(const xcb_generic_event_t& event);

    // The client window clicked or activated last; 0 for a click on the bare desktop; nothing
    // when neither has happened yet or that window has since been unmapped or destroyed.
    std::optional<xcb_window_t> decided() const { return decided_; }

  private:
    void clicked();
    void activated();
    struct Taker {
        xcb_window_t topLevel = 0;
        xcb_window_t client = 0;  // 0: the bare desktop
    };
    // The child of the root that takes a click at (x, y), and its client, given the one the
    // server picked: input-only windows, menus and tooltips pass the click to what lies below.
    Taker takerOfClick(xcb_window_t picked, std::int32_t x, std::int32_t y);
    bool inputShapeHolds(xcb_window_t window, std::int64_t x, std::int64_t y);
    // Decides for `client`, watched together with its top-level window, while both are viewable.
    void decide(xcb_window_t client, xcb_window_t topLevel);
    void forget();
    void watch(std::vector<xcb_window_t> windows);
    xcb_window_t readActive();

    XDisplay& display_;
    CrossWindows cross_;
    std::uint8_t inputOpcode_ = 0;
    bool shape_ = false;
    std::optional<xcb_window_t> decided_;
    // The value of _NET_ACTIVE_WINDOW when the deciding click came; none when an activation
    // decided. A window manager may write the same value again after a click on a window that
    // takes no focus; only another window is an activation then.
    std::optional<xcb_window_t> activeAtClick_;
    xcb_window_t active_ = XCB_NONE;
    std::vector<xcb_window_t> watched_;
};

}  // namespace tarnwick::platform::x11
