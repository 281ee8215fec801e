// tarnwick.com: the same command line as a console program. cmd, PowerShell and batch files wait
// for a console program and give it their console, where a window program would come back at
// once; cmd runs it for "tarnwick" typed without an extension, before tarnwick.exe. With no
// command it starts the window program beside it, with the same arguments, and does not wait.

#include "platform/win32/windows_api.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "platform/messages.h"
#include "platform/win32/console.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_objects.h"

namespace {

std::wstring systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message =
        length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    ::LocalFree(text);
    message.erase(message.find_last_not_of(L"\r\n .") + 1);
    return message;
}

// Everything after the program's name, as typed: the window program splits it itself, so it
// gets the arguments exactly, quotes and all. The name ends as CommandLineToArgvW ends it.
std::wstring argumentsAsTyped() {
    const std::wstring line = ::GetCommandLineW();
    std::size_t end = 0;
    if (!line.empty() && line[0] == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(L" \t");
        end = end == std::wstring::npos ? line.size() : end;
    }
    return line.substr(end);
}

int startWindowProgram() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length;
    while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    path.replace(path.find_last_of(L'.'), std::wstring::npos, L".exe");

    std::wstring line = L"\"" + path + L"\"" + argumentsAsTyped();
    // `start /min tarnwick` shows the window as asked. The window keeps none of this program's
    // standard handles: a pipe it held open would keep `tarnwick | more` waiting for the window.
    STARTUPINFOW own{};
    ::GetStartupInfoW(&own);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = (own.dwFlags & STARTF_USESHOWWINDOW) | STARTF_USESTDHANDLES;
    startup.wShowWindow = own.wShowWindow;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process) == 0) {
        const DWORD error = ::GetLastError();
        tarnwick::platform::win32::ParentConsole console;
        console.writeLine(
            tarnwick::platform::win32::ParentConsole::Error,
            "tarnwick: " +
                tarnwick::platform::fill(
                    // Translators: %1 is the program's path, %2 the system's reason.
                    tarnwick::platform::translate("cannot start the window program %1: %2"),
                    {tarnwick::platform::win32::utf8(path),
                     tarnwick::platform::win32::utf8(systemMessage(error))}));
        return EXIT_FAILURE;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return EXIT_SUCCESS;
}

}  // namespace

int main() {
    const tarnwick::platform::win32::OleSession ole;
    const tarnwick::cli::Parsed parsed =
        tarnwick::cli::parse(tarnwick::platform::win32::commandLineArguments());
    if (const std::optional<int> status = tarnwick::app::runCommandLine(parsed)) {
        return *status;
    }
    return startWindowProgram();
}
