// Whole readings of fixture windows on an Xvfb of the benchmark's own, over the local socket and
// over TCP, each against a memcpy of the client area's width * height * 4 bytes and against one X
// round trip (GetInputFocus) on the same connection kind, both measured in the same run. The
// ratios are what to compare between machines, not the times. At the end it prints the table and
// the peak RSS growth over 1,000 readings of the largest window.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client_size.h"
#include "platform/x11/x11_screen.h"
#include "reading/module_main.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/process_checks.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"
#include "wall_clock.h"

namespace {

using tarnwick::bench::timeLoop;
using tarnwick::bench::timeMemcpy;

using tarnwick::platform::x11::X11Screen;
namespace fixtures = tarnwick::testing::x11;

using tarnwick::bench::Size;

const Size Sizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}, {7680, 4320}};

struct Row {
    double vsMemcpy = 0;
    double vsRoundTrip = 0;
    double perReadingRoundTrips = 0;
};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    std::map<std::string, double> memcpySeconds;     // per size
    std::map<std::string, double> roundTripSeconds;  // per connection kind
    std::vector<std::pair<std::string, Row>> rows;   // "size kind" -> ratios
};

Bench& bench() {
    static Bench instance;
    return instance;
}

std::string displayName(bool tcp) {
    return (tcp ? "localhost" : "") + bench().server->display();
}

void memcpyOfClientArea(benchmark::State& state, Size size) {
    bench().memcpySeconds[size.name()] =
        timeMemcpy(state, std::size_t(size.width) * size.height * 4);
}

void roundTrip(benchmark::State& state, bool tcp) {
    bench().roundTripSeconds[tcp ? "TCP" : "local"] =
        tarnwick::bench::timeRoundTrip(state, displayName(tcp));
}

void readingOfWindow(benchmark::State& state, Size size, bool tcp) {
    Bench& b = bench();
    const xcb_window_t window = b.display->createWindow(
        fixtures::Geometry{0, 0, size.width, size.height}, fixtures::stripes());
    b.display->focus(window);
    const auto screen = X11Screen::connect(tarnwick::reading::ScanReach, displayName(tcp).c_str());
    std::int32_t width = 0;
    std::int32_t height = 0;
    const auto before = screen->traffic();
    const double seconds = timeLoop(state, [&] {
        std::u16string lines =
            tarnwick::ModuleMain::TakeReading(*screen, -1, 50, 100, width, height);
        benchmark::DoNotOptimize(lines);
    });
    if (width != size.width || height != size.height) {
        state.SkipWithError("the reading did not see the whole window");
    }
    const std::string kind = tcp ? "TCP" : "local";
    Row row;
    row.vsMemcpy = seconds / b.memcpySeconds[size.name()];
    row.vsRoundTrip = seconds / b.roundTripSeconds[kind];
    row.perReadingRoundTrips =
        static_cast<double>(screen->traffic().roundTrips - before.roundTrips) /
        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["vs_memcpy"] = row.vsMemcpy;
    state.counters["vs_roundtrip"] = row.vsRoundTrip;
    state.counters["roundtrips"] = row.perReadingRoundTrips;
    // The benchmark is run more than once to find its iteration count; the last run counts.
    const std::string name = size.name() + " " + kind;
    const auto found = std::find_if(b.rows.begin(), b.rows.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found != b.rows.end()) {
        found->second = row;
    } else {
        b.rows.emplace_back(name, row);
    }
    b.display->destroy(window);
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak RSS growth over 1,000 readings of a 3840 x 2160 window, after one to warm up.
void residentGrowth() {
    Bench& b = bench();
    const xcb_window_t window =
        b.display->createWindow(fixtures::Geometry{0, 0, 3840, 2160}, fixtures::stripes());
    b.display->focus(window);
    const auto screen =
        X11Screen::connect(tarnwick::reading::ScanReach, displayName(false).c_str());
    std::int32_t width = 0;
    std::int32_t height = 0;
    tarnwick::ModuleMain::TakeReading(*screen, -1, 50, 100, width, height);
    const long before = peakResidentKilobytes();
    for (int i = 0; i < 1000; ++i) {
        tarnwick::ModuleMain::TakeReading(*screen, -1, 1900 + i % 7, 1000, width, height);
    }
    std::printf(
        "\npeak RSS growth over 1,000 readings of 3840x2160: %ld KB; "
        "System V segments of this process: %zu\n",
        peakResidentKilobytes() - before, fixtures::sharedSegmentsOfThisProcess().size());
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
        .screen = "7680x4320x24", .windowManager = false, .extraArguments = {"-listen", "tcp"}});
    b.display = std::make_unique<fixtures::FixtureDisplay>(b.server->display());

    // Registered in this order, so that each reference is measured before what is set against it.
    for (const bool tcp : {false, true}) {
        benchmark::RegisterBenchmark(tcp ? "roundtrip/TCP" : "roundtrip/local", roundTrip, tcp)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("memcpy/" + size.name()).c_str(), memcpyOfClientArea, size)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        for (const bool tcp : {false, true}) {
            benchmark::RegisterBenchmark(
                ("reading_" + std::string(tcp ? "tcp/" : "local/") + size.name()).c_str(),
                readingOfWindow, size, tcp)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf(
        "\n| client area | display | reading / memcpy | reading / round trip | "
        "round trips |\n|---|---|---|---|---|\n");
    for (const auto& [name, row] : b.rows) {
        const std::size_t space = name.find(' ');
        std::printf("| %s | %s | %.4f | %.2f | %.0f |\n", name.substr(0, space).c_str(),
                    name.substr(space + 1).c_str(), row.vsMemcpy, row.vsRoundTrip,
                    row.perReadingRoundTrips);
    }
    residentGrowth();
    b.display.reset();
    b.server.reset();
    return 0;
}
