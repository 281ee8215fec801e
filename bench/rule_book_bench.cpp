// The rule book on an Xvfb of the benchmark's own (no window manager, the window focused): a book
// of 200 rules at 50 distinct points held against one fixture window, as `--match` does it once
// connected, against one X round trip (GetInputFocus) in the same run; and books of 100,000 rules
// and of 16 MiB (every rule at a point of its own) run by the real program, their time per rule
// set against each other and their peak memory against the book's size. At the end it prints the
// tables. What a watch's look costs against the window program's tick is in tick_bench, where that
// tick is measured.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/x11/x11_screen.h"
#include "program.h"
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
    struct Large {
        std::size_t rules = 0;
        std::size_t bytes = 0;
        double secondsPerRule = 0;
        double peakVsBook = 0;
    };
    std::map<std::string, Large> large;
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

// A book of rules at distinct points of a 1920 x 1080 client area, one after another, with
// `rules` of them or as many as `bytes` hold.
std::string largeBook(std::size_t rules, std::size_t bytes) {
    std::string book;
    for (std::size_t i = 0; i < rules; ++i) {
        const std::string line =
            "IfVisual:" + std::to_string(i % 1920) + "," + std::to_string(i / 1920) + ",0\n";
        if (book.size() + line.size() > bytes) {
            break;
        }
        book += line;
    }
    return book;
}

// `tarnwick --match FILE --window ID` with a large book, as a script runs it.
void largeBookByTheProgram(benchmark::State& state, std::string name, std::string book) {
    Bench& b = bench();
    const xcb_window_t window =
        b.display->createWindow(fixtures::Geometry{0, 0, 1920, 1080}, fixtures::stripes());
    b.display->focus(window);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tarnwick-bench-" + name + ".txt");
    std::ofstream(file, std::ios::binary) << book;
    const std::size_t rules = static_cast<std::size_t>(std::count(book.begin(), book.end(), '\n'));
    long peakKiB = 0;
    const double seconds = timeLoop(state, [&] {
        const tarnwick::bench::Ended ended = tarnwick::bench::waitFor(tarnwick::bench::spawn(
            {TARNWICK_PROGRAM, "--match", file.string(), "--window", std::to_string(window)},
            b.server->display()));
        // No rule matches (their signs are too few), and none is refused.
        if (ended.status != cli::Failure) {
            state.SkipWithError("the book was not checked");
        }
        peakKiB = std::max(peakKiB, ended.peakKiB);
    });
    std::filesystem::remove(file);
    Bench::Large& large = b.large[name];
    large = {rules, book.size(), seconds / static_cast<double>(rules),
             static_cast<double>(peakKiB) * 1024 / static_cast<double>(book.size())};
    state.counters["us_per_rule"] = large.secondsPerRule * 1e6;
    state.counters["peak_vs_book"] = large.peakVsBook;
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
    const std::pair<std::string, std::string> books[] = {
        {"100000_rules", largeBook(100000, std::size_t{16} << 20)},
        {"16MiB", largeBook(std::size_t{16} << 20, std::size_t{16} << 20)},
    };
    for (const auto& [name, book] : books) {
        benchmark::RegisterBenchmark(("book_of_" + name).c_str(), largeBookByTheProgram, name, book)
            ->UseRealTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n| client area | book / round trip | round trips counted |\n|---|---|---|\n");
    for (const Size& size : Sizes) {
        std::printf("| %s | %.1f | %.1f |\n", size.name().c_str(), b.bookVsRoundTrip[size.name()],
                    b.bookRoundTrips[size.name()]);
    }
    if (b.large.count("100000_rules") != 0 && b.large.count("16MiB") != 0) {
        const Bench::Large& small = b.large["100000_rules"];
        std::printf(
            "\n| book | rules | time per rule / 100,000-rule book's | peak memory / book |\n"
            "|---|---|---|---|\n");
        for (const auto& [name, large] : b.large) {
            std::printf("| %s | %zu | %.2f | %.1f |\n", name.c_str(), large.rules,
                        large.secondsPerRule / small.secondsPerRule, large.peakVsBook);
        }
    }
    return 0;
}
