#pragma once

// A screen that passes every call through unchanged and remembers, of the calls a reading makes,
// which window it read and where that window's client area lay on the screen: what a view of the
// reading needs afterwards without asking the screen again.

#include <optional>

#include "platform/forwarding_screen.h"

namespace tarnwick::platform {

class RememberingScreen final : public ForwardingScreen {
  public:
    using ForwardingScreen::ForwardingScreen;

    HWND GetForegroundWindow() override {
        window_ = ForwardingScreen::GetForegroundWindow();
        origin_.reset();
        return window_;
    }
    bool ClientToScreen(HWND window, POINT& point) override {
        const POINT asked = point;
        const bool done = ForwardingScreen::ClientToScreen(window, point);
        if (done && window == window_ && asked.x == 0 && asked.y == 0) {
            origin_ = point;
        }
        return done;
    }

    // The last foreground window handed out; null before one.
    HWND window() const { return window_; }
    // Its client area's top-left corner on the screen, once asked for and given.
    const std::optional<POINT>& origin() const { return origin_; }

  private:
    HWND window_;
    std::optional<POINT> origin_;
};

}  // namespace tarnwick::platform
