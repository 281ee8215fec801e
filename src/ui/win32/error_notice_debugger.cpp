// A window program has no standard error; the debugger's output is where Windows programs write
// what should not pass unseen (DebugView and every debugger show it).

#include <windows.h>

#include <string>

#include "ui/error_notice.h"

namespace tarnwick::ui {

void writeErrorNotice(std::string_view line) noexcept {
    try {
        const std::string text = "tarnwick: " + std::string(line) + "\n";
        const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0);
        if (size <= 0) {
            return;
        }
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              size);
        ::OutputDebugStringW(wide.c_str());
    } catch (...) {
        // Out of memory: the notice is lost.
    }
}

}  // namespace tarnwick::ui
