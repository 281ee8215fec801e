// The real tarnwick program run as a script runs it, on an X server of its own with openbox: what
// it prints for fixture windows of known pixels, its verdicts on rule lines and its exit statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "reading/rule_line.h"
#include "support/cli_usage_cases.h"
#include "support/eventually.h"
#include "support/recording_widgets.h"
#include "support/suggestion_notes.h"
#include "support/x11/compositor.h"
#include "support/x11/connection.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/round_trip_proxy.h"
#include "support/x11/server_test.h"
#include "support/x11/spawned_program.h"
#include "ui/form_tarnwick.h"

// Starts the program with posix_spawn, collects both output streams and the exit status, and
// compares them with readings computed from a model of the screen. A test first calls
// activeWindow, which creates the striped window and records its place and the modelled screen in
// client_ and shown_; expectedReading turns these into the expected lines. The tarnwick member
// then runs the program on the test's own display through runProgram, which also runs xdotool to
// move the cursor or resize the window. The tests without a display or a foreground window call
// runProgram directly.
extern char** environ;

namespace tarnwick::testing::x11 {
namespace {

using platform::POINT;

// A run that could not be started keeps the -1 as well; a real exit status lies between 0 and 255,
// so the two cannot be confused.
struct Finished {
    int status = -1;  // the exit status, or -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// The argument and environment vectors that posix_spawn takes for `program` with `arguments`,
// the environment being ours with `environment` laid over it (an empty value removes the
// variable).
struct SpawnWords {
    SpawnWords(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment) {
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
        for (const auto& [name, value] : variables) {
            entries.push_back(name + "=" + value);
        }
        words = arguments;
        words.insert(words.begin(), program);
        for (std::string& entry : entries) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
    }
    SpawnWords(const SpawnWords&) = delete;
    SpawnWords& operator=(const SpawnWords&) = delete;

    std::vector<std::string> entries;
    std::vector<std::string> words;
    std::vector<char*> envp;
    std::vector<char*> argv;
};

// Starts `program` with `arguments` and `environment` as SpawnWords takes them, and collects
// what it writes until it exits. Standard output goes to the file `standardOutput` when given;
// standard input comes from the file `standardInput`, or is empty. It is ended after `budget`.
Finished runProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const char* standardOutput = nullptr, const char* standardInput = nullptr,
                    std::chrono::seconds budget = std::chrono::seconds(30)) {
    SpawnWords spawn(program, arguments, environment);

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
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     standardInput != nullptr ? standardInput : "/dev/null",
                                     O_RDONLY, 0);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, spawn.argv.data(), spawn.envp.data());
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
    const auto deadline = std::chrono::steady_clock::now() + budget;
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
        ADD_FAILURE() << program << " did not finish in " << budget.count() << " seconds";
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A program that runs on until told to end: its standard output line by line as it comes, and
// its standard error once it has ended. Any of its standard streams can be started closed.
struct ClosedStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

class RunningProgram {
  public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   ClosedStreams closed = {}) {
        SpawnWords spawn(program, arguments, environment);
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [descriptor, shut, end] :
             {std::tuple{STDOUT_FILENO, closed.output, out[1]},
              std::tuple{STDERR_FILENO, closed.error, err[1]}}) {
            if (shut) {
                posix_spawn_file_actions_addclose(&actions, descriptor);
            } else {
                posix_spawn_file_actions_adddup2(&actions, end, descriptor);
            }
        }
        if (closed.input) {
            posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, spawn.argv.data(),
                                       spawn.envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        output_ = out[0];
        errors_ = err[0];
        if (failed != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
            pid_ = -1;
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeOutput();
        if (errors_ >= 0) {
            close(errors_);
        }
    }

    // Stops reading its standard output, as a pipeline's reader that has seen enough.
    void closeOutput() {
        if (output_ >= 0) {
            close(output_);
            output_ = -1;
        }
    }
    // What it wrote on standard error, read to the end: call once it has ended.
    std::string errors() {
        std::string text;
        char buffer[4096];
        for (ssize_t got; errors_ >= 0 && (got = ::read(errors_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // Reads lines until one satisfies `wanted`, for at most the budget of every wait; every line
    // read is kept.
    template <class Wanted>
    bool waitForLine(Wanted wanted) {
        const auto deadline = std::chrono::steady_clock::now() + EventuallyBudget;
        for (;;) {
            while (pending_.find('\n') != std::string::npos) {
                const std::size_t end = pending_.find('\n');
                lines_.push_back(pending_.substr(0, end));
                pending_.erase(0, end + 1);
                if (wanted(lines_.back())) {
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd stream{output_, POLLIN, 0};
            if (left.count() <= 0 || output_ < 0 || poll(&stream, 1, int(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    const std::vector<std::string>& lines() const { return lines_; }

    void signal(int number) { kill(pid_, number); }
    // Its exit status once it has ended by itself within `budget`; -1 when it does not.
    int exitStatus(std::chrono::milliseconds budget = EventuallyBudget) {
        int status = 0;
        if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) != 0; }, budget)) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

// The resource-id bases of the server's clients, as the X-Resource extension reports them: the
// server's own count of who is connected, the asking connection among them.
std::vector<std::uint32_t> serverClients(xcb_connection_t* connection) {
    const auto reply = platform::x11::checkedReply(connection, xcb_res_query_clients_reply,
                                                   xcb_res_query_clients(connection));
    std::vector<std::uint32_t> bases;
    if (!reply) {
        ADD_FAILURE() << "no X-Resource answer";
        return bases;
    }
    const xcb_res_client_t* clients = xcb_res_query_clients_clients(reply.get());
    for (int i = 0; i < xcb_res_query_clients_clients_length(reply.get()); ++i) {
        bases.push_back(clients[i].resource_base);
    }
    std::sort(bases.begin(), bases.end());
    return bases;
}

// The same through a connection made for the question, and gone after it.
std::vector<std::uint32_t> serverClients(const std::string& display) {
    return serverClients(connectTo(display.c_str()).get());
}

// Turns a reading into what the program prints on this platform: the line break inside it becomes
// a plain newline and one more follows the last line. The reading must have two lines, as replace
// throws when the break is not found.
std::string linesOf(const Reading& reading) {
    std::string text(reading.text.begin(), reading.text.end());
    text.replace(text.find("\r\n"), 2, "\n");
    return text + "\n";
}

// The text between the first and the second newline: "a\nbc\n" starts at 2 and takes 4 - 2 = 2
// characters, giving "bc".
std::string secondLine(const std::string& out) {
    const std::size_t start = out.find('\n') + 1;
    return out.substr(start, out.find('\n', start) - start);
}

// Lower-case digits without leading zeros, the form the program's own message about a missing
// window is compared with: 4194305 gives 0x400001.
std::string hex(xcb_window_t window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

// Whether a pixel that the scans through `point` read in a client area of this size lies in
// `area` (client coordinates).
bool scansMeet(POINT point, const platform::RECT& area, std::int32_t width, std::int32_t height) {
    for (std::int32_t i = -32; i <= 31; ++i) {
        for (const POINT pixel : {POINT{point.x, point.y + i}, POINT{point.x + i, point.y}}) {
            if (pixel.x >= 0 && pixel.y >= 0 && pixel.x < width && pixel.y < height &&
                pixel.x >= area.left && pixel.x < area.right && pixel.y >= area.top &&
                pixel.y < area.bottom) {
                return true;
            }
        }
    }
    return false;
}

class TarnwickCommand : public ServerTest<true> {
  protected:
    Finished tarnwick(const std::vector<std::string>& arguments,
                      std::map<std::string, std::string> environment = {},
                      const char* standardOutput = nullptr, const char* standardInput = nullptr) {
        environment.emplace("DISPLAY", server_->display());
        return runProgram(TARNWICK_PROGRAM, arguments, environment, standardOutput, standardInput);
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
        // EXPECT and not ASSERT, since an assertion that returns early is not possible in a
        // function with a result.
        EXPECT_TRUE(fixture_->waitUntilActive(window));
        // The client area is asked for, not assumed to be at 200,150, because a window manager may
        // place it elsewhere, for example to make room for a frame.
        const POINT origin = fixture_->clientOrigin(window);
        client_ = Geometry{origin.x, origin.y, width, height};
        shown_ = screenShowing(ScreenWidth, ScreenHeight, {{client_, stripes()}});
        return window;
    }

    // A white 320 x 240 window, active, with a column and a row that change colour at every
    // pixel, crossing at (150, 101); XCB_NONE when it does not become active.
    xcb_window_t crossedWindow() {
        crossed_ = [](std::int32_t x, std::int32_t y) {
            const auto turns = [](std::int32_t at) { return at % 2 ? Red : Blue; };
            return x == 150 ? turns(y) : y == 101 ? turns(x) : White;
        };
        const xcb_window_t window = fixture_->createWindow(Geometry{200, 150, 320, 240}, crossed_);
        if (!fixture_->waitUntilActive(window)) {
            return XCB_NONE;
        }
        const POINT origin = fixture_->clientOrigin(window);
        client_ = Geometry{origin.x, origin.y, 320, 240};
        return window;
    }

    Geometry client_;
    Pattern shown_;
    Pattern crossed_;
};

TEST_F(TarnwickCommand, ReadsAWindowGivenByIdAtAPoint) {
    const xcb_window_t window = activeWindow(320, 240);
    // Another window comes to the front, beside the fixture: the id still names the fixture.
    const xcb_window_t other = fixture_->createWindow(Geometry{700, 150, 100, 100}, uniform(Blue));
    ASSERT_TRUE(fixture_->waitUntilActive(other));
    // The window manager's frame names the client inside it, as xwininfo names it.
    const xcb_window_t frame = fixture_->frameWindowOf(window);
    ASSERT_NE(frame, window);
    for (const POINT point : {POINT{50, 100}, POINT{5, 5}, POINT{-40, 10}, POINT{319, 239}}) {
        for (const std::string& id : {std::to_string(window), hex(window), hex(frame)}) {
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
        // With --sync xdotool returns only after the pointer has moved, so the reading cannot
        // catch the old position.
        xdotool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(point.x),
                 std::to_string(point.y)});
        // In Mouse mode the point is given in screen coordinates, unlike the client point given
        // with Preset, hence the added origin.
        const Reading expected = expectedReading(shown_, client_, Mouse,
                                                 POINT{client_.x + point.x, client_.y + point.y});
        // Checks the model itself: it must have turned the screen point back into the client point
        // before its text is used as the expectation.
        ASSERT_TRUE(expected.text.starts_with(u"IfVisual:" + toText(point.x) + u"," +
                                              toText(point.y) + u","));
        // Without --at both forms read at the cursor; they differ only in how the window is found,
        // as the active one or by its id.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--read"}, {"--read", "--window", hex(window)}}) {
            const Finished run = tarnwick(arguments);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, linesOf(expected)) << ::testing::PrintToString(arguments);
            EXPECT_EQ(run.err, "");
        }
    }
}

// A window all in the colour that every scan starts from: a scan's first pixel is then no
// change, so each scan's first group counts -1 and writes '/'. The colour is written out here,
// not taken from the reading, so that a reading starting from any other colour fails.
TEST_F(TarnwickCommand, CountsNoChangeWhereAScanStartsOnItsStartColour) {
    constexpr COLORREF StartColour = platform::RGB(217, 63, 0);
    const xcb_window_t window =
        fixture_->createWindow(Geometry{200, 150, 200, 200}, uniform(StartColour));
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const std::string signs = "/" + std::string(15, '0') + "/" + std::string(15, '0');
    const Finished run = tarnwick({"--read", "--window", hex(window), "--at", "50,100"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "IfVisual:50,100," + signs + "\nIfVisualForcingSizing:50,100,200,200," +
                           signs + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(TarnwickCommand, ChecksTheLineItPrintedAgainstTheWindowAsItChanges) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string id = std::to_string(window);
    const Finished read = tarnwick({"--read", "--window", id, "--at", "50,100"});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string sized = secondLine(read.out);
    const std::string visual = read.out.substr(0, read.out.find('\n'));
    // The lines are reused as rules from here on, so the test stops if the second one is not the
    // sized form for this window.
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
    // The patch is a child of the fixture, so its place counts from the client area and the
    // fixture's own size stays the same.
    fixture_->createWindow(patch, uniform(Yellow), window);
    // The model works in screen coordinates, so the patch is shifted by the client origin; it is
    // listed after the stripes it covers.
    const Pattern repainted = screenShowing(
        ScreenWidth, ScreenHeight,
        {{client_, stripes()},
         {{client_.x + patch.x, client_.y + patch.y, patch.width, patch.height}, uniform(Yellow)}});
    const Reading now = expectedReading(repainted, client_, Preset, {50, 100});
    const rules::Difference difference = rules::compare(
        *rules::parseRuleLine(sized).rule, *rules::parseRuleLine(secondLine(linesOf(now))).rule);
    // Makes sure, from the model alone, that the first difference is the one the text below spells
    // out. The index counts from 0, so 7 is "sign 8 of 32".
    ASSERT_EQ(difference.kind, rules::Difference::Kind::Sign);
    ASSERT_EQ(difference.index, 7u);
    for (const std::string& line : {sized, visual}) {
        SCOPED_TRACE(line);
        const Finished check = tarnwick({"--check", line, "--window", id});
        EXPECT_EQ(check.status, 1);
        // Group 8 spans rows 93 to 96 and so held the stripe change at row 95, which gave the 1 in
        // the rule; under plain yellow nothing changes there and the window gives 0.
        EXPECT_EQ(check.out,
                  "no match: sign 8 of 32 (scan down column 50, group 8: rows 93 to 96): rule 1, "
                  "window 0\n");
        EXPECT_EQ(check.err, "");
    }

    // Resized: the sized line names both sizes.
    xdotool({"windowsize", "--sync", id, "300", "200"});
    // The patch is still there, yet only the size is named: the sizes are compared before the
    // signs.
    const Finished resized = tarnwick({"--check", sized, "--window", id});
    EXPECT_EQ(resized.status, 1);
    EXPECT_EQ(resized.out, "no match: client size: rule 320 x 240, window 300 x 200\n");
    EXPECT_EQ(resized.err, "");
}

// A menu over the scans: the lines are what the screen shows, menu and all, and one line on
// standard error says which scan and where; a menu beside the scans says nothing.
TEST_F(TarnwickCommand, WarnsOfAMenuOverTheScans) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string id = std::to_string(window);
    const Geometry beside{client_.x + 330, client_.y, 80, 80};
    fixture_->createMenu(beside, uniform(Blue));
    const Finished clear = tarnwick({"--read", "--window", id, "--at", "50,100"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(clear.err, "");

    const Geometry menu{client_.x + 40, client_.y + 80, 60, 40};
    fixture_->createMenu(menu, uniform(Yellow));
    const Reading expected = expectedReading(
        screenShowing(ScreenWidth, ScreenHeight,
                      {{client_, stripes()}, {menu, uniform(Yellow)}, {beside, uniform(Blue)}}),
        client_, Preset, {50, 100});
    const std::string warning =
        "warning: another window covers column 50 rows 80-119, row 100 columns 40-81\n";
    const Finished read = tarnwick({"--read", "--window", id, "--at", "50,100"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, linesOf(expected));
    EXPECT_EQ(read.err, warning);
    const Finished check = tarnwick({"--check", secondLine(read.out)});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "match\n");
    EXPECT_EQ(check.err, warning);
}

// A bordered menu whose inside misses both scans: its bottom border alone lies on row 100 and
// its right border on the last column named, so both far borders count.
TEST_F(TarnwickCommand, WarnsOfAMenuBorderOverTheScans) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string id = std::to_string(window);
    const Geometry outer{client_.x + 60, client_.y + 91, 8, 10};
    const Geometry inside{outer.x + 1, outer.y + 1, 6, 8};
    const xcb_window_t menu = fixture_->createMenu(
        Geometry{outer.x, outer.y, inside.width, inside.height}, uniform(Yellow));
    fixture_->setBorder(menu, 1, Black);
    const Reading expected = expectedReading(
        screenShowing(ScreenWidth, ScreenHeight,
                      {{client_, stripes()}, {outer, uniform(Black)}, {inside, uniform(Yellow)}}),
        client_, Preset, {50, 100});
    const Finished read = tarnwick({"--read", "--window", id, "--at", "50,100"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, linesOf(expected));
    EXPECT_EQ(read.err, "warning: another window covers row 100 columns 60-67\n");
}

// A window 20 pixels past the screen's right edge reads blank there: a reading whose row runs
// into that part says so, and one whose scans stay on the screen says nothing.
TEST_F(TarnwickCommand, WarnsWhereTheScansRunOffTheScreen) {
    const xcb_window_t window =
        fixture_->createWindow(Geometry{ScreenWidth - 300, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const POINT origin = fixture_->clientOrigin(window);
    // The frame's border moves the client a pixel or so.
    const std::int32_t firstOff = ScreenWidth - origin.x;
    ASSERT_TRUE(firstOff > 290 && firstOff <= 300) << "the window manager moved the window";
    const std::string id = std::to_string(window);
    const std::string warning = "warning: the scans run off the screen at row 100 columns " +
                                std::to_string(firstOff) + "-319\n";
    const Finished off = tarnwick({"--read", "--window", id, "--at", "290,100"});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.err, warning);
    const Finished check = tarnwick({"--check", secondLine(off.out), "--window", id});
    EXPECT_EQ(check.out, "match\n");
    EXPECT_EQ(check.err, warning);
    const Finished on = tarnwick({"--read", "--window", id, "--at", "50,100"});
    EXPECT_EQ(on.status, 0);
    EXPECT_EQ(on.err, "");
}

// A server of 1000 x 600 whose RandR monitors, where it has RandR, are 600 x 600 on the left
// and 400 x 300 right of it: what lies right of the first and below the second no monitor shows.
std::unique_ptr<XServer> serverWithMonitors(bool randr) {
    auto server = std::make_unique<XServer>(XServer::Options{
        .screen = "1000x600x24",
        .windowManager = false,
        .extraArguments =
            randr ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "RANDR"}});
    if (randr) {
        // The left monitor takes over the output, so that no monitor of the whole screen stays.
        for (const std::vector<std::string>& monitor :
             {std::vector<std::string>{"--setmonitor", "left", "600/150x600/150+0+0", "screen"},
              std::vector<std::string>{"--setmonitor", "right", "400/100x300/75+600+0", "none"}}) {
            const Finished set =
                runProgram("/usr/bin/xrandr", monitor, {{"DISPLAY", server->display()}});
            EXPECT_EQ(set.status, 0) << set.err;
        }
    }
    return server;
}

// Scans that run into the part no monitor shows are told of, for every command that reads, and
// scans on either monitor are not. Without RandR the root's area is the one monitor, and nothing
// is off it.
TEST(TarnwickCommandOnMonitors, WarnsWhereTheScansRunIntoTheGapBetweenMonitors) {
    for (const bool randr : {true, false}) {
        SCOPED_TRACE(randr ? "RandR monitors 600x600 and 400x300" : "no RandR");
        const std::unique_ptr<XServer> server = serverWithMonitors(randr);
        const std::map<std::string, std::string> display{{"DISPLAY", server->display()}};
        FixtureDisplay fixture(server->display());
        // From (500, 250) on the screen: across the left monitor's right edge, into the gap below
        // the right monitor.
        const xcb_window_t window = fixture.createWindow(Geometry{500, 250, 200, 200}, stripes());
        const std::string id = hex(window);
        const auto tarnwick = [&](const std::vector<std::string>& arguments) {
            return runProgram(TARNWICK_PROGRAM, arguments, display);
        };
        struct Case {
            std::string at;
            std::string off;  // where the scans run off the screen, with RandR
        };
        const Case cases[] = {
            {"90,60", "row 60 columns 100-121"},  // the row runs into the gap
            {"150,20", "column 150 rows 50-51"},  // down off the right monitor
            {"50,20", ""},                        // on the left monitor
        };
        std::string book;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.at);
            const std::string warning =
                randr && !c.off.empty() ? "warning: the scans run off the screen at " + c.off + "\n"
                                        : "";
            const Finished read = tarnwick({"--read", "--window", id, "--at", c.at});
            EXPECT_EQ(read.status, 0);
            EXPECT_EQ(read.err, warning);
            const Finished check = tarnwick({"--check", secondLine(read.out), "--window", id});
            EXPECT_EQ(check.out, "match\n");
            EXPECT_EQ(check.err, warning);
            book += read.out.substr(0, read.out.find('\n') + 1);
        }
        char path[] = "/tmp/tarnwick-rules-XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
        close(file);
        const Finished match = tarnwick({"--match", path, "--window", id});
        // Each shown window's matches, the window named before the book's line.
        const Finished all = tarnwick({"--match", path, "--all"});
        unlink(path);
        EXPECT_EQ(match.status, 0);
        EXPECT_EQ(std::count(match.out.begin(), match.out.end(), '\n'), 3);
        const std::string where = std::string(path) + ":";
        const std::string warnings =
            randr ? "warning: " + where + "1: the scans run off the screen at " + cases[0].off +
                        "\nwarning: " + where + "2: the scans run off the screen at " +
                        cases[1].off + "\n"
                  : "";
        EXPECT_EQ(match.err, warnings);
        EXPECT_EQ(all.status, 0);
        ASSERT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3) << all.out;
        // "0x... program\t..." names the window the same way in the warning.
        const std::string named = all.out.substr(0, all.out.find('\t', all.out.find('\t') + 1));
        std::string expected = warnings;
        for (std::size_t at = 0; (at = expected.find("warning: ", at)) != std::string::npos;
             at += 9) {
            expected.insert(at + 9, std::regex_replace(named, std::regex("\t"), " ") + ": ");
        }
        EXPECT_EQ(all.err, expected);
    }
}

// The best point of a window whose changing column and row cross in the gap between the monitors
// would read blank there: the point suggested keeps its scans on a monitor.
TEST(TarnwickCommandOnMonitors, SuggestsNoPointWhoseScansRunOffTheScreen) {
    const std::unique_ptr<XServer> server = serverWithMonitors(true);
    FixtureDisplay fixture(server->display());
    const auto crossed = [](std::int32_t x, std::int32_t y) {
        const auto turns = [](std::int32_t at) { return at % 2 ? Red : Blue; };
        return x == 150 ? turns(y) : y == 101 ? turns(x) : White;
    };
    const xcb_window_t window = fixture.createWindow(Geometry{500, 250, 200, 200}, crossed);
    // Client coordinates of the part no monitor shows.
    const platform::RECT off{100, 50, 200, 200};
    const Finished run = runProgram(TARNWICK_PROGRAM, {"--suggest", "--window", hex(window)},
                                    {{"DISPLAY", server->display()}});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<rules::RuleLine> line = rules::parseRuleLine(secondLine(run.out)).rule;
    ASSERT_TRUE(line);
    const POINT point = line->point;
    EXPECT_FALSE(scansMeet(point, off, 200, 200))
        << "the scans through " << point.x << "," << point.y << " run off the screen";
    // Such a point reads with no warning.
    const Finished read = runProgram(TARNWICK_PROGRAM,
                                     {"--read", "--window", hex(window), "--at",
                                      std::to_string(point.x) + "," + std::to_string(point.y)},
                                     {{"DISPLAY", server->display()}});
    EXPECT_EQ(read.out, run.out);
    EXPECT_EQ(read.err, "");
}

// xterm's own menu, held open with Ctrl and the first button, over the fixture's scans.
TEST_F(TarnwickCommand, WarnsOfAnXtermMenuHeldOverTheScans) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string id = std::to_string(window);
    pid_t xterm = -1;
    const std::string display = server_->display();
    // Left of the fixture, so that its menu, which opens right of the pointer, lies over it.
    const std::string geometry =
        "12x8+" + std::to_string(client_.x - 100) + "+" + std::to_string(client_.y + 120);
    char* argv[] = {const_cast<char*>("xterm"),          const_cast<char*>("-display"),
                    const_cast<char*>(display.c_str()),  const_cast<char*>("-geometry"),
                    const_cast<char*>(geometry.c_str()), nullptr};
    ASSERT_EQ(posix_spawnp(&xterm, "xterm", nullptr, nullptr, argv, environ), 0);
    xdotool({"search", "--sync", "--onlyvisible", "--class", "xterm"});
    // Inside xterm, below its title bar and 60 pixels left of the fixture: the menu spreads 128
    // pixels either side and down from a little above the pointer. A
    // press that comes while xterm is still starting opens nothing, so it is pressed again until
    // the menu shows.
    const std::string x = std::to_string(client_.x - 60);
    const std::string y = std::to_string(client_.y + 170);
    auto release = [&] {
        // Away from the menu first, so that nothing in it is chosen.
        xdotool({"mousemove", "--sync", "1200", "1000"});
        xdotool({"mouseup", "1"});
        xdotool({"keyup", "Control_L"});
    };
    const std::vector<std::string> arguments{"--read", "--window", id, "--at", "30,180"};
    Finished read;
    eventually([&] {
        xdotool({"mousemove", "--sync", x, y});
        xdotool({"keydown", "Control_L"});
        xdotool({"mousedown", "1"});
        for (int poll = 0; poll < 10 && read.err.empty(); ++poll) {
            read = tarnwick(arguments);
        }
        release();
        return !read.err.empty();
    });
    kill(xterm, SIGTERM);
    int status = 0;
    waitpid(xterm, &status, 0);
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(read.out.starts_with("IfVisual:30,180,")) << read.out;
    EXPECT_TRUE(read.err.starts_with("warning: another window covers column 30 rows ")) << read.err;
}

// A rule book against two fixture windows, from a file and from standard input: exactly the
// rules that match the window read, by line number and name.
TEST_F(TarnwickCommand, MatchPrintsTheRulesOfABookThatMatchTheWindow) {
    const xcb_window_t striped = activeWindow(320, 240);
    const xcb_window_t blue = fixture_->createWindow(Geometry{700, 150, 100, 100}, uniform(Blue));
    ASSERT_TRUE(fixture_->waitUntilActive(blue));
    std::vector<std::string> lines;  // both lines of a reading of the striped window, each point
    for (const POINT point : {POINT{50, 100}, POINT{5, 5}, POINT{300, 230}}) {
        std::string text = linesOf(expectedReading(shown_, client_, Preset, point));
        lines.push_back(text.substr(0, text.find('\n')));
        lines.push_back(secondLine(text));
    }
    const std::string book = "# striped window\r\nAt 50,100 = " + lines[0] + "\r\n" +
                             "Sized at 50,100: " + lines[1] + "\r\n\r\n" +
                             "Corner = IfVisualForcingSizing:5,5,640,480," +
                             lines[2].substr(lines[2].rfind(',') + 1) + "\r\n" + lines[3] + "\r\n" +
                             "Blue, any size = IfVisual:50,50," + std::string(32, '0') +
                             "\r\nFar corner " + lines[4] + "\r\n";
    char path[] = "/tmp/tarnwick-rules-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
    close(file);

    const std::string expected = "2\tAt 50,100\t" + lines[0] + "\n" + "3\tSized at 50,100\t" +
                                 lines[1] + "\n" + "6\t\t" + lines[3] + "\n" + "8\tFar corner\t" +
                                 lines[4] + "\n";
    for (const bool fromStandardInput : {false, true}) {
        SCOPED_TRACE(fromStandardInput ? "standard input" : "file");
        const Finished run =
            tarnwick({"--match", fromStandardInput ? "-" : path, "--window", hex(striped)}, {},
                     nullptr, fromStandardInput ? path : nullptr);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
    // The blue window is in front: one rule of the book is its.
    const Finished front = tarnwick({"--match", path});
    EXPECT_EQ(front.status, 0);
    EXPECT_EQ(front.out, "7\tBlue, any size\tIfVisual:50,50," + std::string(32, '0') + "\n");
    EXPECT_EQ(front.err, "");
    unlink(path);

    const Finished none =
        tarnwick({"--match", "-", "--window", hex(striped)}, {}, nullptr, "/dev/null");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "tarnwick: the rule book on standard input holds no rule (a rule begins with "
              "IfVisual: or IfVisualForcingSizing:)\n");
}

// A watch prints a line when the window repaints and when another one comes to the front, and
// SIGINT or SIGTERM end it with exit status 0, its X connection gone from the server.
TEST_F(TarnwickCommand, WatchPrintsChangesUntilASignalEndsIt) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string visual = linesOf(expectedReading(shown_, client_, Preset, {50, 100}));
    const std::string rule = visual.substr(0, visual.find('\n'));
    const std::vector<std::uint32_t> before = serverClients(server_->display());
    const std::regex stamped("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)");
    const auto says = [&](const std::string& expected, bool whole = true) {
        return [&, expected, whole](const std::string& line) {
            std::smatch parts;
            return std::regex_match(line, parts, stamped) &&
                   (whole ? parts[1] == expected : parts[1].str().starts_with(expected));
        };
    };

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        RunningProgram watch(TARNWICK_PROGRAM, {"--check", rule, "--watch", "--every", "0.5"},
                             {{"DISPLAY", server_->display()}});
        ASSERT_TRUE(watch.waitForLine(says("320 x 240: match")))
            << ::testing::PrintToString(watch.lines());
        EXPECT_EQ(serverClients(server_->display()).size(), before.size() + 1);
        if (signal == SIGINT) {
            // Rows 90 to 119 of column 50 turn yellow.
            const xcb_window_t patch =
                fixture_->createWindow(Geometry{40, 90, 30, 30}, uniform(Yellow), window);
            EXPECT_TRUE(watch.waitForLine(
                says("320 x 240: no match: sign 8 of 32 (scan down column 50, group 8: rows 93 "
                     "to 96): rule 1, window 0")))
                << ::testing::PrintToString(watch.lines());
            const xcb_window_t blue =
                fixture_->createWindow(Geometry{700, 150, 100, 100}, uniform(Blue));
            ASSERT_TRUE(fixture_->waitUntilActive(blue));
            EXPECT_TRUE(watch.waitForLine(says("100 x 100: no match: ", false)))
                << ::testing::PrintToString(watch.lines());
            fixture_->destroy(blue);
            fixture_->destroy(patch);
        }
        watch.signal(signal);
        EXPECT_EQ(watch.exitStatus(), 0);
        eventually([&] { return serverClients(server_->display()) == before; });
        EXPECT_EQ(serverClients(server_->display()), before) << "nothing left on the server";
        ASSERT_TRUE(fixture_->waitUntilActive(window));
    }
}

// Every window shown, listed by class, and a book held against all of them: each program's own
// rule, a rule that two programs match as a conflict, and a match that another window covers
// marked as such and no conflict.
TEST_F(TarnwickCommand, ListsTheWindowsAndFindsRulesThatMatchOtherPrograms) {
    struct Program {
        const char* name;
        Geometry client;
        Pattern pattern;
        xcb_window_t window = XCB_NONE;
        std::string rule;
    };
    Program programs[] = {{"Alpha", Geometry{20, 40, 200, 150}, stripes(), XCB_NONE, {}},
                          {"Beta", Geometry{300, 40, 200, 150}, uniform(Blue), XCB_NONE, {}},
                          {"Gamma", Geometry{600, 40, 200, 150}, uniform(Blue), XCB_NONE, {}}};
    for (Program& program : programs) {
        program.window = fixture_->createWindow(program.client, program.pattern);
        fixture_->setText(program.window, "WM_CLASS", "STRING",
                          std::string("fixture\0", 8) + program.name + std::string(1, '\0'));
        fixture_->setText(program.window, "_NET_WM_NAME", "UTF8_STRING",
                          std::string(program.name) + "\ttitle");
        ASSERT_TRUE(fixture_->waitUntilActive(program.window));
        const POINT origin = fixture_->clientOrigin(program.window);
        const Geometry client{origin.x, origin.y, program.client.width, program.client.height};
        const std::string lines = linesOf(
            expectedReading(screenShowing(ScreenWidth, ScreenHeight, {{client, program.pattern}}),
                            client, Preset, {50, 100}));
        program.rule = lines.substr(0, lines.find('\n'));
    }
    ASSERT_EQ(programs[1].rule, programs[2].rule);
    ASSERT_NE(programs[0].rule, programs[1].rule);

    const Finished listed = tarnwick({"--list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::string expected;
    for (auto program = std::rbegin(programs); program != std::rend(programs); ++program) {
        const POINT origin = fixture_->clientOrigin(program->window);
        expected += hex(program->window) + "\t200x150+" + std::to_string(origin.x) + "+" +
                    std::to_string(origin.y) + "\t" + program->name + "\t" + program->name +
                    "\\ttitle\n";
    }
    EXPECT_EQ(listed.out, expected);

    char path[] = "/tmp/tarnwick-rules-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const std::string book = "Alpha = " + programs[0].rule + "\nBlue = " + programs[1].rule + "\n";
    ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
    close(file);
    const auto matchOf = [&](const Program& program, const char* line, const char* name,
                             const char* marked = "") {
        return hex(program.window) + "\t" + program.name + "\t" + line + "\t" + name + "\t" +
               (line[0] == '1' ? programs[0].rule : programs[1].rule) + marked + "\n";
    };
    const Finished all = tarnwick({"--match", path, "--all"});
    EXPECT_EQ(all.status, 3) << all.err;
    EXPECT_EQ(all.out, matchOf(programs[2], "2", "Blue") + matchOf(programs[1], "2", "Blue") +
                           matchOf(programs[0], "1", "Alpha") + "conflict\t2\tBlue\t" +
                           programs[1].rule + "\tBeta\tGamma\n");

    // A menu over Gamma's scans: the front window's pixels, so its match proves nothing.
    const POINT gamma = fixture_->clientOrigin(programs[2].window);
    fixture_->createMenu(Geometry{gamma.x + 40, gamma.y + 90, 20, 20}, uniform(Blue));
    const Finished covered = tarnwick({"--match", path, "--all"});
    unlink(path);
    EXPECT_EQ(covered.status, 0) << covered.err;
    EXPECT_EQ(covered.out, matchOf(programs[2], "2", "Blue", "\tcovered") +
                               matchOf(programs[1], "2", "Blue") +
                               matchOf(programs[0], "1", "Alpha"));
}

// What scripts read is the same in every language, byte for byte: the rule lines, the verdicts,
// the fields of --match and --list, the conflict lines and the warnings' absence from standard
// output. Standard error and the help speak the language the system is set to.
TEST_F(TarnwickCommand, PrintsTheSameForScriptsInEveryLanguage) {
    const std::map<std::string, std::string> spanish = {
        {"LANG", "es_ES.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}};
    const std::map<std::string, std::string> english = {
        {"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}};
    // Two programs' windows that one rule matches, for a conflict line, and a striped window
    // past the screen's right edge, for a warning beside the rule lines.
    for (const char* program : {"Blue", "Azul"}) {
        const xcb_window_t blue = fixture_->createWindow(
            Geometry{program[0] == 'B' ? 20 : 200, 400, 100, 100}, uniform(Blue));
        fixture_->setText(blue, "WM_CLASS", "STRING",
                          std::string("fixture\0", 8) + program + std::string(1, '\0'));
        ASSERT_TRUE(fixture_->waitUntilActive(blue));
    }
    const xcb_window_t window =
        fixture_->createWindow(Geometry{ScreenWidth - 300, 150, 320, 240}, stripes());
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const std::string id = hex(window);
    const Finished read = tarnwick({"--read", "--window", id, "--at", "50,100"}, english);
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string visual = read.out.substr(0, read.out.find('\n'));
    const std::string sized = secondLine(read.out);
    char path[] = "/tmp/tarnwick-rules-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const std::string book = "Striped = " + visual + "\nSized: " + sized +
                             "\nBlue = IfVisual:50,50," + std::string(32, '0') + "\n";
    ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
    close(file);
    const std::vector<std::vector<std::string>> commands = {
        {"--read", "--window", id, "--at", "50,100"},
        {"--read", "--window", id, "--at", "290,100"},
        {"--check", visual, "--window", id},
        {"--check", "IfVisual:50,100," + std::string(32, '4'), "--window", id},
        {"--check", "IfVisualForcingSizing:50,100,321,240," + visual.substr(visual.rfind(',') + 1),
         "--window", id},
        {"--match", path, "--window", id},
        {"--match", path, "--all"},
        {"--list"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Finished inEnglish = tarnwick(arguments, english);
        const Finished inSpanish = tarnwick(arguments, spanish);
        EXPECT_FALSE(inEnglish.out.empty());
        EXPECT_EQ(inSpanish.out, inEnglish.out);
        EXPECT_EQ(inSpanish.status, inEnglish.status);
    }
    unlink(path);

    struct Case {
        const std::map<std::string, std::string>* environment;
        const char* help;
        const char* unknown;
        const char* offScreen;
    };
    const Case cases[] = {
        {&english, "Usage:\n", "tarnwick: unknown option \"--colour\" (see tarnwick --help)\n",
         "warning: the scans run off the screen at row 100 columns "},
        {&spanish, "Uso:\n", "tarnwick: opción desconocida \"--colour\" (véase tarnwick --help)\n",
         "aviso: los barridos salen de la pantalla en fila 100 columnas "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment->at("LANG"));
        const Finished help = tarnwick({"--help"}, *c.environment);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(c.help)) << help.out;
        const Finished unknown = tarnwick({"--read", "--colour"}, *c.environment);
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.err, c.unknown);
        const Finished off =
            tarnwick({"--read", "--window", id, "--at", "290,100"}, *c.environment);
        EXPECT_TRUE(off.err.starts_with(c.offScreen)) << off.err;
    }
}

// A standard stream that the caller closed is never taken by the X connection: a watch whose
// output goes nowhere ends at once with a write error, a warning for a closed standard error is
// lost rather than sent to the server, and a closed standard input is said to be closed.
TEST_F(TarnwickCommand, ClosedStandardStreamsStayOutOfTheXConnection) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string lines = linesOf(expectedReading(shown_, client_, Preset, {50, 100}));
    const std::string rule = lines.substr(0, lines.find('\n'));
    const std::map<std::string, std::string> display{{"DISPLAY", server_->display()}};
    const std::vector<std::string> watching = {"--check", rule,       "--watch",  "--every",
                                               "0.5",     "--window", hex(window)};
    const std::chrono::seconds soon(2);

    RunningProgram noOutput(TARNWICK_PROGRAM, watching, display, {.output = true});
    EXPECT_EQ(noOutput.exitStatus(soon), 1);
    EXPECT_EQ(noOutput.errors(), "tarnwick: cannot write to standard output\n");

    fixture_->createMenu(Geometry{client_.x + 40, client_.y + 80, 60, 40}, uniform(Yellow));
    RunningProgram noErrors(TARNWICK_PROGRAM, {"--read", "--window", hex(window), "--at", "50,100"},
                            display, {.error = true});
    ASSERT_TRUE(noErrors.waitForLine([](const std::string& line) {
        return line.starts_with("IfVisualForcingSizing:50,100,320,240,");
    }));
    EXPECT_EQ(noErrors.exitStatus(soon), 0) << "the warning went nowhere, not to the server";

    for (const char* input : {"--match", "--check"}) {
        RunningProgram noInput(TARNWICK_PROGRAM, {input, "-", "--window", hex(window)}, display,
                               {.input = true});
        EXPECT_EQ(noInput.exitStatus(soon), 2);
        const std::string said = noInput.errors();
        EXPECT_NE(said.find("standard input is closed"), std::string::npos) << said;
    }
}

// A watch ends when it cannot go on: its reader goes away (within one period, though nothing
// changes), or a signal comes during its delay.
TEST_F(TarnwickCommand, WatchEndsWithItsReaderOrASignalDuringTheDelay) {
    const xcb_window_t window = activeWindow(320, 240);
    const std::string lines = linesOf(expectedReading(shown_, client_, Preset, {50, 100}));
    const std::string rule = lines.substr(0, lines.find('\n'));
    const std::map<std::string, std::string> display{{"DISPLAY", server_->display()}};

    RunningProgram piped(TARNWICK_PROGRAM,
                         {"--check", rule, "--watch", "--every", "0.5", "--window", hex(window)},
                         display);
    ASSERT_TRUE(piped.waitForLine([](const std::string& line) { return line.ends_with("match"); }));
    piped.closeOutput();
    EXPECT_EQ(piped.exitStatus(std::chrono::seconds(2)), 1);
    EXPECT_EQ(piped.errors(), "") << "a reader that went away ends it without a word";

    const std::vector<std::uint32_t> before = serverClients(server_->display());
    RunningProgram delayed(TARNWICK_PROGRAM,
                           {"--check", rule, "--watch", "--delay", "60", "--window", hex(window)},
                           display);
    ASSERT_TRUE(eventually([&] {
        return serverClients(server_->display()).size() > before.size();
    })) << "it never connected";
    delayed.signal(SIGINT);
    EXPECT_EQ(delayed.exitStatus(std::chrono::seconds(2)), 0);
    EXPECT_TRUE(delayed.lines().empty());
}

// A white window with a column and a row that change colour at every pixel: the best point is
// where they cross, (150, 101); the next best lie along the row, nearest the left edge, at
// (33, 101) and (35, 101), where the row's scan starts just past a multiple of 4. A blue window
// covers part of the white, away from the cross (a child window, so that no window manager frames
// it), and is part of what is copied.
TEST_F(TarnwickCommand, SuggestsTheBestPointsOfAWindowBestFirst) {
    const xcb_window_t window = crossedWindow();
    ASSERT_NE(window, XCB_NONE);
    const POINT origin{client_.x, client_.y};
    const Geometry cover{10, 180, 60, 40};
    fixture_->createWindow(cover, uniform(Blue), window);
    shown_ = screenShowing(
        ScreenWidth, ScreenHeight,
        {{client_, crossed_},
         {{origin.x + cover.x, origin.y + cover.y, cover.width, cover.height}, uniform(Blue)}});

    std::string expected;
    for (const POINT point : {POINT{150, 101}, POINT{33, 101}, POINT{35, 101}}) {
        expected += linesOf(expectedReading(shown_, client_, Preset, point));
    }
    const Finished run = tarnwick({"--suggest", "--count", "3", "--window", hex(window)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(run.err.starts_with("tarnwick: one window watched; give another window"))
        << run.err;
    EXPECT_EQ(withoutTrialNotes(run.err), "");
}

// The same window with another one over the crossing, and its frame with it: no point whose scans
// meet that window is suggested, whatever the copies show there.
TEST_F(TarnwickCommand, SuggestsNoPointWhoseScansAnotherWindowCovers) {
    const xcb_window_t window = crossedWindow();
    ASSERT_NE(window, XCB_NONE);
    const POINT origin{client_.x, client_.y};
    const xcb_window_t over =
        fixture_->createWindow(Geometry{origin.x + 140, origin.y + 90, 30, 30}, uniform(Yellow));
    ASSERT_TRUE(fixture_->waitUntilActive(over));
    const Geometry frame = fixture_->frameOf(over);
    const platform::RECT covered{frame.x - origin.x, frame.y - origin.y,
                                 frame.x - origin.x + frame.width,
                                 frame.y - origin.y + frame.height};
    shown_ = screenShowing(ScreenWidth, ScreenHeight, {{client_, crossed_}});

    const Finished run = tarnwick({"--suggest", "--window", hex(window)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<rules::RuleLine> line = rules::parseRuleLine(secondLine(run.out)).rule;
    ASSERT_TRUE(line);
    const POINT point = line->point;
    EXPECT_FALSE(scansMeet(point, covered, client_.width, client_.height))
        << "the scans through " << point.x << "," << point.y << " meet the window over it";
    // Clear of it, the lines are those of a reading there.
    EXPECT_EQ(run.out, linesOf(expectedReading(shown_, client_, Preset, point)));
    EXPECT_EQ(withoutTrialNotes(run.err), "");
}

// A real program whose content moves: the rule suggested after watching it is the same in ten
// readings over the next twenty seconds (each reading waits two seconds by --delay).
TEST_F(TarnwickCommand, SuggestionsForRealProgramsThatTickLast) {
    const std::string display = server_->display();
    // A time shown as text is watched for a minute: over four seconds the tens of its seconds
    // most often stay as they are, so a point on them looks steady and fails within ten seconds.
    // A minute sees every digit change that may change in the next twenty seconds but the tens
    // of the minutes, so the terminal's time zone is set off by whole minutes to start a stretch
    // of ten, and those stay put through the test.
    const std::time_t now = std::time(nullptr);
    const std::string zone = "TZ=TWK-0:" + std::to_string((10 - (now / 60) % 10) % 10);
    const struct {
        const char* name;
        std::vector<std::string> program;
        const char* windowClass;
        std::vector<std::string> watch;
    } cases[] = {
        // A full turn of the seconds hand.
        {"xclock -update 1",
         {"xclock", "-display", display, "-update", "1", "-geometry", "164x164+600+300"},
         "xclock",
         {"--for", "60"}},
        {"xterm running watch -n1 date",
         {"env", zone, "xterm", "-display", display, "-geometry", "80x24+600+300", "-e", "watch",
          "-n1", "date"},
         "xterm",
         {"--for", "60"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpawnedProgram program(c.program);
        const Finished found = runProgram(
            "/usr/bin/xdotool", {"search", "--sync", "--onlyvisible", "--class", c.windowClass},
            {{"DISPLAY", display}});
        ASSERT_EQ(found.status, 0) << found.err;
        const std::string id = found.out.substr(0, found.out.find('\n'));
        std::vector<std::string> arguments{"--suggest", "--window", id};
        arguments.insert(arguments.end(), c.watch.begin(), c.watch.end());
        const Finished suggested = runProgram(TARNWICK_PROGRAM, arguments, {{"DISPLAY", display}},
                                              nullptr, nullptr, std::chrono::seconds(90));
        ASSERT_EQ(suggested.status, 0) << suggested.err;
        const std::string rule = suggested.out.substr(0, suggested.out.find('\n'));
        for (int reading = 0; reading < 10; ++reading) {
            const Finished check = tarnwick({"--check", rule, "--window", id, "--delay", "2"});
            EXPECT_EQ(check.out, "match\n") << "reading " << reading << " of " << rule;
        }
    }
}

// Two xedit windows on different files, given as examples, beside windows of other programs: the
// rule suggested matches both editors and none of the others.
TEST_F(TarnwickCommand, SuggestsForTwoDocumentsARuleOfBothAndOfNoOtherProgram) {
    const std::string display = server_->display();
    char folder[] = "/tmp/tarnwick-documents-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string sonnet = std::string(folder) + "/sonnet.txt";
    const std::string numbers = std::string(folder) + "/numbers.txt";
    std::ofstream(sonnet) << "Shall I compare thee to a summer's day?\n"
                             "Thou art more lovely and more temperate:\n"
                             "Rough winds do shake the darling buds of May,\n";
    {
        std::ofstream out(numbers);
        for (int i = 1000; i < 1040; ++i) {
            out << i << " " << i * i << "\n";
        }
    }
    std::vector<std::string> editors;
    std::vector<std::string> others;
    {
        const SpawnedProgram first(
            {"xedit", "-display", display, "-geometry", "500x400+20+20", sonnet});
        const SpawnedProgram second(
            {"xedit", "-display", display, "-geometry", "500x400+600+20", numbers});
        const SpawnedProgram logo({"xlogo", "-display", display, "-geometry", "200x200+20+600"});
        const SpawnedProgram calculator({"xcalc", "-display", display, "-geometry", "+600+550"});
        // The editors by their WM_CLASS class, as --list gives it, once all four are shown.
        EXPECT_TRUE(eventually([&] {
            editors.clear();
            others.clear();
            std::istringstream lines(tarnwick({"--list"}).out);
            for (std::string line; std::getline(lines, line);) {
                std::vector<std::string> fields;
                std::istringstream words(line);
                for (std::string field; std::getline(words, field, '\t');) {
                    fields.push_back(field);
                }
                if (fields.size() >= 3) {
                    (fields[2] == "Xedit" ? editors : others).push_back(fields[0]);
                }
            }
            return editors.size() == 2 && others.size() == 2;
        }));
        ASSERT_EQ(editors.size(), 2u);

        const Finished suggested =
            tarnwick({"--suggest", "--window", editors[0], "--window", editors[1]});
        ASSERT_EQ(suggested.status, 0) << suggested.err;
        EXPECT_NE(suggested.err.find("tested against " + std::to_string(others.size()) +
                                     " windows of other programs"),
                  std::string::npos)
            << suggested.err;
        const std::string rule = suggested.out.substr(0, suggested.out.find('\n'));
        const std::string book = std::string(folder) + "/rules";
        std::ofstream(book) << "Suggested = " << rule << "\n";
        const Finished matched = tarnwick({"--match", book, "--all"});
        std::set<std::string> matching;
        std::istringstream lines(matched.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("0x")) {
                matching.insert(line.substr(0, line.find('\t')));
            }
        }
        EXPECT_EQ(matching, std::set<std::string>(editors.begin(), editors.end())) << rule << "\n"
                                                                                   << matched.out;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(TarnwickCommand, SuggestsNothingForAPlainWindow) {
    const xcb_window_t window =
        fixture_->createWindow(Geometry{200, 150, 320, 240}, uniform(White));
    ASSERT_TRUE(fixture_->waitUntilActive(window));
    const Finished run = tarnwick({"--suggest"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(withoutTrialNotes(run.err),
              "tarnwick: no point to suggest: every steady point reads only 0 signs\n");
}

TEST_F(TarnwickCommand, SaysWhenAWindowIsNotThere) {
    const xcb_window_t gone = fixture_->createWindow(Geometry{200, 150, 100, 100}, stripes());
    fixture_->destroy(gone);
    const xcb_window_t iconified = fixture_->createWindow(Geometry{200, 150, 100, 100}, stripes());
    fixture_->iconify(iconified);
    for (const xcb_window_t window : {gone, iconified}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--read", "--window", hex(window)},
              {"--check", "IfVisual:1,2,0", "--window", hex(window)}}) {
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
    const Finished overflow = tarnwick({"--check", "IfVisual:2147483647,0,0"});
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
    std::string version;
    for (const std::string& line : cli::versionText()) {
        version += line + "\n";
    }
    EXPECT_EQ(runProgram(TARNWICK_PROGRAM, {"--version"}, noDisplay).out, version);

    const Finished noX = runProgram(TARNWICK_PROGRAM, {"--read"}, noDisplay);
    EXPECT_EQ(noX.status, 1);
    EXPECT_EQ(noX.out, "");
    EXPECT_TRUE(noX.err.starts_with("tarnwick: no X display")) << noX.err;
    EXPECT_EQ(std::count(noX.err.begin(), noX.err.end(), '\n'), 1) << noX.err;

    // At the cursor, which must lie on the window named for there to be a reading to lose.
    fixture_->warpPointer(client_.x + 10, client_.y + 10);
    const Finished full = tarnwick({"--read", "--window", hex(window)}, {}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tarnwick: cannot write to standard output\n");
}

// Under a compositor, a window beside the one read casts its shadow onto the row's last pixels:
// --read, --check and --match each warn of it on standard error, naming the pixels as the
// covered warning does (--match names the book and its line, and with --all the window and its
// program too, as its off-screen warnings do), and print what the screen shows. Without a
// compositor nothing is said.
TEST_F(TarnwickCommand, WarnsWhereACompositorShowsAShadowOnTheScans) {
    const auto warning = [](const std::string& named) {
        return "warning: " + named +
               "the screen differs from the window there: a shadow or a fading window \\(row 60 "
               "columns 2[0-9][0-9]-281\\)\n";
    };
    const std::regex warned(warning(""));
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "under picom" : "without a compositor");
        std::optional<RunningCompositor> compositor;
        if (composited) {
            compositor.emplace(server_->display());
        }
        const xcb_window_t window =
            fixture_->createWindow(Geometry{100, 100, 300, 240}, uniform(White));
        ASSERT_TRUE(fixture_->waitUntilActive(window));
        const POINT origin = fixture_->clientOrigin(window);
        // Its frame begins 6 pixels after the row's last one, 281.
        const xcb_window_t beside = fixture_->createWindow(
            Geometry{origin.x + 288, origin.y + 20, 100, 100}, uniform(Blue));
        ASSERT_TRUE(fixture_->waitUntilActive(beside));
        const std::map<std::string, std::string> english = {{"LC_ALL", "C"}};

        Finished read;
        // The windows fade in as they open: until then the whole scans differ. Without a
        // compositor there is nothing to wait for.
        const bool settled = eventually(
            [&] {
                read = tarnwick({"--read", "--window", hex(window), "--at", "250,60"}, english);
                return read.status == 0 && std::regex_match(read.err, warned);
            },
            composited ? EventuallyBudget : std::chrono::milliseconds(0));
        EXPECT_EQ(settled, composited) << read.err;
        EXPECT_EQ(read.status, 0) << read.err;
        if (!composited) {
            EXPECT_EQ(read.err, "");
        }
        char path[] = "/tmp/tarnwick-rules-XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        const std::string book = read.out.substr(0, read.out.find('\n') + 1);
        ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
        close(file);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--check", secondLine(read.out)},
              std::vector<std::string>{"--match", path}}) {
            SCOPED_TRACE(arguments.front());
            std::vector<std::string> named = arguments;
            named.insert(named.end(), {"--window", hex(window)});
            const Finished run = tarnwick(named, english);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, arguments.front() == "--check" ? "match\n" : "1\t\t" + book);
            if (composited) {
                const std::string line =
                    arguments.front() == "--check" ? "" : std::string(path) + ":1: ";
                EXPECT_TRUE(std::regex_match(run.err, std::regex(warning(line)))) << run.err;
            } else {
                EXPECT_EQ(run.err, "");
            }
        }
        const Finished all = tarnwick({"--match", path, "--all"}, english);
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_NE(all.out.find(hex(window) + "\t"), std::string::npos) << all.out;
        const std::regex named("(^|\n)" +
                               warning(hex(window) + " [^\n]*: " + std::string(path) + ":1: "));
        EXPECT_EQ(std::regex_search(all.err, named), composited) << all.err;
        unlink(path);
        fixture_->destroy(beside);
        fixture_->destroy(window);
        fixture_->sync();
    }
}

// Beside the crossing, a window whose frame begins just after the row through the best point,
// 150,101: under picom its shadow falls on that row's last pixels, steady from copy to copy, so
// only the comparison with the window's own contents keeps the suggestion off it. Without a
// compositor the best point is suggested.
TEST_F(TarnwickCommand, SuggestsNoPointWhereACompositorShowsAShadow) {
    const std::map<std::string, std::string> english = {{"LC_ALL", "C"}};
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "under picom" : "without a compositor");
        std::optional<RunningCompositor> compositor;
        if (composited) {
            compositor.emplace(server_->display());
        }
        const xcb_window_t window = crossedWindow();
        ASSERT_NE(window, XCB_NONE);
        const xcb_window_t beside = fixture_->createWindow(
            Geometry{client_.x + 186, client_.y + 70, 100, 100}, uniform(Blue));
        ASSERT_TRUE(fixture_->waitUntilActive(beside));
        const Geometry frame = fixture_->frameOf(beside);
        // Clear of the best point's scans (the row ends at 181), within picom's shadow of them
        // (15 pixels before the frame).
        ASSERT_GT(frame.x - client_.x, 181);
        ASSERT_LE(frame.x - client_.x, 188);
        ASSERT_LT(frame.y - client_.y, 101);
        shown_ = screenShowing(ScreenWidth, ScreenHeight, {{client_, crossed_}});
        // The windows fade in as they open, and the shadow with them: the copies begin once what
        // the root shows of the crossing and the shadow has stayed the same for 30 looks in a row
        // (a fade moves on every 10 ms), so that only the shadow is left to tell from the window.
        xcb_connection_t* c = fixture_->connection();
        std::vector<std::uint8_t> shown;
        int unchanged = 0;
        ASSERT_TRUE(eventually([&] {
            const auto image = platform::x11::own(xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, fixture_->root(),
                              static_cast<std::int16_t>(client_.x),
                              static_cast<std::int16_t>(client_.y), 320, 240, ~0u),
                nullptr));
            if (!image) {
                return false;
            }
            const std::uint8_t* data = xcb_get_image_data(image.get());
            std::vector<std::uint8_t> now(data, data + xcb_get_image_data_length(image.get()));
            unchanged = now == shown ? unchanged + 1 : 0;
            shown = std::move(now);
            return unchanged >= 30;
        }));

        const Finished run =
            tarnwick({"--suggest", "--count", "1", "--for", "1", "--window", hex(window)}, english);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(withoutTrialNotes(run.err), "");
        const std::optional<rules::RuleLine> line = rules::parseRuleLine(secondLine(run.out)).rule;
        ASSERT_TRUE(line);
        const POINT point = line->point;
        const std::string at = std::to_string(point.x) + "," + std::to_string(point.y);
        SCOPED_TRACE("suggested " + at);
        if (composited) {
            EXPECT_FALSE(point.x == 150 && point.y == 101);
            // The best point reads through the shadow, and the suggested one does not.
            const Finished best =
                tarnwick({"--read", "--window", hex(window), "--at", "150,101"}, english);
            EXPECT_NE(best.err.find("the screen differs from the window there"), std::string::npos)
                << best.err;
            const Finished suggested =
                tarnwick({"--read", "--window", hex(window), "--at", at}, english);
            EXPECT_EQ(suggested.err, "");
            EXPECT_EQ(suggested.out, run.out);
        } else {
            EXPECT_EQ(at, "150,101");
        }
        EXPECT_EQ(run.out, linesOf(expectedReading(shown_, client_, Preset, point)));
        fixture_->destroy(beside);
        fixture_->destroy(window);
        fixture_->sync();
    }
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

    // A book of rules at 15 distinct points: one copy, whose points' pixels are asked for
    // together, so the round trips are those of one reading.
    std::string book;
    for (std::int32_t i = 0; i < 15; ++i) {
        const std::string lines =
            linesOf(expectedReading(shown_, client_, Preset, {(i * 37) % 320, (i * 53) % 240}));
        book += lines.substr(0, lines.find('\n')) + "\n";
    }
    char path[] = "/tmp/tarnwick-rules-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, book.data(), book.size()), static_cast<ssize_t>(book.size()));
    close(file);
    proxy.reset();
    const Finished run =
        tarnwick({"--match", path, "--window", hex(window)}, {{"DISPLAY", proxy.display()}});
    unlink(path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 15);
    EXPECT_LE(proxy.count().roundTrips, 5u);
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
        {"--check", "IfVisual:50,100,0", "--window", hex(window)},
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

class TarnwickCommandWithoutWindowManager : public ServerTest<false> {
  protected:
    Finished tarnwick(const std::vector<std::string>& arguments) {
        return runProgram(TARNWICK_PROGRAM, arguments, {{"DISPLAY", server_->display()}});
    }
};

// Windows that show nothing to read: one line that says why, exit 1, nothing on standard output,
// and a flat rule of their size never matches.
TEST(TarnwickCommandOnTwoScreens, SaysWhyThereIsNothingToRead) {
    const XServer server(XServer::Options{.screen = "1280x1024x24",
                                          .windowManager = false,
                                          .extraArguments = {"-screen", "1", "640x480x24"}});
    FixtureDisplay fixture(server.display());
    FixtureDisplay second(server.display() + ".1");
    const auto tarnwick = [&](const std::vector<std::string>& arguments) {
        return runProgram(TARNWICK_PROGRAM, arguments, {{"DISPLAY", server.display()}});
    };
    const Geometry inside{100, 100, 200, 150};
    const std::string flat = "IfVisualForcingSizing:50,50,200,150," + std::string(32, '0');
    struct Case {
        const char* name;
        xcb_window_t window;
        std::string says;  // after "tarnwick: "
    };
    const xcb_window_t gone = fixture.createWindow(inside, uniform(Blue));
    fixture.destroy(gone);
    const xcb_window_t iconified = fixture.createWindow(inside, uniform(Blue));
    fixture.iconify(iconified);
    const xcb_window_t offScreen =
        fixture.createWindow(Geometry{5000, 5000, 200, 150}, uniform(Blue));
    const xcb_window_t otherScreen = second.createWindow(inside, uniform(Blue));
    const xcb_window_t cursorOutside = fixture.createWindow(inside, uniform(Blue));
    fixture.warpPointer(20, 20);
    const auto noPixel = [](xcb_window_t window) {
        return "no pixel of the reading lies on the screen: window " + hex(window) +
               " is off the screen or on another screen";
    };
    const Case cases[] = {
        {"gone", gone, "window " + hex(gone) + " does not exist or is not shown"},
        {"iconified", iconified, "window " + hex(iconified) + " does not exist or is not shown"},
        {"wholly off the screen", offScreen, noPixel(offScreen)},
        {"on another X screen", otherScreen, noPixel(otherScreen)},
    };
    const std::vector<std::string> commands[] = {{"--read", "--at", "50,50"}, {"--check", flat}};
    const auto expectNothing = [&](std::vector<std::string> arguments, xcb_window_t window,
                                   const std::string& says) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        arguments.insert(arguments.end(), {"--window", hex(window)});
        const Finished run = tarnwick(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwick: " + says + "\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::string>& command : commands) {
            expectNothing(command, c.window, c.says);
        }
    }
    expectNothing({"--read"}, cursorOutside,
                  "the mouse cursor is outside the client area of window " + hex(cursorOutside) +
                      "; give --at X,Y to read at a point of it");
    // With the cursor on it, the same window reads.
    fixture.warpPointer(inside.x + 50, inside.y + 50);
    const Finished read = tarnwick({"--read", "--window", hex(cursorOutside)});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(read.out.starts_with("IfVisual:50,50,")) << read.out;
}

// The X server goes away while the command waits out its --delay: it says so, not that no window
// is in front.
TEST(TarnwickCommandWithoutServer, SaysThatTheConnectionBrokeDuringTheDelay) {
    auto server = std::make_unique<XServer>(
        XServer::Options{.screen = "640x480x24", .windowManager = false, .extraArguments = {}});
    std::optional<Connection> watcher(connectTo(server->display().c_str()));
    const std::size_t before = serverClients(watcher->get()).size();
    Finished run;
    std::thread command([&, display = server->display()] {
        run = runProgram(TARNWICK_PROGRAM, {"--read", "--delay", "10"}, {{"DISPLAY", display}});
    });
    // Once its connection is made, and long before the delay is over, the server stops.
    EXPECT_TRUE(eventually([&] { return serverClients(watcher->get()).size() > before; }))
        << "the command never connected";
    watcher.reset();
    server.reset();
    command.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarnwick: the X connection broke\n");
}

// A watch whose X server goes away says so once and ends, rather than looking on for ever.
TEST(TarnwickCommandWithoutServer, WatchEndsWhenTheConnectionBreaks) {
    auto server = std::make_unique<XServer>(
        XServer::Options{.screen = "640x480x24", .windowManager = false, .extraArguments = {}});
    FixtureDisplay fixture(server->display());
    const xcb_window_t window = fixture.createWindow(Geometry{0, 0, 200, 200}, uniform(Blue));
    RunningProgram watch(
        TARNWICK_PROGRAM,
        {"--check", "IfVisual:50,50,0", "--watch", "--every", "0.5", "--window", hex(window)},
        {{"DISPLAY", server->display()}});
    ASSERT_TRUE(watch.waitForLine([](const std::string& line) {
        return line.find("no match") != std::string::npos;
    })) << ::testing::PrintToString(watch.lines());
    server.reset();
    EXPECT_TRUE(watch.waitForLine([](const std::string& line) {
        return line.ends_with(" the X connection broke");
    })) << ::testing::PrintToString(watch.lines());
    EXPECT_EQ(watch.exitStatus(), 1);
}

// One state of a window that another client changes nonstop.
struct WindowState {
    Geometry client;
    Pattern pattern;
};

// A window that a client of its own destroys and creates again, resizes, moves and repaints
// nonstop, in the foreground (it holds the input focus while it exists). Each change is one
// request that the server carries out whole: a new background is set while nothing exposes the
// window, then one ConfigureWindow (which repaints a resized window with it) or one ClearArea
// shows it. So every moment of the screen shows the window in one of `states`, or no window.
class FlippingWindow {
  public:
    FlippingWindow(const std::string& display, std::vector<WindowState> states)
        : states_(std::move(states)), thread_([this, display] { run(display); }) {}
    FlippingWindow(const FlippingWindow&) = delete;
    FlippingWindow& operator=(const FlippingWindow&) = delete;
    ~FlippingWindow() {
        done_ = true;
        thread_.join();
    }

    // The window now, or the last one there was.
    xcb_window_t window() const { return window_; }
    // How many times it went from one state to the next.
    unsigned long changes() const { return changes_; }

  private:
    void run(const std::string& display) {
        FixtureDisplay fixture(display);
        xcb_connection_t* c = fixture.connection();
        std::vector<xcb_pixmap_t> backgrounds;
        for (const WindowState& state : states_) {
            backgrounds.push_back(fixture.patternPixmap(
                static_cast<std::uint16_t>(state.client.width),
                static_cast<std::uint16_t>(state.client.height), state.pattern));
        }
        const auto start = std::chrono::steady_clock::now();
        while (!done_) {
            const xcb_window_t window =
                fixture.createWindow(states_.front().client, states_.front().pattern);
            fixture.focus(window);
            window_ = window;
            for (int round = 0; round < 50 && !done_; ++round) {
                for (std::size_t i = 1; i <= states_.size() && !done_; ++i) {
                    const WindowState& from = states_[i - 1];
                    const WindowState& to = states_[i % states_.size()];
                    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP,
                                                 &backgrounds[i % states_.size()]);
                    const Geometry& a = from.client;
                    const Geometry& b = to.client;
                    if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) {
                        const std::uint32_t values[] = {static_cast<std::uint32_t>(b.x),
                                                        static_cast<std::uint32_t>(b.y),
                                                        static_cast<std::uint32_t>(b.width),
                                                        static_cast<std::uint32_t>(b.height)};
                        xcb_configure_window(c, window,
                                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                             values);
                    } else {
                        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
                    }
                    fixture.sync();
                    ++changes_;
                    // Nonstop and paced by turns, so that readings between two changes happen
                    // as well as readings across many.
                    if ((std::chrono::steady_clock::now() - start) / Phase % 2 == 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                }
            }
            fixture.destroy(window);
        }
        for (const xcb_pixmap_t pixmap : backgrounds) {
            xcb_free_pixmap(c, pixmap);
        }
        fixture.sync();
    }

    const std::vector<WindowState> states_;
    static constexpr std::chrono::milliseconds Phase{150};
    std::atomic<bool> done_ = false;
    std::atomic<xcb_window_t> window_ = 0;
    std::atomic<unsigned long> changes_ = 0;
    std::thread thread_;
};

// Small and white, then large and striped, moved, repainted in columns: a reading that took its
// size from one state and its pixels from another shows.
std::vector<WindowState> flippingStates() {
    const Pattern columns = [](std::int32_t x, std::int32_t) { return x % 2 == 0 ? Red : Blue; };
    return {{{200, 150, 100, 100}, uniform(White)},
            {{200, 150, 300, 250}, stripes()},
            {{420, 330, 300, 250}, stripes()},
            {{420, 330, 300, 250}, columns}};
}

constexpr POINT RacePoint{50, 50};

// The lines of a reading of each state, as the command line prints them.
std::vector<std::string> oracleOf(const std::vector<WindowState>& states, std::int32_t width,
                                  std::int32_t height) {
    std::vector<std::string> oracle;
    for (const WindowState& state : states) {
        oracle.push_back(
            linesOf(expectedReading(screenShowing(width, height, {{state.client, state.pattern}}),
                                    state.client, Preset, RacePoint)));
    }
    return oracle;
}

bool isOneLineOfTarnwick(const std::string& text) {
    return text.starts_with("tarnwick: ") && text.find('\n') == text.size() - 1;
}

// Readings through the command line of a window that is destroyed, created again, resized, moved
// and repainted all the time: each is of one state, or nothing with one line that says why; a
// window that is gone is never read as a client area of 0 x 0, nor matched as one. A rule book of
// every state's lines at two points, read from one copy, matches exactly the rules of one state.
TEST_F(TarnwickCommandWithoutWindowManager, ReadsAWindowThatKeepsChangingWholeOrNotAtAll) {
    const std::vector<WindowState> states = flippingStates();
    const std::vector<std::string> oracle = oracleOf(states, ScreenWidth, ScreenHeight);
    std::vector<std::string> rules;
    std::vector<std::set<std::string>> linesOfState(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        const Pattern shown =
            screenShowing(ScreenWidth, ScreenHeight, {{states[i].client, states[i].pattern}});
        for (const POINT point : {RacePoint, POINT{20, 80}}) {
            const std::string text =
                linesOf(expectedReading(shown, states[i].client, Preset, point));
            for (const std::string& line : {text.substr(0, text.find('\n')), secondLine(text)}) {
                rules.push_back(line);
                linesOfState[i].insert(line);
            }
        }
    }
    std::vector<std::string> matchOf(states.size());  // what --match prints for each state
    std::string book;
    for (std::size_t j = 0; j < rules.size(); ++j) {
        book += rules[j] + "\n";
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (linesOfState[i].contains(rules[j])) {
                matchOf[i] += std::to_string(j + 1) + "\t\t" + rules[j] + "\n";
            }
        }
    }
    char bookPath[] = "/tmp/tarnwick-race-rules-XXXXXX";
    const int bookFile = mkstemp(bookPath);
    ASSERT_GE(bookFile, 0);
    ASSERT_EQ(write(bookFile, book.data(), book.size()), static_cast<ssize_t>(book.size()));
    close(bookFile);
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        const xcb_window_t steady = fixture_->createWindow(states[i].client, states[i].pattern);
        fixture_->focus(steady);
        const Finished run = tarnwick({"--read", "--at", "50,50"});
        EXPECT_EQ(run.out, oracle[i]) << run.err;
        const Finished matched = tarnwick({"--match", bookPath});
        EXPECT_EQ(matched.out, matchOf[i]) << matched.err;
        fixture_->destroy(steady);
    }

    constexpr int Readers = 4;
    constexpr int RunsEach = 500;
    enum class Kind { Read, Check, Match };
    struct Run {
        Kind kind = Kind::Read;
        Finished finished;
    };
    // The last reader runs the book.
    std::vector<std::vector<Run>> runs(Readers + 1);
    {
        const FlippingWindow flipping(server_->display(), states);
        ASSERT_TRUE(eventually([&] { return flipping.window() != 0; }))
            << "the flipping window never came";
        std::vector<std::thread> readers;
        for (int reader = 0; reader <= Readers; ++reader) {
            readers.emplace_back([&, reader] {
                for (int i = 0; i < RunsEach; ++i) {
                    const Kind kind = reader == Readers ? Kind::Match
                                      : i % 3 == 2      ? Kind::Check
                                                        : Kind::Read;
                    std::vector<std::string> arguments =
                        kind == Kind::Match ? std::vector<std::string>{"--match", bookPath}
                        : kind == Kind::Check
                            ? std::vector<std::string>{"--check",
                                                       "IfVisualForcingSizing:50,50,0,0,0"}
                            : std::vector<std::string>{"--read", "--at", "50,50"};
                    if (i % 2 == 1) {
                        arguments.insert(arguments.end(), {"--window", hex(flipping.window())});
                    }
                    runs[reader].push_back({kind, tarnwick(arguments)});
                }
            });
        }
        for (std::thread& reader : readers) {
            reader.join();
        }
        EXPECT_GT(flipping.changes(), 0u);
    }

    unlink(bookPath);
    int whole = 0;
    int wholeBooks = 0;
    int nothing = 0;
    std::map<std::string, int> why;
    for (const std::vector<Run>& reader : runs) {
        for (const Run& run : reader) {
            const Finished& f = run.finished;
            SCOPED_TRACE(f.out + f.err);
            if (run.kind == Kind::Match && f.status == 0) {
                EXPECT_NE(std::find(matchOf.begin(), matchOf.end(), f.out), matchOf.end());
                EXPECT_EQ(f.err, "");
                ++wholeBooks;
            } else if (run.kind == Kind::Check) {
                // A client area of 0 x 0 is no state of the window: never a match.
                EXPECT_EQ(f.status, 1);
                EXPECT_TRUE((f.out.starts_with("no match: client size: rule 0 x 0, window ") &&
                             f.err.empty()) ||
                            (f.out.empty() && isOneLineOfTarnwick(f.err)));
            } else if (f.status == 0) {
                EXPECT_NE(std::find(oracle.begin(), oracle.end(), f.out), oracle.end());
                EXPECT_EQ(f.err, "");
                ++whole;
            } else {
                EXPECT_EQ(f.status, 1);
                EXPECT_EQ(f.out, "");
                EXPECT_TRUE(isOneLineOfTarnwick(f.err));
                ++nothing;
                std::string reason = f.err;
                if (const std::size_t id = reason.find(" 0x"); id != std::string::npos) {
                    reason.replace(id + 1, reason.find(' ', id + 1) - id - 1, "ID");
                }
                ++why[reason];
            }
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(wholeBooks, 0);
    std::cout << whole << " whole readings, " << wholeBooks << " whole books, " << nothing
              << " with nothing to read\n";
    for (const auto& [line, count] : why) {
        std::cout << count << " x " << line;
    }
}

// The window program's tick under the same window: each reading it logs is of one state, or its
// report says that the window changed under it, which the cross view hints; a window already gone
// reads as the failed calls read, and none in front logs an empty line.
TEST_F(TarnwickCommandWithoutWindowManager, TicksLogWholeStatesOrHintThatTheWindowChanged) {
    const std::vector<WindowState> states = flippingStates();
    std::vector<std::u16string> oracle;
    for (const std::string& lines : oracleOf(states, ScreenWidth, ScreenHeight)) {
        std::u16string text(lines.begin(), lines.end() - 1);
        text.replace(text.find(u'\n'), 1, u"\r\n");
        oracle.push_back(text + u"\r\n");
    }
    RecordingWidgets widgets;
    ui::FormTarnwick form(widgets, *screen_);
    form.OnChoosePreset();
    widgets.type(ui::ElementId::TextX, u"50");
    widgets.type(ui::ElementId::TextY, u"50");
    int whole = 0;
    int changed = 0;
    {
        const FlippingWindow flipping(server_->display(), states);
        // At least 400 ticks, and on a slow machine on until one read a whole state.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int tick = 0;
             tick < 400 || (whole == 0 && std::chrono::steady_clock::now() < deadline); ++tick) {
            widgets.type(ui::ElementId::TextSigns2, u"");
            form.OnTimerTick();
            const std::u16string logged = widgets.state(ui::ElementId::TextSigns2).text;
            const std::optional<ModuleMain::ReadingReport>& report = form.lastReports().last();
            SCOPED_TRACE(std::string(logged.begin(), logged.end()));
            if (std::find(oracle.begin(), oracle.end(), logged) != oracle.end()) {
                ++whole;
            } else if (report && report->windowChanged) {
                ++changed;
            } else if (report) {
                EXPECT_EQ(report->width, 0);
                EXPECT_EQ(report->height, 0);
            } else {
                EXPECT_EQ(logged, u"\r\n");
            }
        }
    }
    EXPECT_GT(whole, 0);
    std::cout << whole << " whole readings, " << changed << " hinted as changing\n";
}

TEST_F(TarnwickCommandWithoutWindowManager, SaysWhenNoWindowIsInTheForeground) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,0"}}) {
        const Finished run =
            runProgram(TARNWICK_PROGRAM, arguments, {{"DISPLAY", server_->display()}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwick: no window is in the foreground\n");
    }
}

}  // namespace
}  // namespace tarnwick::testing::x11
