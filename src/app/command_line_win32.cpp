#include "platform/win32/windows_api.h"
// After the Windows headers.
#include <shellapi.h>

#include <chrono>
#include <memory>

#include "app/command_line.h"
#include "cli/command_line.h"
#include "platform/win32/win32_screen.h"

namespace tarnwick::app {

namespace {

std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          length, nullptr, nullptr);
    return result;
}

std::wstring wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          length);
    return result;
}

bool usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

// The program has no console of its own: a stream goes where the parent pointed it (a file, a
// pipe, its console), else to the parent's console, else nowhere at all.
class ParentConsole : public cli::Console {
  public:
    ParentConsole() = default;
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;
    ~ParentConsole() override {
        if (consoleOutput_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(consoleOutput_);
        }
    }

    void out(std::string_view line) override { write(Output, line); }
    void err(std::string_view line) override { write(Error, line); }
    bool finish() override { return !failed_[Output]; }

  private:
    enum Stream { Output, Error };

    HANDLE handle(Stream stream) {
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
                if (consoleOutput_ == INVALID_HANDLE_VALUE) {
                    consoleOutput_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr);
                }
                handles_[stream] = consoleOutput_;
            }
            if (!usable(handles_[stream])) {
                handles_[stream] = nullptr;
            }
        }
        return handles_[stream];
    }

    bool attach() {
        if (!attachTried_) {
            attachTried_ = true;
            // A watch may have attached already, to hear Ctrl+C.
            attached_ = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0 ||
                        ::GetLastError() == ERROR_ACCESS_DENIED;
        }
        return attached_;
    }

    void write(Stream stream, std::string_view line) {
        const HANDLE target = handle(stream);
        if (target == nullptr) {
            return;
        }
        const std::string text = std::string(line) + "\r\n";
        DWORD mode = 0;
        DWORD written = 0;
        bool ok;
        if (::GetConsoleMode(target, &mode) != 0) {
            // A console shows UTF-16 whatever its code page.
            const std::wstring shown = wide(text);
            ok = ::WriteConsoleW(target, shown.data(), static_cast<DWORD>(shown.size()), &written,
                                 nullptr) != 0 &&
                 written == shown.size();
        } else {
            ok = ::WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written,
                             nullptr) != 0 &&
                 written == text.size();
        }
        failed_[stream] = failed_[stream] || !ok;
    }

    bool resolved_[2] = {};
    HANDLE handles_[2] = {};
    bool failed_[2] = {};
    bool attachTried_ = false;
    bool attached_ = false;
    HANDLE consoleOutput_ = INVALID_HANDLE_VALUE;
};

// Ctrl+C, Ctrl+Break or the console closing, told by the console on a thread of its own.
HANDLE consoleStop = nullptr;

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        ::SetEvent(consoleStop);
        return TRUE;
    }
    return FALSE;
}

// A watch hears the console of the program that started it: a window program has none of its
// own, so it attaches to its parent's, where Ctrl+C is pressed.
class ConsoleInterruption : public cli::Interruption {
  public:
    ConsoleInterruption() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (::GetConsoleWindow() == nullptr) {
            ::AttachConsole(ATTACH_PARENT_PROCESS);
        }
        consoleStop = event_;
        ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
    ConsoleInterruption(const ConsoleInterruption&) = delete;
    ConsoleInterruption& operator=(const ConsoleInterruption&) = delete;
    ~ConsoleInterruption() override {
        ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
        consoleStop = nullptr;
        if (event_ != nullptr) {
            ::CloseHandle(event_);
        }
    }

    bool wait(std::chrono::milliseconds period) override {
        if (event_ == nullptr) {
            ::Sleep(static_cast<DWORD>(period.count()));
            return true;
        }
        return ::WaitForSingleObject(event_, static_cast<DWORD>(period.count())) != WAIT_OBJECT_0;
    }

  private:
    HANDLE event_;
};

}  // namespace

std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        result.push_back(utf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

std::optional<int> runCommandLine(const cli::Parsed& parsed) {
    ParentConsole console;
    cli::Environment environment{
        .connect = []() -> std::unique_ptr<platform::Screen> {
            return std::make_unique<platform::win32::Win32Screen>();
        },
        .interruptions = []() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<ConsoleInterruption>();
        },
    };
    return cli::runCommandLine(parsed, environment, console);
}

}  // namespace tarnwick::app
