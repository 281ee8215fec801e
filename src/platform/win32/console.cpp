#include "platform/win32/console.h"

// After the Windows headers.
#include <shellapi.h>

#include "platform/win32/text.h"

namespace tarnwick::platform::win32 {

namespace {

// Set when the console says stop; the console calls its handlers on a thread of its own.
::HANDLE consoleStop = nullptr;

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        ::SetEvent(consoleStop);
        return TRUE;
    }
    return FALSE;
}

bool usable(::HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

}  // namespace

::HANDLE ParentConsole::handle(Stream stream) {
    if (!resolved_[stream]) {
        resolved_[stream] = true;
        const DWORD which = stream == Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
        handles_[stream] = ::GetStdHandle(which);
        if (!usable(handles_[stream])) {
            handles_[stream] = attach() ? ::GetStdHandle(which) : nullptr;
        }
        if (attached_ && !usable(handles_[stream])) {
            // Attaching gives standard handles on current systems; the console's own output
            // buffer where it does not.
            if (!consoleOutput_) {
                consoleOutput_ = UniqueFile(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                          nullptr, OPEN_EXISTING, 0, nullptr));
            }
            handles_[stream] = consoleOutput_.get();
        }
        if (!usable(handles_[stream])) {
            handles_[stream] = nullptr;
        }
    }
    return handles_[stream];
}

bool ParentConsole::attach() {
    if (!attachTried_) {
        attachTried_ = true;
        // A stop may have attached already, to hear Ctrl+C.
        attached_ =
            ::AttachConsole(ATTACH_PARENT_PROCESS) != 0 || ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    return attached_;
}

bool ParentConsole::writeLine(Stream stream, std::string_view line) {
    const ::HANDLE target = handle(stream);
    if (target == nullptr) {
        return false;
    }
    const std::string text = std::string(line) + "\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    bool ok;
    if (::GetConsoleMode(target, &mode) != 0) {
        // A console shows UTF-16 whatever its code page.
        const std::wstring shown = wideFromUtf8(text);
        ok = ::WriteConsoleW(target, shown.data(), static_cast<DWORD>(shown.size()), &written,
                             nullptr) != 0 &&
             written == shown.size();
    } else {
        ok = ::WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
                 0 &&
             written == text.size();
        if (!ok) {
            const DWORD error = ::GetLastError();
            readerGone_[stream] =
                readerGone_[stream] || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
        }
    }
    failed_[stream] = failed_[stream] || !ok;
    return ok;
}

ConsoleStop::ConsoleStop() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (::GetConsoleWindow() == nullptr) {
        ::AttachConsole(ATTACH_PARENT_PROCESS);
    }
    consoleStop = event_.get();
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

ConsoleStop::~ConsoleStop() {
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    consoleStop = nullptr;
}

bool ConsoleStop::wait(std::chrono::milliseconds period) {
    if (!event_) {
        ::Sleep(static_cast<DWORD>(period.count()));
        return true;
    }
    return ::WaitForSingleObject(event_.get(), static_cast<DWORD>(period.count())) != WAIT_OBJECT_0;
}

namespace {

// What NtQueryInformationFile tells of one end of a pipe (FilePipeLocalInformation); the
// development kit's headers declare it, the ordinary ones do not.
struct PipeLocalInformation {
    ULONG type;
    ULONG configuration;
    ULONG maximumInstances;
    ULONG currentInstances;
    ULONG inboundQuota;
    ULONG readDataAvailable;
    ULONG outboundQuota;
    ULONG writeQuotaAvailable;
    ULONG state;
    ULONG end;
};
constexpr ULONG FilePipeLocalInformation = 24;
// The other end has closed.
constexpr ULONG FILE_PIPE_CLOSING_STATE = 4;

struct IoStatusBlock {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
using QueryInformationFile = LONG(NTAPI*)(HANDLE, IoStatusBlock*, PVOID, ULONG, ULONG);

}  // namespace

bool outputReaderGone() {
    const ::HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        ::GetFileType(output) != FILE_TYPE_PIPE) {
        return false;
    }
    // PeekNamedPipe needs read access, which the writing end of a pipe lacks.
    static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (query == nullptr) {
        return false;
    }
    IoStatusBlock status{};
    PipeLocalInformation pipe{};
    return query(output, &status, &pipe, sizeof pipe, FilePipeLocalInformation) >= 0 &&
           pipe.state == FILE_PIPE_CLOSING_STATE;
}

std::vector<std::string> commandLineArguments() {
    int count = 0;
    const UniqueLocal<LPWSTR*> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i) {
        result.push_back(utf8(arguments.get()[i]));
    }
    return result;
}

}  // namespace tarnwick::platform::win32
