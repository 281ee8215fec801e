// The window's whole tick against the reading inside it, on an Xvfb of the benchmark's own with
// openbox: the real Qt window in preset mode reads a fixture window in the foreground, and each
// tick is measured from the timer's signal until its repaint has gone to the server. Both run in
// the same process on the same display, so the ratio of their CPU times is what compares between
// machines. Round trips are counted from outside, by a display that relays every connection
// (the window's own and the toolkit's); threads are counted in /proc. A watch of the command line
// (`--check` one rule, `--match` a book of 200 rules at 50 points) looks at the same fixture
// window, and each look's CPU time is set against the tick's.

#include <benchmark/benchmark.h>
#include <time.h>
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
#include <memory>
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
    double checkLookCpu = 0;  // a watch of --check with one rule
    double bookLookCpu = 0;   // a watch of --match with the book of 200 rules
};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::RoundTripProxy> proxy;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    std::unique_ptr<X11Screen> windowScreen;
    std::unique_ptr<X11Screen> readingScreen;
    std::unique_ptr<tarnwick::ui::qt::FormWindow> window;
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
    for (auto _ : state) {
        const double start = ownCpuSeconds();
        std::u16string lines =
            tarnwick::ModuleMain::TakeReading(*b.readingScreen, -1, 50, 100, width, height);
        benchmark::DoNotOptimize(lines);
        const double spent = ownCpuSeconds() - start;
        state.SetIterationTime(spent);
        cpu += spent;
        ++iterations;
    }
    if (width != size.width || height != size.height) {
        state.SkipWithError("the reading did not see the whole window");
    }
    Row& row = rowFor(size);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    setenv("DISPLAY", b.proxy->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication application(argc, argv);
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
    b.display.reset();
    b.proxy.reset();
    b.server.reset();
    return 0;
}
