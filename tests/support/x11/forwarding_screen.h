#pragma once

// Screens for tests that step in between two calls of a reading (to destroy, iconify or move a
// window at that moment) or watch what is called.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/forwarding_screen.h"
#include "platform/screen.h"

namespace tarnwick::testing::x11 {

using platform::ForwardingScreen;

// Steps in after one named call of the reading.
class SteppingScreen : public ForwardingScreen {
  public:
    using ForwardingScreen::ForwardingScreen;

    std::string after;
    std::function<void()> step;
    std::optional<platform::HWND> foreground;  // stands in for the foreground window when set

    platform::HWND GetForegroundWindow() override {
        const platform::HWND window =
            foreground ? *foreground : ForwardingScreen::GetForegroundWindow();
        stepAfter("GetForegroundWindow");
        return window;
    }
    bool GetClientRect(platform::HWND w, platform::RECT& r) override {
        const bool result = ForwardingScreen::GetClientRect(w, r);
        stepAfter("GetClientRect");
        return result;
    }
    bool ClientToScreen(platform::HWND w, platform::POINT& p) override {
        const bool result = ForwardingScreen::ClientToScreen(w, p);
        stepAfter("ClientToScreen");
        return result;
    }
    platform::HDC GetDC(platform::HWND w) override {
        const platform::HDC result = ForwardingScreen::GetDC(w);
        stepAfter("GetDC");
        return result;
    }

  private:
    void stepAfter(const char* call) {
        if (after == call && step) {
            std::exchange(step, nullptr)();
        }
    }
};

}  // namespace tarnwick::testing::x11
