// The real tarnwick program run as a script runs it, on an X server of its own with openbox: what
// it prints for fixture windows of known pixels, its verdicts on rule lines and its exit statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "reading/point_suggestion.h"
#include "reading/rule_line.h"
#include "support/cli_usage_cases.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/server_test.h"

extern char** environ;

namespace tarnwick::testing::x11 {
namespace {

using platform::POINT;

struct Finished {
    int status = -1;  // the exit status, or -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Starts `program` with `arguments`, its environment being ours with `environment` laid over it
// (an empty value removes the variable), and collects what it writes until it exits.
Finished runProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const char* standardOutput = nullptr) {
    std::map<std::string, std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        variables[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    }
    for (const auto& [name, value] : environment) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutput, O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Finished run;
    if (failed != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
        close(out[0]);
        close(err[0]);
        return run;
    }

    pollfd streams[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[] = {&run.out, &run.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(streams, 2, 1000) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd >= 0 && streams[i].revents != 0) {
                char buffer[4096];
                const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    close(streams[i].fd);
                    streams[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    if (open > 0) {
        ADD_FAILURE() << program << " did not finish in 30 seconds";
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string linesOf(const Reading& reading) {
    std::string text(reading.text.begin(), reading.text.end());
    text.replace(text.find("\r\n"), 2, "\n");
    return text + "\n";
}

std::string secondLine(const std::string& out) {
    const std::size_t start = out.find('\n') + 1;
    return out.substr(start, out.find('\n', start) - start);
}

std::string hex(xcb_window_t window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

class TarnwickCommand : public ServerTest<true> {
  protected:
    Finished tarnwick(const std::vector<std::string>& arguments,
                      std::map<std::string, std::string> environment = {},
                      const char* standardOutput = nullptr) {
        environment.emplace("DISPLAY", server_->display());
        return runProgram(TARNWICK_PROGRAM, arguments, environment, standardOutput);
    }
    void xdotool(const std::vector<std::string>& arguments) {
        const Finished run =
            runProgram("/usr/bin/xdotool", arguments, {{"DISPLAY", server_->display()}});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // A fixture window, active, and the model of the screen that shows it alone.
    xcb_window_t activeWindow(std::int32_t width, std::int32_t height) {
        const xcb_window_t window =
            fixture_->createWindow(Geometry{200, 150, width, height}, stripes());
        EXPECT_TRUE(fixture_->waitUntilActive(window));
        const POINT origin = fixture_->clientOrigin(window);
        client_ = Geometry{origin.x, origin.y, width, height};
        shown_ = screenShowing(ScreenWidth, ScreenHeight, {{client_, stripes()}});
        return window;
    }

    Geometry client_;
    Pattern shown_;
};

TEST_F(TarnwickCommand, ReadsAWindowGivenByIdAtAPoint) {
    const xcb_window_t window = activeWindow(320, 240);
    // Another window comes to the front, beside the fixture: the id still names the fixture.
    const xcb_window_t other = fixture_->createWindow(Geometry{700, 150, 100, 100}, uniform(Blue));
    ASSERT_TRUE(fixture_->waitUntilActive(other));
    for (const POINT point : {POINT{50, 100}, POINT{5, 5}, POINT{-40, 10}, POINT{319, 239}}) {
        for (const std::string& id : {std::to_string(window), hex(window)}) {
            SCOPED_TRACE(::testing::Message()
                         << "point " << point.x << "," << point.y << ", id " << id);
            const Finished run =
                tarnwick({"--read", "--window", id, "--at",
                          std::to_string(point.x) + "," + std::to_string(point.y)});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, linesOf(expectedReading(shown_, client_, Preset, point)));
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(TarnwickCommand, ReadsAtTheCursorMovedByXdotool) {
    const xcb_window_t window = activeWindow(320, 240);
    for (const POINT point : {POINT{30, 40}, POINT{200, 7}}) {
        SCOPED_TRACE(::testing::Message() << "cursor at " << point.x << "," << point.y);
        xdotool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(point.x),
                 std::to_string(point.y)});
        const Reading expected = expectedReading(shown_, client_, Mouse,
                                                 POINT{client_.x + point.x, client_.y + point.y});
        ASSERT_TRUE(expected.text.starts_with(u"IfVisual:" + toText(point.x) + u"," +
                                              toText(point.y) + u","));
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--read"}, {"--read", "--window", hex(window)}}) {
            const Finished run = tarnwick(arguments);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, linesOf(expected)) << ::testing::PrintToString(arguments);
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(TarnwickCommand, ChecksTheLineItPrintedAgainstTheWindowAsItChanges) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string id = std::to_string(window);
    const Finished read = tarnwick({"--read", "--window", id, "--at", "50,100"});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string sized = secondLine(read.out);
    const std::string visual = read.out.substr(0, read.out.find('\n'));
    ASSERT_TRUE(sized.starts_with("IfVisualForcingSizing:50,100,320,240,")) << sized;
    for (const std::string& line : {sized, visual}) {
        SCOPED_TRACE(line);
        const Finished check = tarnwick({"--check", line, "--window", id});
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out, "match\n");
        EXPECT_EQ(check.err, "");
        // The foreground window is the fixture too.
        EXPECT_EQ(tarnwick({"--check", line}).out, "match\n");
    }

    // Part of the fixture repaints in yellow: rows 90 to 119 of column 50 lose the stripes that
    // change every five rows, the first of them at row 95.
    const Geometry patch{40, 90, 30, 30};
    fixture_->createWindow(patch, uniform(Yellow), window);
    const Pattern repainted = screenShowing(
        ScreenWidth, ScreenHeight,
        {{client_, stripes()},
         {{client_.x + patch.x, client_.y + patch.y, patch.width, patch.height}, uniform(Yellow)}});
    const Reading now = expectedReading(repainted, client_, Preset, {50, 100});
    const rules::Difference difference = rules::compare(
        *rules::parseRuleLine(sized).rule, *rules::parseRuleLine(secondLine(linesOf(now))).rule);
    ASSERT_EQ(difference.kind, rules::Difference::Kind::Sign);
    ASSERT_EQ(difference.index, 7u);
    for (const std::string& line : {sized, visual}) {
        SCOPED_TRACE(line);
        const Finished check = tarnwick({"--check", line, "--window", id});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out,
                  "no match: sign 8 of 32 (scan down column 50, group 8: rows 93 to 96): rule 1, "
                  "window 0\n");
        EXPECT_EQ(check.err, "");
    }

    // Resized: the sized line names both sizes.
    xdotool({"windowsize", "--sync", id, "300", "200"});
    const Finished resized = tarnwick({"--check", sized, "--window", id});
    EXPECT_EQ(resized.status, 1);
    EXPECT_EQ(resized.out, "no match: client size: rule 320 x 240, window 300 x 200\n");
    EXPECT_EQ(resized.err, "");
}

// A white window with a column and a row that change colour at every pixel: the best point is
// where they cross, and the next best lie along the row. A blue window covers part of the
// white, away from the cross (a child window, so that no window manager frames it), and is part of
// what is copied.
TEST_F(TarnwickCommand, SuggestsTheBestPointsOfAWindowBestFirst) {
    const Pattern crossed = [](std::int32_t x, std::int32_t y) {
        const auto turns = [](std::int32_t at) { return at % 2 ? Red : Blue; };
        return x == 150 ? turns(y) : y == 101 ? turns(x) : White;
    };
    const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, crossed);
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const POINT origin = fixture_->clientOrigin(window);
    client_ = Geometry{origin.x, origin.y, 320, 240};
    const Geometry cover{10, 180, 60, 40};
    fixture_->createWindow(cover, uniform(Blue), window);
    shown_ = screenShowing(
        ScreenWidth, ScreenHeight,
        {{client_, crossed},
         {{origin.x + cover.x, origin.y + cover.y, cover.width, cover.height}, uniform(Blue)}});

    ModuleMain::ClientCopy model{client_.width, client_.height, {}};
    for (std::int32_t y = 0; y < client_.height; ++y) {
        for (std::int32_t x = 0; x < client_.width; ++x) {
            model.pixels.push_back(shown_(client_.x + x, client_.y + y));
        }
    }
    const ModuleMain::Suggestion best = ModuleMain::SuggestPoints(model, model, 3);
    ASSERT_EQ(best.points.size(), 3u);
    EXPECT_EQ(best.points[0].x, 150);
    EXPECT_EQ(best.points[0].y, 101);
    std::string expected;
    for (const ModuleMain::SuggestedPoint& point : best.points) {
        expected += linesOf(expectedReading(shown_, client_, Preset, {point.x, point.y}));
    }
    const Finished run = tarnwick({"--suggest", "--count", "3", "--window", hex(window)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
}

TEST_F(TarnwickCommand, SuggestsNothingForAPlainWindow) {
    const xcb_window_t window =
        fixture_->createWindow(Geometry{200, 150, 320, 240}, uniform(White));
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const Finished run = tarnwick({"--suggest"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarnwick: no point to suggest: every steady point reads only 0 signs\n");
}

TEST_F(TarnwickCommand, SaysWhenAWindowIsNotThere) {
    const xcb_window_t gone = fixture_->createWindow(Geometry{200, 150, 100, 100}, stripes());
    fixture_->destroy(gone);
    const xcb_window_t iconified = fixture_->createWindow(Geometry{200, 150, 100, 100}, stripes());
    fixture_->iconify(iconified);
    for (const xcb_window_t window : {gone, iconified}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--read", "--window", hex(window)},
              {"--check", "IfVisual:1,2,", "--window", hex(window)}}) {
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const Finished run = tarnwick(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err,
                      "tarnwick: window " + hex(window) + " does not exist or is not shown\n");
        }
    }
}

TEST_F(TarnwickCommand, RefusesWhatIsNotQuiteRight) {
    activeWindow(200, 150);
    for (const UsageCase& c : usageCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Finished run = tarnwick(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usageLine(c.problem) + "\n");
    }
    const Finished overflow = tarnwick({"--check", "IfVisual:2147483647,0,"});
    EXPECT_EQ(overflow.status, 2);
    EXPECT_EQ(overflow.out, "");
    EXPECT_EQ(overflow.err,
              "tarnwick: the reading point 2147483647,0 lies too close to the end of the 32-bit "
              "range: a reading needs 32 pixels before it and 31 after it\n");
}

// A command needs the X connection alone: with a Qt platform that cannot start it still reads,
// and --help needs not even a display. Lines lost on the way are a failure.
TEST_F(TarnwickCommand, NeedsNoToolkit) {
    const xcb_window_t window = activeWindow(200, 150);
    const Finished read = tarnwick({"--read", "--window", hex(window), "--at", "50,100"},
                                   {{"QT_QPA_PLATFORM", "tarnwick-no-such-platform"}});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, linesOf(expectedReading(shown_, client_, Preset, {50, 100})));

    std::string help;
    for (const std::string& line : cli::helpText()) {
        help += line + "\n";
    }
    const std::map<std::string, std::string> noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    const Finished helpRun = runProgram(TARNWICK_PROGRAM, {"--help"}, noDisplay);
    EXPECT_EQ(helpRun.status, 0);
    EXPECT_EQ(helpRun.out, help);
    EXPECT_EQ(runProgram(TARNWICK_PROGRAM, {"--version"}, noDisplay).out,
              cli::versionText() + "\n");

    const Finished noX = runProgram(TARNWICK_PROGRAM, {"--read"}, noDisplay);
    EXPECT_EQ(noX.status, 1);
    EXPECT_EQ(noX.out, "");
    EXPECT_TRUE(noX.err.starts_with("tarnwick: no X display")) << noX.err;
    EXPECT_EQ(std::count(noX.err.begin(), noX.err.end(), '\n'), 1) << noX.err;

    const Finished full = tarnwick({"--read", "--window", hex(window)}, {}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tarnwick: cannot write to standard output\n");
}

// Counted outside the program, on a display that relays to the server: the round trips that a
// command waits for, connection set-up included.
TEST_F(TarnwickCommand, ReadsInAFewRoundTrips) {
    const xcb_window_t window = activeWindow(320, 240);
    RoundTripProxy proxy(server_->display());
    const std::string expected = linesOf(expectedReading(shown_, client_, Preset, {50, 100}));
    struct Case {
        std::vector<std::string> arguments;
        std::uint64_t most;
    };
    const Case cases[] = {
        // Set-up; size, origin and the atoms together; where the copy comes from; the pixels.
        {{"--read", "--at", "50,100", "--window", hex(window)}, 4},
        {{"--check", secondLine(expected), "--window", hex(window)}, 4},
        // Set-up; the atoms; the active window; what decides the one in front together with its
        // size, origin and the cursor; where the copy comes from; the pixels.
        {{"--read", "--at", "50,100"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        proxy.reset();
        const Finished run = tarnwick(c.arguments, {{"DISPLAY", proxy.display()}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.arguments.front() == "--read" ? expected : "match\n");
        const RoundTripProxy::Count count = proxy.count();
        EXPECT_EQ(count.connections, 1u);
        EXPECT_LE(count.roundTrips, c.most);
        EXPECT_GE(count.roundTrips, 3u) << "a reading cannot do with less";
    }
}

// The libraries the loader brought into a run of the program, as it logs them itself: the ones
// it found as needed and the ones opened later.
std::vector<std::string> librariesLoaded(const std::filesystem::path& log) {
    std::vector<std::string> libraries;
    for (const auto& entry : std::filesystem::directory_iterator(log)) {
        std::ifstream lines(entry.path());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("file=");
            if (at != std::string::npos) {
                const std::size_t start = at + 5;
                libraries.push_back(line.substr(start, line.find_first_of(" ;", start) - start));
            }
        }
    }
    return libraries;
}

// Every command maps only what reading needs: no toolkit, nor what a toolkit loads.
TEST_F(TarnwickCommand, LoadsNoToolkitLibrary) {
    const xcb_window_t window = activeWindow(200, 150);
    const std::string toolkit[] = {"libQt",        "libicu",  "libGL",         "libEGL",
                                   "libOpenGL",    "libgl",   "libfontconfig", "libfreetype",
                                   "libharfbuzz",  "libglib", "libgobject",    "libdbus",
                                   "libxkbcommon", "libpng",  "libz."};
    const std::vector<std::string> commands[] = {
        {"--read", "--at", "50,100", "--window", hex(window)},
        {"--read"},
        {"--check", "IfVisual:50,100,", "--window", hex(window)},
        {"--help"},
        {"--version"},
    };
    char pattern[] = "/tmp/tarnwick-loader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path directory = pattern;
    for (const std::vector<std::string>& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const std::filesystem::path log = directory / arguments.front().substr(2);
        std::filesystem::create_directory(log);
        const Finished run = tarnwick(
            arguments, {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (log / "loaded").string()}});
        EXPECT_LE(run.status, 1) << run.err;
        const std::vector<std::string> libraries = librariesLoaded(log);
        // The log is the loader's own: it names the C library that every run maps.
        EXPECT_TRUE(std::any_of(libraries.begin(), libraries.end(), [](const std::string& l) {
            return l.starts_with("libc.so");
        })) << ::testing::PrintToString(libraries);
        for (const std::string& library : libraries) {
            const std::string name = library.substr(library.find_last_of('/') + 1);
            for (const std::string& part : toolkit) {
                EXPECT_FALSE(name.starts_with(part)) << library;
            }
        }
    }
    std::filesystem::remove_all(directory);
}

class TarnwickCommandWithoutWindowManager : public ServerTest<false> {};

TEST_F(TarnwickCommandWithoutWindowManager, SaysWhenNoWindowIsInTheForeground) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,"}}) {
        const Finished run =
            runProgram(TARNWICK_PROGRAM, arguments, {{"DISPLAY", server_->display()}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwick: no window is in the foreground\n");
    }
}

}  // namespace
}  // namespace tarnwick::testing::x11
