#pragma once

// What ends an event handler early without being one of the expected endings. A tick or a window
// message that fails ends there (unwinding through the toolkit or through Windows' own frames is
// not safe), but a fault that is not an overflow should not pass unseen: it is written once per
// distinct message, not again at every tick that meets it.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::ui {

// Remembers which messages it has written; writes each new one once through its sink. Used from
// the thread that runs the window's events.
class ErrorNotice {
  public:
    using Sink = std::function<void(std::string_view line)>;

    explicit ErrorNotice(Sink sink) : sink_(std::move(sink)) {}

    // Call inside a catch handler. A std::overflow_error (a point that 32-bit arithmetic cannot
    // hold) is an expected ending and is not written; any other std::exception is written as its
    // what(), anything else as "an unknown error". Outside a handler, writes nothing. Never
    // throws: a sink or memory that fails loses the notice, never the program.
    void noteCurrentException() noexcept;

  private:
    Sink sink_;
    std::set<std::string, std::less<>> written_;
};

// The program's own notice, written on standard error (on Windows, the debugger's output). The
// one call for a catch (...) handler that ends a tick or a window message.
void noticeCurrentException() noexcept;

// Writes one line of notice where the platform's programs write theirs; chosen in CMake.
void writeErrorNotice(std::string_view line) noexcept;

}  // namespace tarnwick::ui
