// The rule book on an Xvfb of the benchmark's own (no window manager, the window focused): a book
// of 200 rules at 50 distinct points held against one fixture window, as `--match` does it once
// connected, against one X round trip (GetInputFocus) in the same run. At the end it prints the
// table. What a watch's look costs against the window program's tick is in tick_bench, where that
// tick is measured.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"
#include "rule_book_looks.h"
#include "support/x11/fixture_display.h"
#include "support/x11/x_server.h"
#include "wall_clock.h"

namespace {

namespace fixtures = tarnwick::testing::x11;
namespace cli = tarnwick::cli;
using tarnwick::bench::Size;
using tarnwick::bench::timeLoop;
using tarnwick::platform::x11::X11Screen;

const Size Sizes[] = {{640, 480}, {1920, 1080}};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    double roundTripSeconds = 0;
    std::map<std::string, double> bookVsRoundTrip;  // per size
    std::map<std::string, double> bookRoundTrips;
};

Bench& bench() {
    static Bench instance;
    return instance;
}

void roundTrip(benchmark::State& state) {
    bench().roundTripSeconds = tarnwick::bench::timeRoundTrip(state, bench().server->display());
}

// The book against the window given by id, as `tarnwick --match FILE --window ID` holds it once
// connected: parsing the book, one copy, one reading per distinct point and the comparisons.
void bookAgainstWindow(benchmark::State& state, Size size) {
    Bench& b = bench();
    const xcb_window_t window = b.display->createWindow(
        fixtures::Geometry{0, 0, size.width, size.height}, fixtures::stripes());
    b.display->focus(window);
    const std::unique_ptr<X11Screen> screen =
        X11Screen::connect(tarnwick::reading::ScanReach, b.server->display().c_str());
    cli::Environment environment = tarnwick::bench::environmentOn(
        *screen, tarnwick::bench::bookFor(size, fixtures::stripes()), 1);
    tarnwick::bench::LastLine console;
    const std::vector<std::string> arguments = {"--match", "book", "--window",
                                                std::to_string(window)};
    const auto before = screen->traffic();
    int status = 0;
    const double seconds = timeLoop(
        state, [&] { status = cli::runCommandLine(arguments, environment, console).value_or(-1); });
    if (status != cli::Success) {
        state.SkipWithError("the book did not match");
    }
    const double checks = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    b.bookVsRoundTrip[size.name()] = seconds / b.roundTripSeconds;
    b.bookRoundTrips[size.name()] =
        static_cast<double>(screen->traffic().roundTrips - before.roundTrips) / checks;
    state.counters["vs_roundtrip"] = b.bookVsRoundTrip[size.name()];
    state.counters["roundtrips"] = b.bookRoundTrips[size.name()];
    b.display->destroy(window);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n| client area | book / round trip | round trips counted |\n|---|---|---|\n");
    for (const Size& size : Sizes) {
        std::printf("| %s | %.1f | %.1f |\n", size.name().c_str(), b.bookVsRoundTrip[size.name()],
                    b.bookRoundTrips[size.name()]);
    }
    return 0;
}
