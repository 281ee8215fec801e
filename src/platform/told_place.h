#pragma once

// What GetClientRect and ClientToScreen last answered of a window, kept by a screen so that its
// next copy from that window's client area can tell whether it still shows the window as the
// reading was told (ReadingMoment::changed).

#include <cstdint>
#include <optional>

#include "platform/screen.h"

namespace tarnwick::platform {

class ToldPlace {
  public:
    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // The client origin on the screen (before any overflow check of the point asked for).
    struct Origin {
        std::int64_t x = 0;
        std::int64_t y = 0;
        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // Answers GetClientRect of `window` through `ask` (bool(Size&), false on failure) and keeps
    // its answer; a failure leaves the size unknown, not the one told before. What was told of
    // another window is forgotten.
    template <class Ask>
    bool askSize(HWND window, Ask&& ask) {
        return answer(window, size_, ask);
    }
    // The same for ClientToScreen's origin, through bool(Origin&).
    template <class Ask>
    bool askOrigin(HWND window, Ask&& ask) {
        return answer(window, origin_, ask);
    }

    // What was last told of `window`; nothing when it was not told or failed since.
    std::optional<Size> size(HWND window) const { return window == window_ ? size_ : std::nullopt; }
    std::optional<Origin> origin(HWND window) const {
        return window == window_ ? origin_ : std::nullopt;
    }
    // Whether `window` at this size and origin is not what the reading was told of it; what was
    // not told cannot differ.
    bool differs(HWND window, Size now, Origin at) const {
        const std::optional<Size> toldSize = size(window);
        const std::optional<Origin> toldOrigin = origin(window);
        return (toldSize && *toldSize != now) || (toldOrigin && *toldOrigin != at);
    }

  private:
    template <class Value, class Ask>
    bool answer(HWND window, std::optional<Value>& told, Ask& ask) {
        if (window != window_) {
            window_ = window;
            size_.reset();
            origin_.reset();
        }
        told.reset();
        Value value;
        if (!ask(value)) {
            return false;
        }
        told = value;
        return true;
    }

    HWND window_;
    std::optional<Size> size_;
    std::optional<Origin> origin_;
};

}  // namespace tarnwick::platform
