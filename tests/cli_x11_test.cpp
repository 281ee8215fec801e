// The real tarnwick program run as a script runs it, on an X server of its own with openbox: what
// it prints for fixture windows of known pixels, its verdicts on rule lines and its exit statuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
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
// standard input comes from the file `standardInput`, or is empty.
Finished runProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const char* standardOutput = nullptr, const char* standardInput = nullptr) {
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

// A program that runs on until told to end: its standard output line by line as it comes.
class RunningProgram {
  public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
        SpawnWords spawn(program, arguments, environment);
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, spawn.argv.data(),
                                       spawn.envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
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
        if (output_ >= 0) {
            close(output_);
        }
    }

    // Reads lines until one satisfies `wanted`, for at most 20 seconds; every line read is kept.
    template <class Wanted>
    bool waitForLine(Wanted wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
    // Its exit status once it has ended by itself, within 20 seconds; -1 otherwise.
    int exitStatus() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            usleep(10000);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

// The resource-id bases of the server's clients, as the X-Resource extension reports them: the
// server's own count of who is connected.
std::vector<std::uint32_t> serverClients(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    std::vector<std::uint32_t> bases;
    xcb_extension_t resource{"X-Resource", 0};
    // QueryClients: no fields after the header.
    struct {
        std::uint8_t major;
        std::uint8_t minor;
        std::uint16_t length;
    } request{};
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t header{1, &resource, 1, 0};
    const unsigned sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &header);
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<std::uint8_t*>(xcb_wait_for_reply(connection, sequence, &error));
    if (reply != nullptr) {
        std::uint32_t count = 0;
        std::memcpy(&count, reply + 8, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t base = 0;
            std::memcpy(&base, reply + 32 + 8 * i, 4);
            bases.push_back(base);
        }
    } else {
        ADD_FAILURE() << "no X-Resource answer";
    }
    std::free(reply);
    std::free(error);
    xcb_disconnect(connection);
    std::sort(bases.begin(), bases.end());
    return bases;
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read.err.empty() && std::chrono::steady_clock::now() < deadline) {
        xdotool({"mousemove", "--sync", x, y});
        xdotool({"keydown", "Control_L"});
        xdotool({"mousedown", "1"});
        for (int poll = 0; poll < 10 && read.err.empty(); ++poll) {
            read = tarnwick(arguments);
        }
        release();
    }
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
        int polls = 0;
        while (serverClients(server_->display()) != before && polls++ < 2000) {
            usleep(10000);
        }
        EXPECT_EQ(serverClients(server_->display()), before) << "nothing left on the server";
        ASSERT_TRUE(fixture_->waitUntilActive(window));
    }
}

// A white window with a column and a row that change colour at every pixel: the best point is
// where they cross, (150, 101); the next best lie along the row, nearest the left edge, at
// (33, 101) and (35, 101), where the row's scan starts just past a multiple of 4. A blue window
// covers part of the white, away from the cross (a child window, so that no window manager frames
// it), and is part of what is copied.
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

    std::string expected;
    for (const POINT point : {POINT{150, 101}, POINT{33, 101}, POINT{35, 101}}) {
        expected += linesOf(expectedReading(shown_, client_, Preset, point));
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
