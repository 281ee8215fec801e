// The walks over the z-order: which windows lie over a window, and which windows are shown.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/text.h"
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

BOOL CALLBACK collectWindow(::HWND window, LPARAM windows) {
    auto& collected = *reinterpret_cast<std::vector<::HWND>*>(windows);
    collected.push_back(window);
    return collected.size() < MostWindows ? TRUE : FALSE;
}

// The file name of the executable that runs the window; empty when the process will not say
// (another user's, or one that ended meanwhile).
std::string programOf(::HWND window) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const UniqueHandle<::HANDLE, ::CloseHandle> process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return {};
    }
    // Room for the longest path the system knows.
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (::QueryFullProcessImageNameW(process.get(), 0, path.data(), &length) == 0) {
        return {};
    }
    path.resize(length);
    return utf8(path.substr(path.find_last_of(L"\\/") + 1));
}

std::string titleOf(::HWND window) {
    std::wstring title(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    return utf8(title);
}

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

bool Win32Screen::listShownWindows(std::vector<ShownWindow>& windows) {
    std::vector<::HWND> all;
    if (::EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all)) == 0 && all.empty()) {
        return false;
    }
    std::vector<ShownWindow> shown;
    for (const ::HWND window : all) {
        ::RECT client;
        ::POINT origin{0, 0};
        // A window that went during the walk has no client area left to tell.
        if (!::IsWindowVisible(window) || ::IsIconic(window) || isCloaked(window) ||
            ::GetClientRect(window, &client) == 0 || ::ClientToScreen(window, &origin) == 0) {
            continue;
        }
        shown.push_back({
            .window = HWND{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))},
            .client = {origin.x + client.left, origin.y + client.top, origin.x + client.right,
                       origin.y + client.bottom},
            .program = programOf(window),
            .title = titleOf(window),
        });
    }
    windows.insert(windows.end(), shown.begin(), shown.end());
    return true;
}

}  // namespace tarnwick::platform::win32
