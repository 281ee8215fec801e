#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/command_line.h"
#include "cli/command_line.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"

namespace tarnwick::app {

namespace {

class StandardStreams : public cli::Console {
  public:
    void out(std::string_view line) override { write(stdout, line); }
    void err(std::string_view line) override { write(stderr, line); }
    bool finish() override { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

  private:
    static void write(std::FILE* stream, std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
    }
};

// SIGINT and SIGTERM are held back while the watch runs and taken only while it waits, so one
// that comes during a reading ends the watch at its next wait rather than killing the process
// with the X connection open.
class SignalInterruption : public cli::Interruption {
  public:
    SignalInterruption() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    }
    SignalInterruption(const SignalInterruption&) = delete;
    SignalInterruption& operator=(const SignalInterruption&) = delete;
    ~SignalInterruption() override {
        // Taken already: a second Ctrl+C must not kill the process on its way out.
        const timespec now{};
        while (sigtimedwait(&signals_, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    bool wait(std::chrono::milliseconds period) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + period;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now());
            if (left.count() <= 0) {
                return true;
            }
            const timespec timeout{static_cast<std::time_t>(left.count() / 1000000000),
                                   static_cast<long>(left.count() % 1000000000)};
            if (sigtimedwait(&signals_, nullptr, &timeout) > 0) {
                return false;
            }
            if (errno == EAGAIN) {
                return true;
            }
        }
    }

  private:
    sigset_t signals_;
    sigset_t previous_;
};

}  // namespace

std::optional<int> runCommandLine(const cli::Parsed& parsed) {
    StandardStreams console;
    cli::Environment environment{
        .connect = []() -> std::unique_ptr<platform::Screen> {
            auto screen = platform::x11::X11Screen::connect(reading::ScanReach);
            // A single look tells what covers the scans; asked along, it costs no round trip.
            screen->askWindowsAboveWithReadings(true);
            return screen;
        },
        // A window manager's frame reads as the client inside it, as xwininfo names a window.
        .windowNamed =
            [](platform::Screen& screen, platform::HWND window) {
                return static_cast<platform::x11::X11Screen&>(screen).clientWindow(window);
            },
        .interruptions = []() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<SignalInterruption>();
        },
    };
    return cli::runCommandLine(parsed, environment, console);
}

}  // namespace tarnwick::app
