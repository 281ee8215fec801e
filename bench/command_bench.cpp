// The command line against the tools a script would otherwise use, in one interleaved loop on an
// Xvfb of the benchmark's own with openbox: each iteration runs every command once, one after
// the other, so that a busy moment of the machine falls on all of them alike. Each is reported
// as a ratio of wall time to its reference in the same loop; round trips are counted from
// outside, through a display that relays to the server. At the end it prints the table and the
// time from starting `tarnwick` to its window's first painted frame.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/x_server.h"

extern char** environ;

namespace {

namespace fixtures = tarnwick::testing::x11;
using Clock = std::chrono::steady_clock;
using tarnwick::bench::spawn;

struct Command {
    std::string name;
    std::vector<std::string> words;
    std::string reference;  // the command it is set against; empty for a reference itself
    double seconds = 0;     // in all
    std::uint64_t roundTrips = 0;
};

struct Bench {
    std::unique_ptr<fixtures::XServer> server;
    std::unique_ptr<fixtures::FixtureDisplay> display;
    std::vector<Command> commands;
    std::uint64_t rounds = 0;
};

Bench& bench() {
    static Bench instance;
    return instance;
}

// Runs `words` to its end; the wall time it took.
double run(const std::vector<std::string>& words, const std::string& display) {
    const auto start = Clock::now();
    const pid_t pid = spawn(words, display);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run cleanly\n", words.front().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Command* find(const std::string& name) {
    for (Command& command : bench().commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

void interleaved(benchmark::State& state) {
    Bench& b = bench();
    for (Command& command : b.commands) {
        command.seconds = 0;
    }
    b.rounds = 0;
    for (auto _ : state) {
        for (Command& command : b.commands) {
            command.seconds += run(command.words, b.server->display());
        }
        ++b.rounds;
    }
    for (const Command& command : b.commands) {
        if (const Command* reference = find(command.reference)) {
            state.counters[command.name + "_vs_" + reference->name] =
                command.seconds / reference->seconds;
        }
    }
}

void countRoundTrips() {
    Bench& b = bench();
    fixtures::RoundTripProxy proxy(b.server->display());
    for (Command& command : b.commands) {
        proxy.reset();
        run(command.words, proxy.display());
        command.roundTrips = proxy.count().roundTrips;
    }
}

// The window whose _NET_WM_PID is `pid`, once the window manager lists it; 0 before.
xcb_window_t windowOf(xcb_connection_t* c, xcb_window_t root, pid_t pid, xcb_atom_t list,
                      xcb_atom_t pidAtom) {
    auto* clients = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    xcb_window_t found = 0;
    if (clients != nullptr) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(clients));
        const int count = xcb_get_property_value_length(clients) / 4;
        for (int i = 0; i < count && found == 0; ++i) {
            auto* owner = xcb_get_property_reply(
                c, xcb_get_property(c, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (owner != nullptr && xcb_get_property_value_length(owner) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(owner)) ==
                    static_cast<std::uint32_t>(pid)) {
                found = windows[i];
            }
            std::free(owner);
        }
    }
    std::free(clients);
    return found;
}

// The pixel at (x, y) of `window`, or nothing while it cannot be read.
std::optional<std::uint32_t> pixelAt(xcb_connection_t* c, xcb_window_t window, int x, int y) {
    auto* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (image == nullptr || xcb_get_image_data_length(image) < 4) {
        std::free(image);
        return {};
    }
    const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    std::free(image);
    return pixel & 0xFFFFFF;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

// Seconds from starting the program until its window shows the Stop button's face where the
// table puts it (552, 536 and 105 x 41 pixels at 96 dots per inch): the first painted frame.
double startUp(const std::string& program, std::optional<std::uint32_t>& painted) {
    Bench& b = bench();
    xcb_connection_t* c = b.display->connection();
    const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const auto start = Clock::now();
    const pid_t pid = spawn({program}, b.server->display());
    if (pid < 0) {
        return -1;
    }
    double seconds = -1;
    const auto deadline = start + std::chrono::seconds(20);
    xcb_window_t window = 0;
    while (Clock::now() < deadline) {
        if (window == 0) {
            window = windowOf(c, b.display->root(), pid, list, pidAtom);
        }
        // Away from the button's border, inside its face.
        const std::optional<std::uint32_t> pixel =
            window != 0 ? pixelAt(c, window, 552 + 8, 536 + 4) : std::nullopt;
        if (pixel && (painted ? *pixel == *painted : false)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (pixel && !painted && Clock::now() - start > std::chrono::seconds(3)) {
            painted = pixel;  // what a settled window shows there
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

// The server with openbox, and a fixture window in the foreground for the commands to read.
xcb_window_t startDisplay() {
    Bench& b = bench();
    b.server = std::make_unique<fixtures::XServer>(fixtures::XServer::Options{
        .screen = "1600x1200x24", .windowManager = true, .extraArguments = {}});
    b.display = std::make_unique<fixtures::FixtureDisplay>(b.server->display());
    const xcb_window_t window =
        b.display->createWindow(fixtures::Geometry{700, 100, 640, 480}, fixtures::stripes());
    b.display->focus(window);
    b.display->waitUntilActive(window);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    Bench& b = bench();
    const xcb_window_t window = startDisplay();
    std::ostringstream id;
    id << "0x" << std::hex << window;
    b.commands = {
        {"true", {"/bin/true"}, ""},
        {"xwininfo", {"/usr/bin/xwininfo", "-id", id.str()}, ""},
        {"xdotool", {"/usr/bin/xdotool", "getactivewindow", "getwindowgeometry"}, ""},
        {"read_window",
         {TARNWICK_PROGRAM, "--read", "--at", "50,100", "--window", id.str()},
         "xwininfo"},
        {"read", {TARNWICK_PROGRAM, "--read", "--at", "50,100"}, "xdotool"},
        {"version", {TARNWICK_PROGRAM, "--version"}, "true"},
    };
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("commands/interleaved", interleaved)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    countRoundTrips();

    std::printf(
        "\n| command | wall per run | reference | ratio | round trips |\n"
        "|---|---|---|---|---|\n");
    for (const Command& command : b.commands) {
        const Command* reference = find(command.reference);
        const double perRun =
            command.seconds / static_cast<double>(std::max<std::uint64_t>(b.rounds, 1));
        std::string words;
        for (const std::string& word : command.words) {
            words += (words.empty() ? "" : " ") + word.substr(word.find_last_of('/') + 1);
        }
        std::printf("| `%s` | %.2f ms | %s | %s | %llu |\n", words.c_str(), perRun * 1e3,
                    reference ? reference->name.c_str() : "-",
                    reference
                        ? std::to_string(command.seconds / reference->seconds).substr(0, 4).c_str()
                        : "-",
                    static_cast<unsigned long long>(command.roundTrips));
    }

    // The window: once to learn what its settled face shows, then measured.
    b.display->destroy(window);
    std::optional<std::uint32_t> painted;
    startUp(TARNWICK_PROGRAM, painted);
    std::vector<double> times;
    for (int i = 0; painted && i < 5; ++i) {
        times.push_back(startUp(TARNWICK_PROGRAM, painted));
    }
    std::sort(times.begin(), times.end());
    if (times.empty() || times.front() < 0) {
        std::printf("\nthe window's first frame was not seen\n");
    } else {
        std::printf(
            "\nfrom start to the window's first painted frame: median %.0f ms (of %zu, %.0f to "
            "%.0f ms)\n",
            times[times.size() / 2] * 1e3, times.size(), times.front() * 1e3, times.back() * 1e3);
    }
    b.display.reset();
    b.server.reset();
    return 0;
}
