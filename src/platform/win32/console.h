#pragma once

// The program's standard streams on Windows. A program built for the window subsystem has no
// console of its own: each stream goes where the parent pointed it (a file, a pipe, its console),
// else to the parent's console, attached on first use, else nowhere at all.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windows_api.h"
// After the Windows headers.
#include "platform/win32/win32_objects.h"

namespace tarnwick::platform::win32 {

class ParentConsole {
  public:
    enum Stream { Output, Error };

    ParentConsole() = default;
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;

    // Writes `line` (UTF-8) and CR LF: as UTF-16 to a console, as it is to anything else. False
    // when the line was not written whole, or the stream goes nowhere.
    bool writeLine(Stream stream, std::string_view line);
    // Whether a line for `stream` has been lost.
    bool failed(Stream stream) const { return failed_[stream]; }
    // Whether a write to `stream` failed because the pipe's reader closed it (`more` quitting):
    // the lines were not lost to a fault, nobody wanted them any more.
    bool readerGone(Stream stream) const { return readerGone_[stream]; }

  private:
    ::HANDLE handle(Stream stream);
    bool attach();

    bool resolved_[2] = {};
    ::HANDLE handles_[2] = {};
    bool failed_[2] = {};
    bool readerGone_[2] = {};
    bool attachTried_ = false;
    bool attached_ = false;
    UniqueFile consoleOutput_;
};

// Ctrl+C, Ctrl+Break or the console closing, for a command that runs until one of them: a
// window program has no console of its own, so this attaches to its parent's, where Ctrl+C is
// pressed. One at a time.
class ConsoleStop {
  public:
    ConsoleStop();
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
    ~ConsoleStop();

    // Waits `period`; false as soon as the console says stop.
    bool wait(std::chrono::milliseconds period);

  private:
    UniqueHandle<::HANDLE, ::CloseHandle> event_;
};

// Whether standard output is a pipe whose reading end has closed (`more` quit), asked of the pipe
// without writing to it: a write of no bytes would reach the reader as a read of none, which
// readers take for the end of their input. False where it is no pipe or the system cannot tell.
bool outputReaderGone();

// The arguments of the program's own wide command line, split as the C runtime splits them, as
// UTF-8, without the program's name.
std::vector<std::string> commandLineArguments();

}  // namespace tarnwick::platform::win32
