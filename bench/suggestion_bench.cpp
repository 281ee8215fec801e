// The point suggestion. The scoring of every point of two client-area copies at 1920 x 1080 and
// 3840 x 2160, each against a memcpy of the same width * height * 4 bytes in the same run; and a
// whole suggestion of a 3840 x 2160 fixture window on an Xvfb of the benchmark's own (copy, one
// second, copy, scoring), in wall-clock time from the start. At the end it prints the table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client_size.h"
#include "platform/x11/x11_screen.h"
#include "reading/point_suggestion.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"
#include "wall_clock.h"

namespace {

using tarnwick::bench::timeLoop;
using tarnwick::bench::timeMemcpy;

using tarnwick::ModuleMain::ClientCopy;
namespace fixtures = tarnwick::testing::x11;

using tarnwick::bench::Size;

const Size Sizes[] = {{1920, 1080}, {3840, 2160}};

std::map<std::string, double> memcpySeconds;
std::map<std::string, double> scoringSeconds;
double wholeSuggestionSeconds = 0;

void memcpyOfClientArea(benchmark::State& state, Size size) {
    memcpySeconds[size.name()] = timeMemcpy(state, std::size_t(size.width) * size.height * 4);
}

// A screenful of the kind an operator points at: stripes, with small rectangles of other colours
// over them, and some of those different in the second copy, as a clock would be.
ClientCopy screenful(Size size, unsigned seed) {
    ClientCopy copy{size.width, size.height, {}};
    copy.pixels.resize(std::size_t(size.width) * size.height);
    const fixtures::Pattern stripes = fixtures::stripes();
    for (std::int32_t y = 0; y < size.height; ++y) {
        for (std::int32_t x = 0; x < size.width; ++x) {
            copy.pixels[std::size_t(y) * size.width + x] = stripes(x, y);
        }
    }
    std::mt19937 random(seed);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t left = static_cast<std::int32_t>(random() % size.width);
        const std::int32_t top = static_cast<std::int32_t>(random() % size.height);
        const tarnwick::platform::COLORREF colour = random() & 0xFFFFFF;
        for (std::int32_t y = top; y < std::min(top + 20, size.height); ++y) {
            for (std::int32_t x = left; x < std::min(left + 30, size.width); ++x) {
                copy.pixels[std::size_t(y) * size.width + x] = colour;
            }
        }
    }
    return copy;
}

enum class Changes { Clock, Scattered };

void scoring(benchmark::State& state, Size size, Changes changes) {
    const ClientCopy first = screenful(size, 1);
    ClientCopy second = first;
    // A clock's digits in a corner, or (the worst case) one pixel in every few rows.
    if (changes == Changes::Clock) {
        for (std::int32_t y = 20; y < 44; ++y) {
            for (std::int32_t x = size.width - 120; x < size.width - 20; ++x) {
                second.pixels[std::size_t(y) * size.width + x] ^= 0x10101;
            }
        }
    } else {
        for (std::size_t i = 0; i < second.pixels.size(); i += 9973) {
            second.pixels[i] ^= 0x10101;
        }
    }
    const std::string name = size.name() + (changes == Changes::Clock ? " clock" : " scattered");
    scoringSeconds[name] = timeLoop(state, [&] {
        auto suggestion = tarnwick::ModuleMain::SuggestPoints(first, second, 3);
        benchmark::DoNotOptimize(suggestion);
    });
    state.counters["vs_memcpy"] = scoringSeconds[name] / memcpySeconds[size.name()];
}

// From the press to the points: the first copy, the one-second wait, the second copy and the
// scoring, as the window and the command line run it.
void wholeSuggestion(benchmark::State& state, fixtures::FixtureDisplay* display) {
    const Size size{3840, 2160};
    const ClientCopy picture = screenful(size, 2);
    const xcb_window_t window =
        display->createWindow(fixtures::Geometry{0, 0, size.width, size.height},
                              [&](std::int32_t x, std::int32_t y) { return picture.at(x, y); });
    display->focus(window);
    const auto screen = tarnwick::platform::x11::X11Screen::connect(tarnwick::reading::ScanReach,
                                                                    display->display().c_str());
    const tarnwick::platform::HWND handle{window};
    bool complete = true;
    wholeSuggestionSeconds = timeLoop(state, [&] {
        const auto first =
            tarnwick::ModuleMain::CopyClientArea(*screen, handle, size.width, size.height);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto second =
            tarnwick::ModuleMain::CopyClientArea(*screen, handle, size.width, size.height);
        complete = complete && first && second;
        if (first && second) {
            auto suggestion = tarnwick::ModuleMain::SuggestPoints(*first, *second, 1);
            benchmark::DoNotOptimize(suggestion);
        }
    });
    if (!complete) {
        state.SkipWithError("a copy of the window failed");
    }
    display->destroy(window);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const Size& size : Sizes) {
        benchmark::RegisterBenchmark(("memcpy/" + size.name()).c_str(), memcpyOfClientArea, size)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        for (const Changes changes : {Changes::Clock, Changes::Scattered}) {
            benchmark::RegisterBenchmark(
                ("scoring_" + std::string(changes == Changes::Clock ? "clock/" : "scattered/") +
                 size.name())
                    .c_str(),
                scoring, size, changes)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    const auto server = std::make_unique<fixtures::XServer>(fixtures::XServer::Options{
        .screen = "3840x2160x24", .windowManager = false, .extraArguments = {}});
    fixtures::FixtureDisplay display(server->display());
    benchmark::RegisterBenchmark("whole_suggestion/3840x2160", wholeSuggestion, &display)
        ->UseRealTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n| client area | second copy | scoring / memcpy |\n|---|---|---|\n");
    for (const Size& size : Sizes) {
        for (const char* changes : {"clock", "scattered"}) {
            std::printf("| %s | %s | %.1f |\n", size.name().c_str(), changes,
                        scoringSeconds[size.name() + " " + changes] / memcpySeconds[size.name()]);
        }
    }
    std::printf("\nwhole suggestion of 3840x2160, one-second wait included: %.2f s\n",
                wholeSuggestionSeconds);
    return 0;
}
