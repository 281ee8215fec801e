#include <algorithm>
#include <chrono>
#include <memory>

#include "app/command_line.h"
#include "cli/command_line.h"
#include "platform/messages.h"
#include "platform/win32/console.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_screen.h"

namespace tarnwick::app {

namespace {

class ConsoleLines : public cli::Console {
  public:
    void out(std::string_view line) override {
        console_.writeLine(platform::win32::ParentConsole::Output, line);
    }
    void err(std::string_view line) override {
        console_.writeLine(platform::win32::ParentConsole::Error, line);
    }
    bool finish() override { return !console_.failed(platform::win32::ParentConsole::Output); }
    bool readerGone() const override {
        return console_.readerGone(platform::win32::ParentConsole::Output);
    }

  private:
    platform::win32::ParentConsole console_;
};

// Ctrl+C ends a watch at once; a reader of standard output that went away ends it soon after,
// as on Linux, instead of at the next line written, which a window that does not change never
// brings.
class ConsoleInterruption : public cli::Interruption {
  public:
    bool wait(std::chrono::milliseconds period) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + period;
        for (;;) {
            if (platform::win32::outputReaderGone()) {
                gone_ = true;
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) {
                return true;
            }
            if (!stop_.wait(std::min(left, ReaderLook))) {
                return false;
            }
        }
    }
    bool readerGone() const override { return gone_; }

  private:
    // How often the pipe is asked: a reader gone is noticed within this.
    static constexpr std::chrono::milliseconds ReaderLook{200};

    platform::win32::ConsoleStop stop_;
    bool gone_ = false;
};

}  // namespace

std::optional<int> runCommandLine(const cli::Parsed& parsed) {
    ConsoleLines console;
    cli::Environment environment{
        .connect = []() -> std::unique_ptr<platform::Screen> {
            return std::make_unique<platform::win32::Win32Screen>();
        },
        .interruptions = []() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<ConsoleInterruption>();
        },
        // Notepad saved a book in the system's code page for years: its names are read in it.
        .legacyText = platform::win32::utf8FromAnsi,
        .legacyReading = platform::translate("read in the system's ANSI code page"),
    };
    return cli::runCommandLine(parsed, environment, console);
}

}  // namespace tarnwick::app
