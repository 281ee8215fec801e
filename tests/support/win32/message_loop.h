#pragma once

// The message loop for tests that drive real windows: it handles what has arrived, then waits for
// more until a condition holds or the time is up; and clicks and keys as a user's come.

#include "platform/win32/windows_api.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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

// Presses each of `keys` in turn, with `held` down around them all, through the input queue as a
// user's keys come.
inline void pressKeys(std::initializer_list<WORD> held, std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (const WORD vk : held) {
        add(vk, false);
    }
    for (const WORD vk : keys) {
        add(vk, false);
        add(vk, true);
    }
    for (const WORD vk : held) {
        add(vk, true);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The text of a window, also of another program's; empty when it does not answer in time.
inline std::wstring windowText(::HWND window) {
    wchar_t text[4096] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                          2000, &length);
    return std::wstring(text, length);
}

}  // namespace tarnwick::testing
