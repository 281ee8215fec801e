#pragma once

// The operator keys of the Win32 front end: every system-wide key of the key table registered
// with RegisterHotKey on the main window and routed to FormTarnwick from WM_HOTKEY, Ctrl+Shift+C
// inside the window, and the tooltip of CommandStop that lists the keys.

#include <optional>
#include <string>

#include "platform/win32/windows_api.h"
// After the Windows headers, so that their constants stand.
#include "platform/win32/win32_objects.h"
#include "ui/form_tarnwick.h"
#include "ui/system_keys.h"

namespace tarnwick::ui::win32 {

class OperatorKeys {
  public:
    // Registers the keys on `window`, without auto-repeat. A key that another program holds, or
    // that Windows refuses otherwise, is left out, and the tooltip of `commandStop` marks it.
    // Both windows must outlive this.
    OperatorKeys(::HWND window, ::HWND commandStop);
    OperatorKeys(const OperatorKeys&) = delete;
    OperatorKeys& operator=(const OperatorKeys&) = delete;
    // Unregisters the keys and removes the tooltip.
    ~OperatorKeys();

    const KeyStatuses& statuses() const { return statuses_; }
    ::HWND tooltip() const { return tooltip_.get(); }

    // The key of a WM_HOTKEY's identifier, when it is one of these.
    std::optional<SystemKeyId> keyOf(WPARAM hotKey) const;

    // For the message loop: a press of Ctrl+Shift+C in `window` or one of its controls.
    static bool isInWindowCopy(const MSG& message, ::HWND window);

  private:
    ::HWND window_;
    KeyStatuses statuses_{};
    platform::win32::UniqueWindow tooltip_;
};

}  // namespace tarnwick::ui::win32
