#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/standard_descriptors.h"
#include "cli/command_line.h"
#include "platform/messages.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"

namespace tarnwick::app {

namespace {

class StandardStreams : public cli::Console {
  public:
    void out(std::string_view line) override { write(stdout, line); }
    void err(std::string_view line) override { write(stderr, line); }
    bool finish() override {
        errno = 0;
        const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        gone_ = gone_ || (!written && errno == EPIPE);
        return written;
    }
    bool readerGone() const override { return gone_; }

  private:
    void write(std::FILE* stream, std::string_view line) {
        errno = 0;
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
        gone_ = gone_ || (stream == stdout && errno == EPIPE);
    }

    bool gone_ = false;
};

// SIGINT and SIGTERM are held back while the watch runs and taken only while it waits, so one
// that comes during a reading ends the watch at its next wait rather than killing the process
// with the X connection open. The wait also ends when standard output's reader goes away (a pipe
// closed at the other end shows as an error on it), so that a watch over a window that does not
// change ends with its pipeline.
class SignalInterruption : public cli::Interruption {
  public:
    SignalInterruption() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        signals_fd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    SignalInterruption(const SignalInterruption&) = delete;
    SignalInterruption& operator=(const SignalInterruption&) = delete;
    ~SignalInterruption() override {
        if (signals_fd_ >= 0) {
            ::close(signals_fd_);
        }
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
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) {
                return true;
            }
            // Standard output asked for no event: only its error or hang-up is told.
            pollfd watched[] = {{signals_fd_, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
            const int ready = ::poll(
                watched, 2, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
            if (ready < 0 && errno != EINTR) {
                return true;
            }
            if (watched[0].revents & POLLIN) {
                return false;
            }
            if (watched[1].revents & (POLLERR | POLLHUP)) {
                gone_ = true;
                return false;
            }
        }
    }
    bool readerGone() const override { return gone_; }

  private:
    sigset_t signals_;
    sigset_t previous_;
    int signals_fd_ = -1;
    bool gone_ = false;
};

// A book or rule on standard input that was closed when the program started reads from the null
// device in its place; it is said to be closed rather than empty.
bool readText(const std::string& name, std::string& text, std::string& problem) {
    if (name == "-" && guardStandardDescriptors().input) {
        problem = platform::translate("cannot be read: standard input is closed");
        return false;
    }
    return cli::readTextFile(name, text, problem);
}

}  // namespace

std::optional<int> runCommandLine(const cli::Parsed& parsed) {
    // A reader that goes away makes a write fail with EPIPE, which ends the command quietly with
    // its own status, instead of a signal ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    StandardStreams console;
    cli::Environment environment{
        .connect = []() -> std::unique_ptr<platform::Screen> {
            auto screen = platform::x11::X11Screen::connect(reading::ScanReach);
            // A single look tells what covers the scans and what lies off every monitor; asked
            // along, it costs no round trip.
            screen->askWindowsAboveWithReadings(true);
            return screen;
        },
        // A window manager's frame reads as the client inside it, as xwininfo names a window.
        .windowNamed =
            [](platform::Screen& screen, platform::HWND window) {
                return static_cast<platform::x11::X11Screen&>(screen).clientWindow(window);
            },
        .readText = readText,
        .interruptions = []() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<SignalInterruption>();
        },
    };
    return cli::runCommandLine(parsed, environment, console);
}

}  // namespace tarnwick::app
