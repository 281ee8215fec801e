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

// A left click in the middle of a window, through the input queue as a user's click comes.
inline void clickOn(::HWND window) {
    ::RECT rect;
    ::GetWindowRect(window, &rect);
    ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace tarnwick::testing
