// The window's whole tick against the reading inside it, on an Xvfb of the benchmark's own with
// openbox: the real Qt window in preset mode reads a fixture window in the foreground, and each
// tick is measured from the timer's signal until its repaint has gone to the server. Both run in
// the same process on the same display, so the ratio of their CPU times is what compares between
// machines. Round trips are counted from outside, by a display that relays every connection
// (the window's own and the toolkit's); threads are counted in /proc. The peer is an xterm on the
// same display showing the same two lines once per iteration, its CPU time read from /proc. A
// watch of the command line
// (`--check` one rule, `--match` a book of 200 rules at 50 points) looks at the same fixture
// window, and each look's CPU time is set against the tick's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "client_size.h"
#include "platform/x11/x11_screen.h"
#include "reading/module_main.h"
#include "reading/scan_geometry.h"
#include "rule_book_looks.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/x_server.h"
#include "ui/qt/form_window.h"

namespace {

using tarnwick::platform::x11::X11Screen;
using tarnwick::ui::ElementId;
namespace fixtures = tarnwick::testing::x11;

using tarnwick::bench::Size;

const Size Sizes[] = {{640, 480}, {3840, 2160}};

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// This process's threads, and how often those other than the main one have been switched in.
struct Threads {
    std::size_t count = 0;
    std::uint64_t othersSwitches = 0;
};

// The relay that counts round trips is the benchmark's, not the window's: left out.
Threads threads(pid_t relay) {
    Threads result;
    const std::string self = std::to_string(getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string id = task.path().filename();
        if (id == std::to_string(relay)) {
            continue;
        }
        ++result.count;
        if (id == self) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                result.othersSwitches += std::stoull(line.substr(line.find(':') + 1));
            }
        }
    }
    return result;
}

struct Row {
    double readingCpu = 0;
    double tickCpu = 0;
    double readingRoundTrips = 0;
    double tickRoundTrips = 0;
    double tickOwnRoundTrips = 0;
    double threadWakeups = 0;
    std::size_t threadsAfterStart = 0;
    std::size_t threadsAfterFilling = 0;
    std::size_t threadsAfterTicks = 0;
    std::string lines;  // what the reading gives, as the log writes it
    double xtermCpu = 0;
    double checkLookCpu = 0;  // a watch of --check with one rule
    double bookLookCpu = 0;   // a watch of --match with the book of 200 rules
};

// An xterm that shows what is written to it, on a pseudo-terminal of the benchmark's own: xterm
// reads the slave side (-S), so the bytes written to the master arrive there unchanged, and its
// answers come back on the master. Asking for the cursor's position after each write tells when
// xterm has taken in everything before it; it draws once it finds no more input, and is done when
// it sleeps waiting for more. Waiting for that keeps each write drawn on its own, as ticks 2 s
// apart are, rather than scrolled together with the next.
class Xterm {
  public:
    explicit Xterm(const std::string& display) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const std::string slaveName = ptsname(master_);
        const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) {
            throw std::runtime_error("the pseudo-terminal's slave does not open");
        }
        termios modes{};
        tcgetattr(slave, &modes);
        cfmakeraw(&modes);
        tcsetattr(slave, TCSANOW, &modes);
        const std::string displayVariable = "DISPLAY=" + display;
        const std::string channel = "-S" + slaveName + "/" + std::to_string(slave);
        std::vector<std::string> arguments{"xterm", "-geometry", "80x24+0+0", channel};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp{const_cast<char*>(displayVariable.c_str()), nullptr};
        const int failed = posix_spawnp(&pid_, "xterm", nullptr, nullptr, argv.data(), envp.data());
        close(slave);
        if (failed != 0) {
            throw std::runtime_error("xterm does not start");
        }
        // Its first words are its window's id, once it has one.
        readUntil('\n');
    }
    Xterm(const Xterm&) = delete;
    Xterm& operator=(const Xterm&) = delete;
    ~Xterm() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(master_);
    }

    // Shows `text` and returns once xterm has read and handled all of it.
    void show(const std::string& text) {
        const std::string burst = text + "\x1b[6n";
        for (std::size_t at = 0; at < burst.size();) {
            const ssize_t written = write(master_, burst.data() + at, burst.size() - at);
            if (written <= 0) {
                throw std::runtime_error("xterm does not take its input");
            }
            at += static_cast<std::size_t>(written);
        }
        // The cursor's position, ESC [ row ; column R.
        readUntil('R');
        while (!waiting()) {
            sched_yield();
        }
    }

    // Its CPU time so far, user and system, from /proc.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command's name, which may hold blanks: state is the third field,
        // utime the 14th and stime the 15th.
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string field;
        unsigned long long user = 0;
        unsigned long long system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) {
                user = std::stoull(field);
            } else if (i == 15) {
                system = std::stoull(field);
            }
        }
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

  private:
    // Asleep in select(), as it is between two inputs.
    bool waiting() const {
        std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        syscall >> number;
        if (number != SYS_pselect6 && number != SYS_select) {
            return false;
        }
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return all.substr(all.rfind(')') + 2, 1) == "S";
    }

    void readUntil(char last) {
        for (char c = 0; c != last;) {
            if (read(master_, &c, 1) != 1) {
                throw std::runtime_error("xterm went away");
            }
        }
    }

    int master_ = -1;
    pid_t pid_ = 0;
};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::RoundTripProxy> proxy;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    std::unique_ptr<X11Screen> windowScreen;
    std::unique_ptr<X11Screen> readingScreen;
    std::unique_ptr<tarnwick::ui::qt::FormWindow> window;
    std::unique_ptr<Xterm> xterm;
    std::vector<std::pair<std::string, Row>> rows;
    std::size_t threadsAfterStart = 0;
};

Bench& bench() {
    static Bench instance;
    return instance;
}

// The CPU time of every thread of the process but the relay's.
double ownCpuSeconds() {
    return cpuSeconds() - bench().proxy->count().relaySeconds;
}

Row& rowFor(const Size& size) {
    Bench& b = bench();
    const auto found = std::find_if(b.rows.begin(), b.rows.end(),
                                    [&](const auto& entry) { return entry.first == size.name(); });
    if (found != b.rows.end()) {
        return found->second;
    }
    return b.rows.emplace_back(size.name(), Row{}).second;
}

// Until nothing more is waiting: the tick's repaint and its flush to the server.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

void tick() {
    QMetaObject::invokeMethod(const_cast<QTimer*>(&bench().window->timer()), "timeout");
    settle();
}

void reading(benchmark::State& state, Size size) {
    Bench& b = bench();
    std::int32_t width = 0;
    std::int32_t height = 0;
    b.proxy->reset();
    std::uint64_t iterations = 0;
    double cpu = 0;
    std::u16string last;
    for (auto _ : state) {
        const double start = ownCpuSeconds();
        std::u16string lines =
            tarnwick::ModuleMain::TakeReading(*b.readingScreen, -1, 50, 100, width, height);
        benchmark::DoNotOptimize(lines);
        last = std::move(lines);
        const double spent = ownCpuSeconds() - start;
        state.SetIterationTime(spent);
        cpu += spent;
        ++iterations;
    }
    if (width != size.width || height != size.height) {
        state.SkipWithError("the reading did not see the whole window");
    }
    Row& row = rowFor(size);
    // Rule lines are ASCII.
    row.lines.assign(last.begin(), last.end());
    row.readingCpu = cpu / static_cast<double>(std::max<std::uint64_t>(iterations, 1));
    row.readingRoundTrips = static_cast<double>(b.proxy->count().roundTrips) /
                            static_cast<double>(std::max<std::uint64_t>(iterations, 1));
    state.counters["roundtrips"] = row.readingRoundTrips;
}

void windowTick(benchmark::State& state, Size size) {
    Bench& b = bench();
    // The log holds its full 1024 characters, as it does after a few ticks.
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    const Threads before = threads(b.proxy->threadId());
    const auto ownBefore = b.windowScreen->traffic().roundTrips;
    b.proxy->reset();
    std::uint64_t iterations = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = ownCpuSeconds();
        tick();
        const double spent = ownCpuSeconds() - start;
        state.SetIterationTime(spent);
        cpu += spent;
        ++iterations;
    }
    const double n = static_cast<double>(std::max<std::uint64_t>(iterations, 1));
    const Threads after = threads(b.proxy->threadId());
    Row& row = rowFor(size);
    row.tickCpu = cpu / n;
    row.tickRoundTrips = static_cast<double>(b.proxy->count().roundTrips) / n;
    row.tickOwnRoundTrips =
        static_cast<double>(b.windowScreen->traffic().roundTrips - ownBefore) / n;
    row.threadWakeups = static_cast<double>(after.othersSwitches - before.othersSwitches) / n;
    row.threadsAfterStart = b.threadsAfterStart;
    row.threadsAfterFilling = before.count;
    row.threadsAfterTicks = after.count;
    state.counters["vs_reading"] = row.readingCpu > 0 ? row.tickCpu / row.readingCpu : 0;
    state.counters["roundtrips"] = row.tickRoundTrips;
    state.counters["thread_wakeups"] = row.threadWakeups;
}

// The peer: xterm showing the two lines of a tick once per iteration, as the log box takes them,
// with its screen full so that each one scrolls it. Its CPU time over the iterations is set against
// the tick's.
void xtermLines(benchmark::State& state, Size size) {
    Bench& b = bench();
    Row& row = rowFor(size);
    if (row.lines.empty()) {
        state.SkipWithError("no reading to show");
        return;
    }
    for (int i = 0; i < 24; ++i) {
        b.xterm->show(row.lines);
    }
    std::uint64_t iterations = 0;
    const double before = b.xterm->cpuSeconds();
    for (auto _ : state) {
        b.xterm->show(row.lines);
        ++iterations;
    }
    row.xtermCpu = (b.xterm->cpuSeconds() - before) /
                   static_cast<double>(std::max<std::uint64_t>(iterations, 1));
    state.counters["tick_vs_xterm"] = row.xtermCpu > 0 ? row.tickCpu / row.xtermCpu : 0;
}

enum class Watched { Check, Book };

// Looks of a watch at the window in front (the fixture), each look's CPU time as the tick's is
// counted. A watch runs its looks back to back here; between looks it waits without using any.
void watchLooks(benchmark::State& state, Size size, Watched watched) {
    namespace cli = tarnwick::cli;
    constexpr int LooksPerWatch = 20;
    Bench& b = bench();
    // Worked out once: the benchmark library runs this more than once.
    static const std::string book = tarnwick::bench::bookFor(size, fixtures::stripes());
    cli::Environment environment =
        tarnwick::bench::environmentOn(*b.readingScreen, book, LooksPerWatch);
    const std::vector<std::string> arguments =
        watched == Watched::Check
            ? std::vector<std::string>{"--check", tarnwick::bench::firstRule(book), "--watch"}
            : std::vector<std::string>{"--match", "book", "--watch"};
    tarnwick::bench::LastLine console;
    std::uint64_t looks = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double start = ownCpuSeconds();
        cli::runCommandLine(arguments, environment, console);
        const double spent = ownCpuSeconds() - start;
        state.SetIterationTime(spent / LooksPerWatch);
        cpu += spent;
        looks += LooksPerWatch;
    }
    // "now 640 x 480: match" and "now 640 x 480: match: line 2 (Rule 0), ..."
    if (console.last.find(": match") == std::string::npos) {
        state.SkipWithError(("the watch did not see the rules match: " + console.last).c_str());
    }
    const double perLook = cpu / static_cast<double>(std::max<std::uint64_t>(looks, 1));
    Row& row = rowFor(size);
    (watched == Watched::Check ? row.checkLookCpu : row.bookLookCpu) = perLook;
    state.counters["vs_tick"] = row.tickCpu > 0 ? perLook / row.tickCpu : 0;
}

// The fixture of `size` in the foreground, Tarnwick's window beside it.
void showFixture(Size size, xcb_window_t& current) {
    Bench& b = bench();
    if (current != 0) {
        b.display->destroy(current);
    }
    current = b.display->createWindow(fixtures::Geometry{700, 0, size.width, size.height},
                                      fixtures::stripes());
    b.display->focus(current);
    b.display->waitUntilActive(current);
}

}  // namespace

int main(int argc, char** argv) {
    Bench& b = bench();
    // Room for the window beside the largest fixture.
    b.server = std::make_unique<fixtures::XServer>(fixtures::XServer::Options{
        .screen = "4600x2400x24", .windowManager = true, .extraArguments = {}});
    b.proxy = std::make_unique<fixtures::RoundTripProxy>(b.server->display());
    b.display = std::make_unique<fixtures::FixtureDisplay>(b.server->display());
    b.xterm = std::make_unique<Xterm>(b.server->display());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    setenv("DISPLAY", b.proxy->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication application(argc, argv);
    tarnwick::ui::qt::startDrawingThread();
    b.windowScreen = X11Screen::connect(tarnwick::reading::ScanReach);
    b.readingScreen = X11Screen::connect(tarnwick::reading::ScanReach);
    b.window = std::make_unique<tarnwick::ui::qt::FormWindow>(*b.windowScreen);
    b.window->move(0, 0);
    b.window->show();
    // Stopped: the benchmark gives the ticks itself.
    QTest::mouseClick(b.window->element(ElementId::CommandStop), Qt::LeftButton);
    QTest::mouseClick(b.window->element(ElementId::LabelFixed), Qt::LeftButton);
    static_cast<QLineEdit*>(b.window->element(ElementId::TextX))->setText("50");
    static_cast<QLineEdit*>(b.window->element(ElementId::TextY))->setText("100");
    if (!QTest::qWaitForWindowExposed(b.window.get(), 20000)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    settle();
    b.threadsAfterStart = threads(b.proxy->threadId()).count;

    xcb_window_t fixture = 0;
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("reading/" + size.name()).c_str(),
                                     [size, &fixture](benchmark::State& state) {
                                         showFixture(size, fixture);
                                         reading(state, size);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("tick/" + size.name()).c_str(),
                                     [size](benchmark::State& state) { windowTick(state, size); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        // Long enough for xterm's CPU time, counted in clock ticks, to be read to a few percent.
        benchmark::RegisterBenchmark(("xterm/" + size.name()).c_str(),
                                     [size](benchmark::State& state) { xtermLines(state, size); })
            ->MinTime(2)
            ->Unit(benchmark::kMicrosecond);
        // A look reads the same few pixels at every size: the smaller one is enough.
        if (&size != &Sizes[0]) {
            continue;
        }
        for (const auto& [name, watched] : {std::pair("watch_check/", Watched::Check),
                                            std::pair("watch_book_of_200/", Watched::Book)}) {
            benchmark::RegisterBenchmark((name + size.name()).c_str(),
                                         [size, watched = watched](benchmark::State& state) {
                                             watchLooks(state, size, watched);
                                         })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf(
        "\n| client area | reading CPU | tick CPU | tick / reading | reading round trips | "
        "tick round trips (Tarnwick's) | other threads woken per tick | threads after start, "
        "with the log full, after the ticks |\n|---|---|---|---|---|---|---|---|\n");
    for (const auto& [name, row] : b.rows) {
        std::printf(
            "| %s | %.0f us | %.0f us | %.2f | %.1f | %.1f (%.1f) | %.1f | %zu, %zu, %zu |\n",
            name.c_str(), row.readingCpu * 1e6, row.tickCpu * 1e6,
            row.readingCpu > 0 ? row.tickCpu / row.readingCpu : 0, row.readingRoundTrips,
            row.tickRoundTrips, row.tickOwnRoundTrips, row.threadWakeups, row.threadsAfterStart,
            row.threadsAfterFilling, row.threadsAfterTicks);
    }
    std::printf(
        "\n| client area | tick CPU | xterm CPU, the same two lines | tick / xterm | tick / "
        "reading |\n|---|---|---|---|---|\n");
    for (const auto& [name, row] : b.rows) {
        std::printf("| %s | %.0f us | %.0f us | %.2f | %.2f |\n", name.c_str(), row.tickCpu * 1e6,
                    row.xtermCpu * 1e6, row.xtermCpu > 0 ? row.tickCpu / row.xtermCpu : 0,
                    row.readingCpu > 0 ? row.tickCpu / row.readingCpu : 0);
    }
    std::printf(
        "\n| client area | tick CPU | watch --check, one look | / tick | watch --match of 200 "
        "rules at 50 points, one look | / tick |\n|---|---|---|---|---|---|\n");
    for (const auto& [name, row] : b.rows) {
        if (row.bookLookCpu == 0) {
            continue;
        }
        const double tick = row.tickCpu > 0 ? row.tickCpu : 1;
        std::printf("| %s | %.0f us | %.0f us | %.2f | %.0f us | %.2f |\n", name.c_str(),
                    row.tickCpu * 1e6, row.checkLookCpu * 1e6, row.checkLookCpu / tick,
                    row.bookLookCpu * 1e6, row.bookLookCpu / tick);
    }
    b.window.reset();
    b.xterm.reset();
    b.display.reset();
    b.proxy.reset();
    b.server.reset();
    return 0;
}
