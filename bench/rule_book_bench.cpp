// The rule book and the watch on an Xvfb of the benchmark's own (no window manager, the window
// focused). A book of 200 rules at 50 distinct points held against one fixture window, as
// `--match` does it once connected, against one X round trip (GetInputFocus) in the same run; and
// the CPU time of one look of a watch (`--check` and `--match`) against one tick of the operator
// window reading the same window, both counted in this process's CPU clock. At the end it prints
// the table.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/forwarding_screen.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"
#include "support/recording_widgets.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"
#include "ui/form_tarnwick.h"
#include "wall_clock.h"

namespace {

namespace fixtures = tarnwick::testing::x11;
namespace cli = tarnwick::cli;
using tarnwick::bench::timeLoop;
using tarnwick::platform::x11::X11Screen;

struct Size {
    std::int32_t width;
    std::int32_t height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const Size Sizes[] = {{640, 480}, {1920, 1080}};
constexpr int DistinctPoints = 50;
constexpr int RulesPerPoint = 4;
constexpr int LooksPerWatch = 20;

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    double roundTripSeconds = 0;
    std::map<std::string, double> bookVsRoundTrip;  // per size
    std::map<std::string, double> bookRoundTrips;
    std::map<std::string, double> lookCpuSeconds;  // "tick", "watch --check", "watch --match"
};

Bench& bench() {
    static Bench instance;
    return instance;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Lines go nowhere; the benchmark is about what it takes to find them.
class NoConsole : public cli::Console {
  public:
    void out(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
    void err(std::string_view) override {}
    bool finish() override { return true; }
};

// A watch that looks LooksPerWatch times, without waiting in between.
class Looks : public cli::Interruption {
  public:
    bool wait(std::chrono::milliseconds) override { return ++looks_ < LooksPerWatch; }

  private:
    int looks_ = 1;
};

// 200 rules at 50 distinct points of a window of `size`: at each point the two lines of its
// reading, and the same two with one sign changed, so half of them match.
std::string bookFor(Size size, const fixtures::Pattern& pattern) {
    const fixtures::Geometry client{0, 0, size.width, size.height};
    const fixtures::Pattern shown =
        fixtures::screenShowing(size.width, size.height, {{client, pattern}});
    std::mt19937 random(7);
    std::string book = "# " + std::to_string(DistinctPoints * RulesPerPoint) + " rules\n";
    for (int i = 0; i < DistinctPoints; ++i) {
        const tarnwick::platform::POINT point{static_cast<std::int32_t>(random() % size.width),
                                              static_cast<std::int32_t>(random() % size.height)};
        const std::u16string text =
            fixtures::expectedReading(shown, client, tarnwick::testing::Preset, point).text;
        std::string lines(text.begin(), text.end());
        const std::size_t lineBreak = lines.find("\r\n");
        for (std::string line : {lines.substr(0, lineBreak), lines.substr(lineBreak + 2)}) {
            book += "Rule " + std::to_string(i) + " = " + line + "\n";
            line.back() = line.back() == '0' ? '1' : '0';
            book += "Changed " + std::to_string(i) + " = " + line + "\n";
        }
    }
    return book;
}

cli::Environment environmentOn(X11Screen& screen, const std::string& book) {
    return cli::Environment{
        .connect = [&screen]() -> std::unique_ptr<tarnwick::platform::Screen> {
            return std::make_unique<tarnwick::platform::ForwardingScreen>(screen);
        },
        .readText =
            [book](const std::string&, std::string& text, std::string&) {
                text = book;
                return true;
            },
        .interruptions = []() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<Looks>();
        },
        .timestamp = [] { return std::string("now"); },
    };
}

void roundTrip(benchmark::State& state) {
    bench().roundTripSeconds = tarnwick::bench::timeRoundTrip(state, bench().server->display());
}

// A striped window of `size` in focus, a screen connected to it and the book for it.
struct Scene {
    explicit Scene(Size size)
        : window(bench().display->createWindow(fixtures::Geometry{0, 0, size.width, size.height},
                                               fixtures::stripes())),
          screen((
              bench().display->focus(window),
              X11Screen::connect(tarnwick::reading::ScanReach, bench().server->display().c_str()))),
          book(bookFor(size, fixtures::stripes())),
          environment(environmentOn(*screen, book)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() { bench().display->destroy(window); }

    xcb_window_t window;
    std::unique_ptr<X11Screen> screen;
    std::string book;
    cli::Environment environment;
};

// The book against the window given by id, as `tarnwick --match FILE --window ID` holds it once
// connected: parsing the book, one copy, one reading per distinct point and the comparisons.
void bookAgainstWindow(benchmark::State& state, Size size) {
    Bench& b = bench();
    Scene scene(size);
    cli::Environment& environment = scene.environment;
    NoConsole console;
    const std::vector<std::string> arguments = {"--match", "book", "--window",
                                                std::to_string(scene.window)};
    const auto before = scene.screen->traffic();
    int status = 0;
    const double seconds = timeLoop(
        state, [&] { status = cli::runCommandLine(arguments, environment, console).value_or(-1); });
    if (status != cli::Success) {
        state.SkipWithError("the book did not match");
    }
    const double checks = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    b.bookVsRoundTrip[size.name()] = seconds / b.roundTripSeconds;
    b.bookRoundTrips[size.name()] =
        static_cast<double>(scene.screen->traffic().roundTrips - before.roundTrips) / checks;
    state.counters["vs_roundtrip"] = b.bookVsRoundTrip[size.name()];
    state.counters["roundtrips"] = b.bookRoundTrips[size.name()];
}

// CPU seconds of this process per look of `body`, which takes `looks` looks.
template <class Body>
double cpuPerLook(benchmark::State& state, int looks, Body body) {
    const double start = cpuSeconds();
    for (auto _ : state) {
        body();
    }
    const double iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    return (cpuSeconds() - start) / iterations / looks;
}

enum class Look { Tick, WatchCheck, WatchMatch };

void cpuOfALook(benchmark::State& state, Look look) {
    Bench& b = bench();
    const Size size{640, 480};
    Scene scene(size);
    cli::Environment& environment = scene.environment;
    NoConsole console;
    double seconds = 0;
    const char* name = "tick";
    if (look == Look::Tick) {
        // Preset mode at a point of the window, as the operator window reads every two seconds.
        tarnwick::testing::RecordingWidgets widgets;
        tarnwick::ui::FormTarnwick form(widgets, *scene.screen);
        form.OnChoosePreset();
        widgets.type(tarnwick::ui::ElementId::TextX, u"50");
        widgets.type(tarnwick::ui::ElementId::TextY, u"100");
        seconds = cpuPerLook(state, 1, [&] { form.OnTimerTick(); });
    } else {
        const std::string rule = scene.book.substr(scene.book.find("IfVisual:"));
        const std::vector<std::string> arguments =
            look == Look::WatchCheck
                ? std::vector<std::string>{"--check", rule.substr(0, rule.find('\n')), "--watch"}
                : std::vector<std::string>{"--match", "book", "--watch"};
        name = look == Look::WatchCheck ? "watch --check" : "watch --match (200 rules)";
        seconds = cpuPerLook(state, LooksPerWatch,
                             [&] { cli::runCommandLine(arguments, environment, console); });
    }
    b.lookCpuSeconds[name] = seconds;
    state.counters["cpu_us_per_look"] = seconds * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Bench& b = bench();
    b.server = std::make_unique<fixtures::XServer>(fixtures::XServer::Options{
        .screen = "1920x1080x24", .windowManager = false, .extraArguments = {}});
    b.display = std::make_unique<fixtures::FixtureDisplay>(b.server->display());

    // The round trip first, so that the book is set against it.
    benchmark::RegisterBenchmark("roundtrip/local", roundTrip)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("book_of_200_at_50_points/" + size.name()).c_str(),
                                     bookAgainstWindow, size)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("cpu/tick", cpuOfALook, Look::Tick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cpu/watch_check", cpuOfALook, Look::WatchCheck)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("cpu/watch_match", cpuOfALook, Look::WatchMatch)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n| client area | book / round trip | round trips counted |\n|---|---|---|\n");
    for (const Size& size : Sizes) {
        std::printf("| %s | %.1f | %.1f |\n", size.name().c_str(), b.bookVsRoundTrip[size.name()],
                    b.bookRoundTrips[size.name()]);
    }
    const double tick = b.lookCpuSeconds["tick"];
    std::printf("\n| one look | CPU us | against a tick |\n|---|---|---|\n");
    for (const auto& [name, seconds] : b.lookCpuSeconds) {
        std::printf("| %s | %.1f | %.2f |\n", name.c_str(), seconds * 1e6,
                    tick > 0 ? seconds / tick : 0);
    }
    return 0;
}
