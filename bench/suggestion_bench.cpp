// The point suggestion. Per copy of a watch, noting what changed against the first copy, and the
// scoring of the watched window, at 1920 x 1080, 3840 x 2160 and 7680 x 4320, each against a
// memcpy of the same width * height * 4 bytes in the same run; a whole suggestion of a
// 3840 x 2160 fixture window on an Xvfb of the benchmark's own (five copies a second apart, then
// the scoring), in wall-clock time from the start; and the peak memory of the real
// `tarnwick --suggest` on a fixture window of each large size, against one of 64 x 64. At the
// end it prints the tables.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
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

const Size Sizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

std::map<std::string, double> memcpySeconds;
std::map<std::string, double> scoringSeconds;
std::map<std::string, double> perCopySeconds;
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

// The first copy again, with a clock's digits changed in a corner or (the worst case) one pixel in
// every few rows.
ClientCopy changed(const ClientCopy& first, Size size, Changes changes) {
    ClientCopy second = first;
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
    return second;
}

std::string nameOf(Size size, Changes changes) {
    return size.name() + (changes == Changes::Clock ? " clock" : " scattered");
}

// What each later copy of a watch costs beside taking it: noting where it differs from the first.
void perCopy(benchmark::State& state, Size size, Changes changes) {
    const ClientCopy first = screenful(size, 1);
    const ClientCopy second = changed(first, size, changes);
    tarnwick::ModuleMain::Watch watch(first);
    const std::string name = nameOf(size, changes);
    perCopySeconds[name] = timeLoop(state, [&] {
        watch.add(second);
        benchmark::DoNotOptimize(watch);
    });
    state.counters["vs_memcpy"] = perCopySeconds[name] / memcpySeconds[size.name()];
}

void scoring(benchmark::State& state, Size size, Changes changes) {
    const ClientCopy first = screenful(size, 1);
    tarnwick::ModuleMain::Watch watch(first);
    for (int copy = 1; copy < tarnwick::ModuleMain::DefaultCopies; ++copy) {
        watch.add(changed(first, size, changes));
    }
    const std::string name = nameOf(size, changes);
    scoringSeconds[name] = timeLoop(state, [&] {
        auto suggestion = tarnwick::ModuleMain::SuggestPoints(watch, 3);
        benchmark::DoNotOptimize(suggestion);
    });
    state.counters["vs_memcpy"] = scoringSeconds[name] / memcpySeconds[size.name()];
}

// From the press to the points: five copies a second apart, each noted against the first, and the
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
        auto watch =
            tarnwick::ModuleMain::WatchClientArea(*screen, handle, size.width, size.height);
        complete = complete && watch;
        if (!watch) {
            return;
        }
        for (int copy = 1; copy < tarnwick::ModuleMain::DefaultCopies; ++copy) {
            std::this_thread::sleep_for(tarnwick::ModuleMain::SuggestionGap);
            complete = complete && tarnwick::ModuleMain::AddCopy(*watch, *screen, handle,
                                                                 size.width, size.height);
        }
        auto suggestion = tarnwick::ModuleMain::SuggestPoints(*watch, 1);
        benchmark::DoNotOptimize(suggestion);
    });
    if (!complete) {
        state.SkipWithError("a copy of the window failed");
    }
    display->destroy(window);
}

// The peak resident memory, in bytes, of `tarnwick --suggest --for 2` run on a fixture window of
// `size` on its own Xvfb; 0 when it failed. With `changing`, a small window moves over it while it
// is watched, so that the watch makes its record of changes.
long peakOfSuggestion(Size size, bool changing) {
    const auto server = std::make_unique<fixtures::XServer>(
        fixtures::XServer::Options{.screen = std::to_string(std::max(size.width, 640)) + "x" +
                                             std::to_string(std::max(size.height, 480)) + "x24",
                                   .windowManager = false,
                                   .extraArguments = {}});
    fixtures::FixtureDisplay display(server->display());
    const xcb_window_t window = display.createWindow(
        fixtures::Geometry{0, 0, size.width, size.height}, fixtures::stripes());
    const std::string id = std::to_string(window);
    const std::string displayVariable = "DISPLAY=" + server->display();
    // Through time(1), whose own small process starts the program: a child spawned from this
    // large one would count its parent's pages in its peak.
    const std::string report = "/tmp/suggestion_bench_peak." + std::to_string(getpid());
    std::vector<std::string> arguments{
        "/usr/bin/time", "-f",    "%M", "-o",       report, TARNWICK_PROGRAM,
        "--suggest",     "--for", "2",  "--window", id};
    std::vector<char*> words;
    for (std::string& argument : arguments) {
        words.push_back(argument.data());
    }
    words.push_back(nullptr);
    std::string variable = displayVariable;
    char* envp[] = {variable.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawn(&child, words[0], &actions, nullptr, words.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return 0;
    }
    int status = 0;
    if (changing) {
        const xcb_window_t over =
            display.createMenu(fixtures::Geometry{100, 100, 40, 40}, fixtures::uniform(0xFF));
        for (std::int32_t step = 0; waitpid(child, &status, WNOHANG) == 0; ++step) {
            display.move(over, 100 + 50 * (step % 20), 100 + 30 * (step % 7));
            display.sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    } else if (waitpid(child, &status, 0) != child) {
        return 0;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return 0;
    }
    std::ifstream peak(report);
    long kilobytes = 0;
    peak >> kilobytes;
    std::remove(report.c_str());
    return kilobytes * 1024L;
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
            const std::string kind = changes == Changes::Clock ? "clock/" : "scattered/";
            benchmark::RegisterBenchmark(("per_copy_" + kind + size.name()).c_str(), perCopy, size,
                                         changes)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("scoring_" + kind + size.name()).c_str(), scoring, size,
                                         changes)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    {
        const auto server = std::make_unique<fixtures::XServer>(fixtures::XServer::Options{
            .screen = "3840x2160x24", .windowManager = false, .extraArguments = {}});
        fixtures::FixtureDisplay display(server->display());
        benchmark::RegisterBenchmark("whole_suggestion/3840x2160", wholeSuggestion, &display)
            ->UseRealTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::printf(
        "\n| client area | changes | per copy / memcpy | scoring / memcpy |\n|---|---|---|---|\n");
    for (const Size& size : Sizes) {
        for (const Changes changes : {Changes::Clock, Changes::Scattered}) {
            const std::string name = nameOf(size, changes);
            std::printf("| %s | %s | %.2f | %.1f |\n", size.name().c_str(),
                        changes == Changes::Clock ? "clock" : "scattered",
                        perCopySeconds[name] / memcpySeconds[size.name()],
                        scoringSeconds[name] / memcpySeconds[size.name()]);
        }
    }
    std::printf("\nwhole suggestion of 3840x2160, five copies over four seconds: %.2f s\n",
                wholeSuggestionSeconds);

    const long small = peakOfSuggestion({64, 64}, false);
    std::printf("\npeak of tarnwick --suggest on 64x64: %.1f MB\n", small / 1e6);
    for (const Size size : {Size{3840, 2160}, Size{7680, 4320}}) {
        for (const bool changing : {false, true}) {
            const long peak = peakOfSuggestion(size, changing);
            const double pixels = double(size.width) * size.height;
            std::printf(
                "peak of tarnwick --suggest on %s, %s: %.1f MB, %.2f bytes per pixel beside the "
                "64x64 one; target %.1f MB\n",
                size.name().c_str(), changing ? "changing" : "steady", peak / 1e6,
                (peak - small) / pixels, (6 * pixels + 16e6) / 1e6);
        }
    }
    return 0;
}
