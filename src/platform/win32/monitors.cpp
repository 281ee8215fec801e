#include "platform/win32/win32_screen.h"

namespace tarnwick::platform::win32 {

namespace {

BOOL CALLBACK addMonitor(::HMONITOR, ::HDC, ::LPRECT area, ::LPARAM found) {
    reinterpret_cast<std::vector<RECT>*>(found)->push_back(
        {area->left, area->top, area->right, area->bottom});
    return TRUE;
}

}  // namespace

bool Win32Screen::GetMonitorRects(std::vector<RECT>& monitors) {
    std::vector<RECT> found;
    if (::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<::LPARAM>(&found)) ==
            0 ||
        found.empty()) {
        return false;
    }
    monitors.insert(monitors.end(), found.begin(), found.end());
    return true;
}

}  // namespace tarnwick::platform::win32
