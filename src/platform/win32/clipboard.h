#pragma once

// The clipboard on Windows.

#include <string>

#include "platform/win32/windows_api.h"

namespace tarnwick::platform::win32 {

// Puts `text` on the clipboard as Unicode text, with `owner` as its owner; leaves the clipboard
// as it was when it cannot.
void setClipboardText(::HWND owner, const std::u16string& text);

}  // namespace tarnwick::platform::win32
