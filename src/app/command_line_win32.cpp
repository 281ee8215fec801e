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

class ConsoleInterruption : public cli::Interruption {
  public:
    bool wait(std::chrono::milliseconds period) override { return stop_.wait(period); }

  private:
    platform::win32::ConsoleStop stop_;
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
