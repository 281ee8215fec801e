// The Windows program: the Win32 screen under the native Win32 front end.

#include "platform/win32/windows_api.h"
// After the Windows headers.
#include <commctrl.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "app/command_line.h"
#include "platform/messages.h"
#include "platform/win32/console.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_screen.h"
#include "ui/win32/form_window.h"

namespace {

int fail(const char* what) {
    // Translators: %1 is why.
    const std::wstring text = tarnwick::platform::win32::wideFromUtf8(tarnwick::platform::fill(
        tarnwick::platform::translate("Tarnwick cannot start: %1"), {what}));
    ::MessageBoxW(nullptr, text.c_str(), L"Tarnwick", MB_ICONERROR | MB_OK);
    return EXIT_FAILURE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    const tarnwick::platform::win32::OleSession ole;
    // A command reads once and exits, writing to the parent's console; the window never shows.
    const tarnwick::cli::Parsed parsed =
        tarnwick::cli::parse(tarnwick::platform::win32::commandLineArguments());
    if (const std::optional<int> status = tarnwick::app::runCommandLine(parsed)) {
        return *status;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    try {
        tarnwick::platform::win32::Win32Screen screen;
        tarnwick::ui::win32::FormWindow window(screen);
        ::ShowWindow(window.window(), show);
        if (parsed.command->windowOptions.cross) {
            window.cross().open();
        }
        MSG message;
        BOOL got;
        while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (!window.translate(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        return got < 0 ? EXIT_FAILURE : static_cast<int>(message.wParam);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
