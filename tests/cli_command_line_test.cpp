// The command line over the in-memory screen: strict arguments, the lines a reading prints, the
// check's verdicts and every exit status.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forwarding_screen.h"
#include "support/cli_usage_cases.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/screen_assertions.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;
using cli::Action;
using platform::HWND;
using platform::POINT;

constexpr COLORREF Red = platform::RGB(255, 0, 0);
constexpr COLORREF Blue = platform::RGB(0, 0, 255);

// Columns alternating red and blue: down a column nothing changes, along a row every pixel does.
FakeWindow striped(std::int32_t width, std::int32_t height) {
    FakeWindow window = FakeWindow::painted(
        width, height, [](std::int32_t x, std::int32_t) { return x % 2 == 0 ? Red : Blue; });
    window.origin = {300, 200};
    return window;
}

const std::string StripedSigns = std::string(16, '0') + "2" + std::string(15, '4');

class RecordingConsole : public cli::Console {
  public:
    void out(std::string_view line) override { out_.emplace_back(line); }
    void err(std::string_view line) override { err_.emplace_back(line); }
    bool finish() override { return delivers; }

    bool delivers = true;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
};

class CommandLine : public ::testing::Test {
  protected:
    struct Result {
        std::optional<int> status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };

    Result run(std::vector<std::string> arguments) {
        RecordingConsole console;
        console.delivers = delivers_;
        cli::Environment environment{
            .connect = [this]() -> std::unique_ptr<platform::Screen> {
                ++connects_;
                if (!connectFailure_.empty()) {
                    throw std::runtime_error(connectFailure_);
                }
                return std::make_unique<platform::ForwardingScreen>(screen_);
            },
            .wait =
                [this](std::chrono::milliseconds delay) {
                    waits_.push_back(delay);
                    callsBeforeWait_ = screen_.calls().size();
                },
        };
        const std::optional<int> status = cli::runCommandLine(arguments, environment, console);
        EXPECT_TRUE(allReleased(screen_));
        return {status, console.out_, console.err_};
    }

    HWND showStriped(std::int32_t width = 200, std::int32_t height = 150) {
        const HWND window = screen_.addWindow(striped(width, height));
        screen_.setForeground(window);
        return window;
    }

    MemoryScreen screen_;
    int connects_ = 0;
    std::string connectFailure_;
    bool delivers_ = true;
    std::vector<std::chrono::milliseconds> waits_;
    std::size_t callsBeforeWait_ = 0;
};

std::vector<std::string> linesOf(const std::u16string& reading) {
    const std::string text(reading.begin(), reading.end());
    const std::size_t lineBreak = text.find("\r\n");
    return {text.substr(0, lineBreak), text.substr(lineBreak + 2)};
}

TEST_F(CommandLine, RefusesWhatIsNotQuiteRight) {
    showStriped();
    for (const UsageCase& c : usageCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Usage));
        EXPECT_EQ(result.err, std::vector<std::string>{usageLine(c.problem)});
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_EQ(connects_, 0) << "a usage error never reaches the screen";
}

TEST(Parse, ReadsEachFormAndOrder) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<POINT> at;
        std::optional<std::uint32_t> window;
        std::chrono::milliseconds delay;
    };
    const Case cases[] = {
        {{}, Action::Window, {}, {}, 0ms},
        {{"--read"}, Action::Read, {}, {}, 0ms},
        {{"--read", "--at", "50,100"}, Action::Read, POINT{50, 100}, {}, 0ms},
        {{"--at=-40,10", "--read"}, Action::Read, POINT{-40, 10}, {}, 0ms},
        {{"--read", "--at", "-2147483648,2147483647"},
         Action::Read,
         POINT{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
         {},
         0ms},
        {{"--read", "--window", "0x2a00007"}, Action::Read, {}, 0x2a00007, 0ms},
        {{"--read", "--window", "0X2A00007"}, Action::Read, {}, 0x2a00007, 0ms},
        {{"--read", "--window=44040199"}, Action::Read, {}, 44040199, 0ms},
        {{"--read", "--window", "0xFFFFFFFF"}, Action::Read, {}, 0xFFFFFFFF, 0ms},
        {{"--read", "--window", "4294967295"}, Action::Read, {}, 0xFFFFFFFF, 0ms},
        {{"--read", "--delay", "3"}, Action::Read, {}, {}, 3000ms},
        {{"--read", "--delay", "0"}, Action::Read, {}, {}, 0ms},
        {{"--read", "--delay", "0.5"}, Action::Read, {}, {}, 500ms},
        {{"--read", "--delay", "1.2345"}, Action::Read, {}, {}, 1234ms},
        {{"--read", "--delay", "2147483647"}, Action::Read, {}, {}, 2147483647000ms},
        {{"--delay", "2", "--window", "12", "--at", "1,2", "--read"},
         Action::Read,
         POINT{1, 2},
         12,
         2000ms},
        {{"--check", "IfVisual:50,100,0"}, Action::Check, {}, {}, 0ms},
        {{"--check=IfVisual:50,100,0", "--window", "5", "--delay", "1"},
         Action::Check,
         {},
         5,
         1000ms},
        {{"--suggest"}, Action::Suggest, {}, {}, 0ms},
        {{"--count", "3", "--suggest", "--window", "5", "--delay", "1"},
         Action::Suggest,
         {},
         5,
         1000ms},
        {{"--help"}, Action::Help, {}, {}, 0ms},
        {{"--version"}, Action::Version, {}, {}, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const cli::Parsed parsed = cli::parse(c.arguments);
        ASSERT_TRUE(parsed.command) << parsed.problem;
        const cli::Command& command = *parsed.command;
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.at.has_value(), c.at.has_value());
        if (command.at && c.at) {
            EXPECT_EQ(command.at->x, c.at->x);
            EXPECT_EQ(command.at->y, c.at->y);
        }
        EXPECT_EQ(command.window ? std::optional(command.window->value) : std::nullopt, c.window);
        EXPECT_EQ(command.delay, c.delay);
        const bool counted = !c.arguments.empty() && c.arguments.front() == "--count";
        EXPECT_EQ(command.count, counted ? 3u : 1u);
    }

    const cli::Parsed check = cli::parse(std::vector<std::string>{
        "--check", "IfVisualForcingSizing:50,100,640,480," + StripedSigns});
    ASSERT_TRUE(check.command);
    EXPECT_EQ(
        check.command->rule,
        (rules::RuleLine{rules::Kind::VisualForcingSizing, {50, 100}, 640, 480, StripedSigns}));
}

// Options of the window open the window alone and go with no command.
TEST(Parse, KeepsTheWindowsOwnOptionsApart) {
    struct Case {
        std::vector<std::string> arguments;
        const char* problem;  // empty: the window opens
        bool cross = false;
    };
    const Case cases[] = {
        {{}, ""},
        {{"--cross"}, "", true},
        {{"--cross", "--cross"}, "", true},
        {{"--read", "--cross"}, "--cross is an option of the window; it does not go with --read"},
        {{"--cross", "--help"}, "--cross is an option of the window; it does not go with --help"},
        {{"--cross", "--at", "1,2"}, "--at goes with --read"},
        {{"--cross=1"}, "unknown option \"--cross=1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const cli::Parsed parsed = cli::parse(c.arguments);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_EQ(parsed.command && parsed.command->action == Action::Window, *c.problem == '\0');
        EXPECT_EQ(parsed.command && parsed.command->windowOptions.cross, c.cross);
    }
    EXPECT_EQ(cli::parse(std::vector<std::string>{"--crosss"}).problem,
              "unknown option \"--crosss\"");
}

TEST_F(CommandLine, NoArgumentsOpenTheWindow) {
    const Result result = run({});
    EXPECT_EQ(result.status, std::nullopt);
    EXPECT_TRUE(result.out.empty() && result.err.empty());
    EXPECT_EQ(connects_, 0);
}

TEST_F(CommandLine, ReadPrintsTheTwoLinesOfTheReading) {
    const HWND foreground = showStriped();
    const HWND other = screen_.addWindow(striped(300, 100));
    screen_.setCursor({300 + 20, 200 + 30});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"preset point",
         {"--read", "--at", "50,100"},
         {"IfVisual:50,100," + StripedSigns,
          "IfVisualForcingSizing:50,100,200,150," + StripedSigns}},
        {"at the cursor",
         {"--read"},
         linesOf(lines(20, 30, 200, 150,
                       u"00000000000000000"
                       u"444444444444"))},
        {"another window than the foreground one, preset",
         {"--read", "--window", std::to_string(other.value), "--at", "50,60"},
         linesOf(lines(50, 60, 300, 100,
                       u"0000000000000000"
                       u"2444444444444444"))},
        {"another window than the foreground one, at the cursor",
         {"--read", "--window", std::to_string(other.value)},
         linesOf(lines(20, 30, 300, 100,
                       u"00000000000000000"
                       u"444444444444"))},
        {"outside the client area",
         {"--read", "--at", "250,250"},
         {"IfVisual:250,250,", "IfVisualForcingSizing:250,250,200,150,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Success));
        EXPECT_EQ(result.out, c.lines);
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
    }
    EXPECT_EQ(screen_.GetForegroundWindow(), foreground);
}

TEST_F(CommandLine, SaysWhenThereIsNothingToRead) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {"no foreground window", {"--read"}, "tarnwick: no window is in the foreground"},
        {"no foreground window to check",
         {"--check", "IfVisual:1,2,"},
         "tarnwick: no window is in the foreground"},
        {"no such window",
         {"--read", "--window", "0x7777"},
         "tarnwick: window 0x7777 does not exist or is not shown"},
        {"no such window to check",
         {"--check", "IfVisual:1,2,", "--window", "30583"},
         "tarnwick: window 30583 does not exist or is not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, std::vector<std::string>{c.says});
    }
}

TEST_F(CommandLine, AWindowThatGoesDuringTheReadingReadsAsEmpty) {
    showStriped();
    screen_.vanishAfterForeground();
    const Result result = run({"--read", "--at", "50,100"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Success));
    EXPECT_EQ(result.out,
              (std::vector<std::string>{"IfVisual:50,100,", "IfVisualForcingSizing:50,100,0,0,"}));
}

TEST_F(CommandLine, CheckSaysMatchOrWhatDiffers) {
    showStriped();
    const std::string sized = "IfVisualForcingSizing:50,100,";
    struct Case {
        std::string line;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"IfVisual:50,100," + StripedSigns, cli::Success, "match"},
        {sized + "200,150," + StripedSigns, cli::Success, "match"},
        {sized + "640,480," + StripedSigns, cli::Failure,
         "no match: client size: rule 640 x 480, window 200 x 150"},
        {sized + "200,151," + std::string(32, '0'), cli::Failure,
         "no match: client size: rule 200 x 151, window 200 x 150"},
        {"IfVisual:50,100,0001" + StripedSigns.substr(4), cli::Failure,
         "no match: sign 4 of 32 (scan down column 50, group 4: rows 77 to 80): rule 1, "
         "window 0"},
        {"IfVisual:50,100,1" + StripedSigns.substr(1), cli::Failure,
         "no match: sign 1 of 32 (scan down column 50, group 1: row 68): rule 1, window 0"},
        {sized + "200,150," + std::string(16, '0') + "3" + std::string(15, '4'), cli::Failure,
         "no match: sign 17 of 32 (scan along row 100, group 1: columns 18 to 20): rule 3, "
         "window 2"},
        {"IfVisual:50,100," + StripedSigns.substr(0, 31) + "/", cli::Failure,
         "no match: sign 32 of 32 (scan along row 100, group 16: columns 77 to 80): rule /, "
         "window 4"},
        {"IfVisual:50,100," + StripedSigns.substr(0, 20), cli::Failure,
         "no match: the rule has 20 signs, the window's 200 x 150 client area gives 32"},
        {"IfVisual:50,100," + StripedSigns + "0", cli::Failure,
         "no match: the rule has 33 signs, the window's 200 x 150 client area gives 32"},
        {"IfVisual:250,250,0", cli::Failure,
         "no match: the rule has 1 sign, the window's 200 x 150 client area gives 0"},
        {"IfVisual:250,250,", cli::Success, "match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result result = run({"--check", c.line});
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.out, std::vector<std::string>{c.says});
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
    }
}

// The point of a check is its line's: a preset reading there, whatever the cursor.
TEST_F(CommandLine, CheckReadsAtTheLinesPoint) {
    showStriped();
    screen_.setCursor({0, 0});
    const std::vector<std::string> read = run({"--read", "--at", "120,40"}).out;
    ASSERT_EQ(read.size(), 2u);
    for (const std::string& line : read) {
        SCOPED_TRACE(line);
        const Result result = run({"--check", line});
        EXPECT_EQ(result.status, std::optional<int>(cli::Success));
        EXPECT_EQ(result.out, std::vector<std::string>{"match"});
    }
    EXPECT_EQ(screen_.cursorQueries(), 0)
        << "a reading at a given point asks nothing of the cursor";
}

TEST_F(CommandLine, APointWhoseScansLeaveThe32BitRangeIsAUsageError) {
    showStriped();
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const std::string tooClose =
        " lies too close to the end of the 32-bit range: a reading needs 32 pixels before it and "
        "31 after it";
    const Case cases[] = {
        {{"--read", "--at", "2147483617,0"}, "tarnwick: the reading point 2147483617,0" + tooClose},
        {{"--read", "--at", "0,-2147483617"},
         "tarnwick: the reading point 0,-2147483617" + tooClose},
        {{"--check", "IfVisual:-2147483648,5,"},
         "tarnwick: the reading point -2147483648,5" + tooClose},
        {{"--check", "IfVisualForcingSizing:0,2147483647,200,150,"},
         "tarnwick: the reading point 0,2147483647" + tooClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Usage));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, std::vector<std::string>{c.says});
    }
    // The last points whose scans still fit.
    for (const char* point : {"2147483616,0", "-2147483616,0"}) {
        SCOPED_TRACE(point);
        EXPECT_EQ(run({"--read", "--at", point}).status, std::optional<int>(cli::Success));
    }
}

TEST_F(CommandLine, DelayWaitsBeforeTheReading) {
    showStriped();
    EXPECT_EQ(run({"--read", "--delay", "2.5"}).status, std::optional<int>(cli::Success));
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>{2500ms});
    EXPECT_EQ(callsBeforeWait_, 0u) << "nothing of the reading happens before the wait";
    run({"--check", "IfVisual:1,2,", "--delay", "0"});
    EXPECT_EQ(waits_.size(), 1u) << "no wait for 0 seconds";
}

// A column that changes colour every two rows, on grey: its points are the best, nearest first.
TEST_F(CommandLine, SuggestPrintsTheBestPointsBestFirst) {
    const FakeWindow window = FakeWindow::painted(160, 140, [](std::int32_t x, std::int32_t y) {
        return x == 120 ? ((y / 2) % 2 ? Red : Blue) : Grey;
    });
    screen_.setForeground(screen_.addWindow(window));
    const Result result = run({"--suggest", "--count", "2"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Success));
    EXPECT_TRUE(result.err.empty());
    std::vector<std::string> expected;
    for (const POINT point : {POINT{120, 33}, POINT{120, 34}}) {
        for (const std::string& line : linesOf(expectedReading(window, Preset, point).text)) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>{1000ms}) << "one second apart";
    const auto bitDumps = std::count(screen_.calls().begin(), screen_.calls().end(), "GetDIBits");
    EXPECT_EQ(bitDumps, 2);
}

TEST_F(CommandLine, SuggestSaysWhyThereIsNoPoint) {
    struct Case {
        const char* name;
        FakeWindow window;
        std::string line;
    };
    const Case cases[] = {
        {"all plain", FakeWindow::filled(200, 150, Grey),
         "tarnwick: no point to suggest: every steady point reads only 0 signs"},
        {"too small", striped(63, 150),
         "tarnwick: no point to suggest: the client area is 63 x 150, and a reading's scans "
         "need 64 x 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.setForeground(screen_.addWindow(c.window));
        const Result result = run({"--suggest"});
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, std::vector<std::string>{c.line});
    }
    screen_.setForeground({});
    EXPECT_EQ(run({"--suggest"}).err,
              std::vector<std::string>{"tarnwick: no window is in the foreground"});
}

TEST_F(CommandLine, SuggestSaysSoWhenTheWindowCannotBeCopied) {
    showStriped();
    screen_.failCall(Operation::GetDIBits, 2);
    const Result result = run({"--suggest"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(result.err,
              std::vector<std::string>{"tarnwick: cannot copy the client area of the window"});
}

TEST_F(CommandLine, SaysSoWhenThereIsNoScreen) {
    connectFailure_ = "no X display: DISPLAY is not set";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,", "--delay", "5"}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err,
                  std::vector<std::string>{"tarnwick: no X display: DISPLAY is not set"});
    }
    EXPECT_TRUE(waits_.empty()) << "no waiting for a screen that is not there";
}

TEST_F(CommandLine, LostOutputIsAFailure) {
    showStriped();
    delivers_ = false;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,"}, {"--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result result = run(arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_EQ(result.err.back(), "tarnwick: cannot write to standard output");
    }
}

TEST_F(CommandLine, HelpAndVersionNeedNoScreen) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, std::optional<int>(cli::Success));
    EXPECT_EQ(help.out, cli::helpText());
    EXPECT_TRUE(help.err.empty());
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, std::optional<int>(cli::Success));
    EXPECT_EQ(version.out, std::vector<std::string>{"tarnwick " TARNWICK_VERSION});
    EXPECT_EQ(connects_, 0);
}

// The help shows each form with an example, and every example is a command line this parser
// takes.
TEST(Help, ShowsEachFormWithAnExampleThatParses) {
    const std::vector<std::string> help = cli::helpText();
    std::vector<std::string> examples;
    bool inExamples = false;
    for (const std::string& line : help) {
        EXPECT_LE(line.size(), 100u) << line;
        if (line == "Examples:") {
            inExamples = true;
        } else if (inExamples && line.starts_with("  tarnwick")) {
            examples.push_back(line.substr(2));
        }
    }
    for (const Action action : {Action::Window, Action::Read, Action::Check, Action::Suggest,
                                Action::Help, Action::Version}) {
        const auto found =
            std::find_if(examples.begin(), examples.end(), [&](const std::string& e) {
                std::vector<std::string> words;
                std::istringstream split(e);
                for (std::string word; split >> word;) {
                    words.push_back(word);
                }
                words.erase(words.begin());
                const cli::Parsed parsed = cli::parse(words);
                EXPECT_TRUE(parsed.command) << e << ": " << parsed.problem;
                return parsed.command && parsed.command->action == action;
            });
        EXPECT_NE(found, examples.end()) << "no example of action " << static_cast<int>(action);
    }
}

#ifdef TARNWICK_README
// The README's command-line section shows the help as the program prints it.
TEST(Help, IsTheOneInTheReadme) {
    std::ifstream readme(TARNWICK_README);
    ASSERT_TRUE(readme) << TARNWICK_README;
    std::vector<std::string> block;
    bool inBlock = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "<!-- tarnwick --help -->") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            if (!block.empty()) {
                break;
            }
        } else if (inBlock && line != "```text") {
            block.push_back(line);
        }
    }
    EXPECT_EQ(block, cli::helpText());
}
#endif

}  // namespace
}  // namespace tarnwick::testing
