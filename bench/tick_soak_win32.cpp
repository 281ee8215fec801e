// A day of the window program's ticks in minutes, on Windows or under wine: the Win32 front end
// over the real Win32 screen, reading a fixture window of this process in preset mode. Timer1's
// WM_TIMER is sent 43,200 times (a day at one tick every two seconds), so every tick runs exactly
// as the timer runs it. It reports, after a warm-up, at the middle and at the end: the working
// set, the kernel handles, and the GDI and USER objects by GetGuiResources; where that is a stub
// (wine's returns 0) the GDI objects are counted in wine's own handle table, the one that
// GdiSharedHandleTable points to. A growth of 0 (a ratio end / start of 1) is flat.
//   tick_soak_win32.exe [TICKS]

#include "platform/win32/windows_api.h"

#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/win32_screen.h"
#include "preset_window_win32.h"
#include "support/win32/message_loop.h"
#include "ui/element_table.h"
#include "ui/win32/form_window.h"

namespace {

using tarnwick::ui::ElementId;

// The id the operator window gives Timer1's SetTimer.
constexpr WPARAM Timer1Id = 1;

struct Figures {
    long workingSetKiB = 0;
    long handles = 0;
    long gdiObjects = 0;
    long userObjects = 0;
    long wineGdiObjects = -1;  // -1: not under wine
};

// One entry of wine's GDI handle table (wine's own layout, 24 bytes, not Windows' 16).
struct WineGdiEntry {
    unsigned long long object;
    unsigned long owner;
    unsigned short unique;
    unsigned char type;
    unsigned char flags;
    unsigned long long userPointer;
};
static_assert(sizeof(WineGdiEntry) == 24);
constexpr int WineGdiEntries = 0x10000;

bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Live entries of this process's table: a type other than 0. (GCC takes the fs-relative read of
// NtCurrentTeb for an access to an empty array.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
long wineGdiObjects() {
    // GdiSharedHandleTable lies at 0x94 in a 32-bit PEB.
    const auto* peb =
        reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* table = *reinterpret_cast<const WineGdiEntry* const*>(peb + 0x94);
    if (table == nullptr) {
        return -1;
    }
    long live = 0;
    for (int i = 0; i < WineGdiEntries; ++i) {
        live += table[i].type != 0;
    }
    return live;
}
#pragma GCC diagnostic pop

Figures measure() {
    Figures figures;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory) != 0) {
        figures.workingSetKiB = static_cast<long>(memory.WorkingSetSize / 1024);
    }
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    figures.handles = static_cast<long>(handles);
    figures.gdiObjects = static_cast<long>(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    figures.userObjects =
        static_cast<long>(::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS));
    if (underWine()) {
        figures.wineGdiObjects = wineGdiObjects();
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const long ticksWanted = argc > 1 ? std::atol(argv[1]) : 43200;
    tarnwick::bench::PresetWindow preset;
    tarnwick::platform::win32::Win32Screen& screen = preset.screen;
    tarnwick::ui::win32::FormWindow& form = preset.form;

    long ticks = 0;
    const auto tick = [&](long count) {
        for (long i = 0; i < count; ++i, ++ticks) {
            ::SendMessageW(form.window(), WM_TIMER, Timer1Id, 0);
            if (ticks % 50 == 0) {
                // Paints and whatever else has come, as the message loop would between ticks.
                tarnwick::testing::pumpUntil(
                    [] { return true; }, std::chrono::milliseconds(0),
                    [&](const MSG& message) { return form.translate(message); });
            }
        }
    };
    tick(2000);  // warm-up: fonts, caches, the log at its full 1024 units
    ticks = 0;
    if (underWine()) {
        // The table counts what this process holds: five memory contexts show as five more.
        const long before = wineGdiObjects();
        HDC probes[5];
        for (HDC& probe : probes) {
            probe = ::CreateCompatibleDC(nullptr);
        }
        const long with = wineGdiObjects();
        for (const HDC probe : probes) {
            ::DeleteDC(probe);
        }
        std::printf("wine's table: %ld objects, %ld with five more contexts, %ld again\n", before,
                    with, wineGdiObjects());
    }
    const Figures start = measure();
    tick(ticksWanted / 2);
    const Figures middle = measure();
    tick(ticksWanted - ticksWanted / 2);
    const Figures end = measure();

    const std::u16string log = form.text(ElementId::TextSigns2);
    if (log.find(u"IfVisualForcingSizing:50,100,200,150,") == std::u16string::npos) {
        std::fprintf(stderr, "the ticks did not read the fixture window\n");
        return 1;
    }
    const auto row = [](const char* what, long a, long b, long c) {
        std::printf("%-28s %10ld %10ld %10ld   growth %ld\n", what, a, b, c, c - a);
    };
    std::printf("ticks %ld%s\n%-28s %10s %10s %10s\n", ticks, underWine() ? " (under wine)" : "",
                "", "start", "middle", "end");
    row("working set (KiB)", start.workingSetKiB, middle.workingSetKiB, end.workingSetKiB);
    row("kernel handles", start.handles, middle.handles, end.handles);
    row("GDI objects (GetGuiResources)", start.gdiObjects, middle.gdiObjects, end.gdiObjects);
    row("USER objects (GetGuiResources)", start.userObjects, middle.userObjects, end.userObjects);
    if (start.wineGdiObjects >= 0) {
        row("GDI objects (wine's table)", start.wineGdiObjects, middle.wineGdiObjects,
            end.wineGdiObjects);
    }
    const tarnwick::platform::win32::Win32Screen::LiveObjects live = screen.liveObjects();
    std::printf("left with the screen: %zu contexts, %zu bitmaps, %zu palettes, %zu pictures\n",
                live.contexts, live.bitmaps, live.palettes, live.pictures);
    return 0;
}
