// Whole readings of fixture windows on an Xvfb of the benchmark's own, through MIT-SHM and through
// plain GetImage, each against a memcpy of the client area's width * height * 4 bytes measured in
// the same run. The ratio (vs_memcpy) is what to compare between machines, not the times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_screen.h"
#include "reading/module_main.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"

namespace {

using tarnwick::platform::x11::X11Screen;
namespace fixtures = tarnwick::testing::x11;

struct Size {
    std::int32_t width;
    std::int32_t height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

const Size Sizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    std::map<std::string, double> memcpySeconds;         // per size
    std::vector<std::pair<std::string, double>> ratios;  // "size path" -> ratio
};

Bench& bench() {
    static Bench instance;
    return instance;
}

// Seconds per iteration of `body`, measured over the benchmark's own loop in wall time: the
// server's part of a copy runs in another process.
template <class Body>
double timeLoop(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

void memcpyOfClientArea(benchmark::State& state, Size size) {
    const std::size_t bytes = std::size_t(size.width) * size.height * 4;
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes, 0);
    const double seconds = timeLoop(state, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    bench().memcpySeconds[size.name()] = seconds;
    state.counters["vs_memcpy"] = 1.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void readingOfWindow(benchmark::State& state, Size size, bool sharedMemory) {
    Bench& b = bench();
    const xcb_window_t window = b.display->createWindow(
        fixtures::Geometry{0, 0, size.width, size.height}, fixtures::stripes());
    b.display->focus(window);
    const auto screen = X11Screen::connect(b.server->display().c_str(), {sharedMemory});
    if (screen->usesSharedMemory() != sharedMemory) {
        state.SkipWithError("MIT-SHM is not available on this server");
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    const double seconds = timeLoop(state, [&] {
        std::u16string lines =
            tarnwick::ModuleMain::TakeReading(*screen, -1, 50, 100, width, height);
        benchmark::DoNotOptimize(lines);
    });
    if (width != size.width || height != size.height) {
        state.SkipWithError("the reading did not see the whole window");
    }
    const double ratio = seconds / b.memcpySeconds[size.name()];
    state.counters["vs_memcpy"] = ratio;
    // The benchmark is run more than once to find its iteration count; the last run counts.
    const std::string name = size.name() + (sharedMemory ? " MIT-SHM" : " GetImage");
    const auto found = std::find_if(b.ratios.begin(), b.ratios.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found != b.ratios.end()) {
        found->second = ratio;
    } else {
        b.ratios.emplace_back(name, ratio);
    }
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
        .screen = "3840x2160x24", .windowManager = false, .extraArguments = {}});
    b.display = std::make_unique<fixtures::FixtureDisplay>(b.server->display());

    // Registered in this order, so each size's memcpy is measured before its readings.
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("memcpy/" + size.name()).c_str(), memcpyOfClientArea, size)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("reading_mitshm/" + size.name()).c_str(), readingOfWindow,
                                     size, true)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("reading_getimage/" + size.name()).c_str(), readingOfWindow,
                                     size, false)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n| client area | path | reading / memcpy |\n|---|---|---|\n");
    for (const auto& [name, ratio] : b.ratios) {
        const std::size_t space = name.find(' ');
        std::printf("| %s | %s | %.2f |\n", name.substr(0, space).c_str(),
                    name.substr(space + 1).c_str(), ratio);
    }
    b.display.reset();
    b.server.reset();
    return 0;
}
