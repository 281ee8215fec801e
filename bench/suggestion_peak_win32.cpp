// The peak memory of a suggestion through the Win32 screen, on Windows or under wine: a window of
// this process, 64 x 64, 3840 x 2160 and 7680 x 4320 (larger than the screen is fine: what lies
// off it reads black), watched as `tarnwick --suggest --for 2` watches it (three copies, here
// taken one after another) and scored. For each it reports the peak working set reached during
// the suggestion beyond the working set just before it, in bytes per client pixel. A plain
// program, as no Google Benchmark is built for the cross target.
//   suggestion_peak_win32.exe

#include "platform/win32/windows_api.h"

#include <psapi.h>

#include <cstdint>
#include <cstdio>

#include "platform/win32/win32_screen.h"
#include "reading/point_suggestion.h"
#include "support/win32/message_loop.h"

namespace {

using namespace std::chrono_literals;

struct Memory {
    double workingSet = 0;
    double peak = 0;
};

Memory memoryNow() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return {static_cast<double>(counters.WorkingSetSize),
            static_cast<double>(counters.PeakWorkingSetSize)};
}

// Stripes of eight colours, one a column, so that the scoring has points that tell.
LRESULT CALLBACK paintStripes(::HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message != WM_PAINT) {
        return ::DefWindowProcW(window, message, w, l);
    }
    PAINTSTRUCT paint{};
    const ::HDC dc = ::BeginPaint(window, &paint);
    for (LONG x = paint.rcPaint.left; x < paint.rcPaint.right; ++x) {
        const ::HBRUSH brush = ::CreateSolidBrush(
            tarnwick::platform::RGB(static_cast<std::uint8_t>(x % 8 * 32),
                                    static_cast<std::uint8_t>(255 - x % 8 * 32), 128));
        const ::RECT column{x, paint.rcPaint.top, x + 1, paint.rcPaint.bottom};
        ::FillRect(dc, &column, brush);
        ::DeleteObject(brush);
    }
    ::EndPaint(window, &paint);
    return 0;
}

bool suggestOnce(tarnwick::platform::Screen& screen, tarnwick::platform::HWND window,
                 std::int32_t width, std::int32_t height) {
    auto watch = tarnwick::ModuleMain::WatchClientArea(screen, window, width, height);
    if (!watch) {
        return false;
    }
    for (int copy = 1; copy < 3; ++copy) {
        if (!tarnwick::ModuleMain::AddCopy(*watch, screen, window, width, height)) {
            return false;
        }
    }
    return !tarnwick::ModuleMain::SuggestPoints(*watch, 1).points.empty();
}

}  // namespace

int main() {
    WNDCLASSW described{};
    described.lpfnWndProc = paintStripes;
    described.hInstance = ::GetModuleHandleW(nullptr);
    described.lpszClassName = L"TarnwickSuggestionPeak";
    ::RegisterClassW(&described);
    tarnwick::platform::win32::Win32Screen screen;
    const struct {
        std::int32_t width;
        std::int32_t height;
    } sizes[] = {{64, 64}, {3840, 2160}, {7680, 4320}};
    std::printf("| client area | before | peak during | beyond, per pixel |\n|---|---|---|---|\n");
    // Smallest first: the peak only grows, so each size's peak is its own.
    for (const auto size : sizes) {
        const ::HWND window = ::CreateWindowExW(
            0, described.lpszClassName, L"Suggestion peak", WS_POPUP | WS_VISIBLE, 0, 0, size.width,
            size.height, nullptr, nullptr, described.hInstance, nullptr);
        ::UpdateWindow(window);
        tarnwick::testing::pumpUntil([] { return false; }, 500ms);
        const tarnwick::platform::HWND handle{
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))};
        const Memory before = memoryNow();
        const bool done = suggestOnce(screen, handle, size.width, size.height);
        const Memory after = memoryNow();
        const double pixels = double(size.width) * size.height;
        std::printf("| %dx%d | %.1f MB | %.1f MB | %.2f bytes%s |\n", size.width, size.height,
                    before.workingSet / 1e6, after.peak / 1e6,
                    (after.peak - before.workingSet) / pixels, done ? "" : " (no point!)");
        ::DestroyWindow(window);
        tarnwick::testing::pumpUntil([] { return false; }, 200ms);
    }
    return 0;
}
