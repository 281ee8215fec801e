#include "ui/win32/system_keys.h"

// After the Windows headers.
#include <commctrl.h>

#include "platform/win32/text.h"

namespace tarnwick::ui::win32 {

using platform::win32::toWide;

namespace {

// RegisterHotKey takes identifiers up to 0xBFFF from a program; 0 is left unused.
WPARAM hotKeyId(SystemKeyId key) {
    return static_cast<WPARAM>(key) + 1;
}

// MOD_NOREPEAT goes on every key, so holding one down sends a single WM_HOTKEY.
UINT modifiersOf(const SystemKeySpec& key) {
    return (key.control ? MOD_CONTROL : 0u) | (key.shift ? MOD_SHIFT : 0u) |
           (key.alt ? MOD_ALT : 0u) | MOD_NOREPEAT;
}

}  // namespace

OperatorKeys::OperatorKeys(::HWND window, ::HWND commandStop) : window_(window) {
    for (const SystemKeySpec& key : SystemKeys) {
        // The function key virtual codes are consecutive: functionKey 10 gives VK_F1 + 9, which is
        // VK_F10.
        const UINT virtualKey = VK_F1 + static_cast<UINT>(key.functionKey - 1);
        KeyStatus& status = statuses_[static_cast<std::size_t>(key.id)];
        if (::RegisterHotKey(window, static_cast<int>(hotKeyId(key.id)), modifiersOf(key),
                             virtualKey) != 0) {
            status = KeyStatus::Registered;
        } else {
            status = ::GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? KeyStatus::HeldElsewhere
                                                                         : KeyStatus::Unavailable;
        }
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    tooltip_ = platform::win32::UniqueWindow(::CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
        ::GetModuleHandleW(nullptr), nullptr));
    // Without a tooltip window the keys still work; only the list of them is missing.
    if (tooltip_) {
        std::wstring text = toWide(keysTooltip(statuses_));
        // The size every version of the common controls takes.
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // The tool is named by the button's handle, and subclassing lets the tooltip see the
        // button's mouse messages without any relaying from the message loop.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(commandStop);
        tool.lpszText = text.data();
        ::SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // Lines break only at the line breaks of the text.
        ::SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, 4096);
    }
}

OperatorKeys::~OperatorKeys() {
    for (const SystemKeySpec& key : SystemKeys) {
        if (statuses_[static_cast<std::size_t>(key.id)] == KeyStatus::Registered) {
            ::UnregisterHotKey(window_, static_cast<int>(hotKeyId(key.id)));
        }
    }
}

std::optional<SystemKeyId> OperatorKeys::keyOf(WPARAM hotKey) const {
    for (const SystemKeySpec& key : SystemKeys) {
        if (hotKeyId(key.id) == hotKey &&
            statuses_[static_cast<std::size_t>(key.id)] == KeyStatus::Registered) {
            return key.id;
        }
    }
    return std::nullopt;
}

// A negative GetKeyState means the key is down. Alt must be up, so AltGr, which Windows reports as
// Ctrl+Alt, does not count.
bool OperatorKeys::isInWindowCopy(const MSG& message, ::HWND window) {
    return message.message == WM_KEYDOWN && message.wParam == InWindowCopyLetter &&
           (message.hwnd == window || ::IsChild(window, message.hwnd)) &&
           ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_SHIFT) < 0 &&
           ::GetKeyState(VK_MENU) >= 0;
}

}  // namespace tarnwick::ui::win32
