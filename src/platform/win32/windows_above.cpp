// Which windows lie over a window: the walk up the z-order from its top-level window.
#include <cstdint>

#include "platform/win32/win32_screen.h"

namespace tarnwick::platform::win32 {

namespace {

// DWMWA_CLOAKED: a window the desktop window manager keeps off the screen (another virtual
// desktop, a suspended app) while it counts as visible.
constexpr DWORD CloakedAttribute = 14;

using DwmGetWindowAttributeFunction = HRESULT(WINAPI*)(::HWND, DWORD, void*, DWORD);

// Looked up once at run time: the exe runs where dwmapi.dll is missing or knows no cloaking.
DwmGetWindowAttributeFunction dwmGetWindowAttribute() {
    static const DwmGetWindowAttributeFunction function = [] {
        const HMODULE dwm = ::LoadLibraryW(L"dwmapi.dll");
        return dwm == nullptr
                   ? nullptr
                   : reinterpret_cast<DwmGetWindowAttributeFunction>(reinterpret_cast<void (*)()>(
                         ::GetProcAddress(dwm, "DwmGetWindowAttribute")));
    }();
    return function;
}

bool isCloaked(::HWND window) {
    const DwmGetWindowAttributeFunction get = dwmGetWindowAttribute();
    DWORD cloaked = 0;
    return get != nullptr && SUCCEEDED(get(window, CloakedAttribute, &cloaked, sizeof cloaked)) &&
           cloaked != 0;
}

bool isFullyTransparent(::HWND window) {
    if ((::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) {
        return false;
    }
    ::COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
    return ::GetLayeredWindowAttributes(window, &key, &alpha, &flags) != 0 &&
           (flags & LWA_ALPHA) != 0 && alpha == 0;
}

// Far more top-level windows than a desktop holds: a z-order that keeps changing during the walk
// cannot hold it up for ever.
constexpr int MostWindows = 100000;

}  // namespace

bool Win32Screen::GetWindowsAbove(HWND window, std::vector<RECT>& above) {
    const auto native = reinterpret_cast<::HWND>(static_cast<std::uintptr_t>(window.value));
    const ::HWND topLevel = native != nullptr ? ::GetAncestor(native, GA_ROOT) : nullptr;
    ::POINT origin{0, 0};
    if (topLevel == nullptr || ::ClientToScreen(native, &origin) == 0) {
        return false;
    }
    int walked = 0;
    for (::HWND other = ::GetWindow(topLevel, GW_HWNDPREV);
         other != nullptr && walked < MostWindows;
         other = ::GetWindow(other, GW_HWNDPREV), ++walked) {
        ::RECT box;
        if (!::IsWindowVisible(other) || ::IsIconic(other) || isCloaked(other) ||
            isFullyTransparent(other) || ::GetWindowRect(other, &box) == 0) {
            continue;
        }
        above.push_back(
            {box.left - origin.x, box.top - origin.y, box.right - origin.x, box.bottom - origin.y});
    }
    return true;
}

}  // namespace tarnwick::platform::win32
