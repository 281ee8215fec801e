// A separate Windows program that looks at tarnwick.exe from outside, as another program on the
// same desktop sees it, for the tests that drive tarnwick.exe with xdotool:
//   win32_probe button      the text of CommandStop
//   win32_probe tooltip     the text of the tooltip that tarnwick.exe showed last
//   win32_probe clipboard   the text on the clipboard
//   win32_probe hold F10    holds Ctrl+Shift+F10 as a hot key of its own until it is ended, and
//                           says "held" (or "refused" and the error, when it cannot have it)
// Texts go to standard output as UTF-8 on one line, with CR and LF written \r and \n. Exits 1
// when there is nothing to show (no such window, nothing on the clipboard), 2 on bad usage.

#include "platform/win32/windows_api.h"

#include <string>

#include "support/eventually.h"
#include "support/win32/message_loop.h"

namespace {

void write(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

void writeText(const std::wstring& text) {
    std::wstring escaped;
    for (const wchar_t c : text) {
        if (c == L'\r') {
            escaped += L"\\r";
        } else if (c == L'\n') {
            escaped += L"\\n";
        } else {
            escaped += c;
        }
    }
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), utf8.data(),
                          size, nullptr, nullptr);
    write(utf8 + "\n");
}

::HWND tarnwickWindow() {
    return ::FindWindowW(L"FormTarnwick", nullptr);
}

// CommandStop: the push button whose top-left corner the layout puts at (552, 536) at 96 dpi.
::HWND commandStop(::HWND window) {
    for (::HWND child = window ? ::GetWindow(window, GW_CHILD) : nullptr; child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        ::RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<::POINT*>(&rect), 2);
        if (::lstrcmpiW(name, L"Button") == 0 && rect.left == 552 && rect.top == 536) {
            return child;
        }
    }
    return nullptr;
}

// The tooltip control that the window owns.
::HWND tooltipOf(::HWND owner) {
    for (::HWND window = ::FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr);
         window != nullptr;
         window = ::FindWindowExW(nullptr, window, L"tooltips_class32", nullptr)) {
        if (::GetWindow(window, GW_OWNER) == owner) {
            return window;
        }
    }
    return nullptr;
}

int show(::HWND window) {
    if (window == nullptr) {
        return 1;
    }
    writeText(tarnwick::testing::windowText(window));
    return 0;
}

int showClipboard() {
    if (::OpenClipboard(nullptr) == 0) {
        return 1;
    }
    int status = 1;
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data)); text != nullptr) {
            writeText(text);
            ::GlobalUnlock(data);
            status = 0;
        }
    }
    ::CloseClipboard();
    return status;
}

int hold(const std::string& key) {
    if (key.size() < 2 || key[0] != 'F') {
        return 2;
    }
    const UINT virtualKey = VK_F1 + static_cast<UINT>(std::stoi(key.substr(1)) - 1);
    // A program that is ending may still hold the key for a moment.
    if (!tarnwick::testing::eventually([&] {
            return ::RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT,
                                    virtualKey) != 0;
        })) {
        write("refused " + std::to_string(::GetLastError()) + "\n");
        return 1;
    }
    write("held\n");
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc >= 2 ? argv[1] : "";
    if (what == "button" && argc == 2) {
        return show(commandStop(tarnwickWindow()));
    }
    if (what == "tooltip" && argc == 2) {
        return show(tooltipOf(tarnwickWindow()));
    }
    if (what == "clipboard" && argc == 2) {
        return showClipboard();
    }
    if (what == "hold" && argc == 3) {
        return hold(argv[2]);
    }
    return 2;
}
