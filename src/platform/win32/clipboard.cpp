#include "platform/win32/clipboard.h"

#include <cstring>

// After the Windows headers.
#include "platform/win32/win32_objects.h"

namespace tarnwick::platform::win32 {

void setClipboardText(::HWND owner, const std::u16string& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) {
        return;
    }
    void* const locked = ::GlobalLock(memory.get());
    if (locked == nullptr) {
        return;
    }
    std::memcpy(locked, text.c_str(), bytes);
    ::GlobalUnlock(memory.get());
    if (::OpenClipboard(owner) != 0) {
        ::EmptyClipboard();
        // Once it is set, the clipboard owns the memory.
        if (::SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) {
            memory.release();
        }
        ::CloseClipboard();
    }
}

}  // namespace tarnwick::platform::win32
