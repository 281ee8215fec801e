#pragma once

// The message loop for tests that drive real windows: it handles what has arrived, then waits for
// more until a condition holds or the time is up.

#include "platform/win32/windows_api.h"

#include <chrono>
#include <functional>

namespace tarnwick::testing {

// `translate` sees each message first, as a window's own translate step does in the program's
// loop; when it returns true the message is used up.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      const std::function<bool(const MSG&)>& translate = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!translate || !translate(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace tarnwick::testing
