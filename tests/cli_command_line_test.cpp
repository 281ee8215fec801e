// The command line over the in-memory screen: strict arguments, the lines a reading prints, the
// check's verdicts and every exit status.

#include "cli/command_line.h"
#include "cli/wording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forwarding_screen.h"
#include "reading/rule_line.h"
#include "support/cli_usage_cases.h"
#include "support/language.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/screen_assertions.h"
#include "support/suggestion_fixtures.h"

namespace tarnwick::testing {
namespace {

// Each case in each language this run can be put in.
template <typename Case, std::size_t Count>
std::vector<std::pair<std::string, const Case&>> everyLanguage(const Case (&cases)[Count]) {
    // The pairs refer to the elements of the caller's array instead of copying them, so the array
    // must outlive the result. Two languages and two cases give four pairs: both cases in the
    // first language, then both in the second.
    std::vector<std::pair<std::string, const Case&>> all;
    for (const std::string& locale : languagesOfThisRun()) {
        for (const Case& c : cases) {
            all.emplace_back(locale, c);
        }
    }
    return all;
}

using namespace std::chrono_literals;
using cli::Action;
using platform::HWND;
using platform::POINT;

// Red and Blue stand next to each other in the striped windows, so they must stay different: with
// equal values the stripes would be a plain area and every expected sign in this file would turn
// to 0.
constexpr COLORREF Red = platform::RGB(255, 0, 0);
constexpr COLORREF Blue = platform::RGB(0, 0, 255);

// Columns alternating red and blue: down a column nothing changes, along a row every pixel does.
FakeWindow striped(std::int32_t width, std::int32_t height) {
    // The painter ignores the row, so column 50 is one colour from top to bottom, while columns 50
    // and 51 differ on every row. Only the scan along a row therefore gives signs above 0, which
    // keeps the two halves of a reading easy to tell apart.
    FakeWindow window = FakeWindow::painted(
        width, height, [](std::int32_t x, std::int32_t) { return x % 2 == 0 ? Red : Blue; });
    // Client coordinates are screen coordinates less this origin: a cursor at (320, 230) is at
    // client point (20, 30). Tests that place the cursor or lay a window above this one have these
    // two numbers worked into their own.
    window.origin = {300, 200};
    return window;
}

// The signs of a striped window at a point whose scans fit inside it. The 16 groups down the
// column see no change. Along the row the first group is three pixels wide, columns 18 to 20 for a
// point at column 50, and holds two changes; each of the other 15 is four wide and, with the step
// from the group before, holds four.
const std::string StripedSigns = std::string(16, '0') + "2" + std::string(15, '4');

// Counts the pixels read through it, which the in-memory screen does not record.
class PixelCountingScreen : public platform::ForwardingScreen {
  public:
    // The count belongs to the caller, because the screen is handed over in a unique_ptr to the
    // code under test and the total is read after the run. It adds up over several screens made
    // with the same counter.
    PixelCountingScreen(platform::Screen& inner, int& count)
        : ForwardingScreen(inner), count_(count) {}
    // A single read counts as one pixel, and is then forwarded by the qualified call so that the
    // inner screen still answers it.
    COLORREF GetPixel(platform::HDC dc, std::int32_t x, std::int32_t y) override {
        ++count_;
        return ForwardingScreen::GetPixel(dc, x, y);
    }
    void GetPixels(platform::HDC dc, const platform::RECT* areas, std::size_t count,
                   COLORREF* colours) override {
        // Right and bottom are exclusive, so an area counts width times height: a scan down column
        // 50 over rows 68 to 131 is an area of 1 by 64 and adds 64. The areas are counted as asked
        // for, before anything is forwarded.
        for (std::size_t i = 0; i < count; ++i) {
            count_ += (areas[i].right - areas[i].left) * (areas[i].bottom - areas[i].top);
        }
        ForwardingScreen::GetPixels(dc, areas, count, colours);
    }

  private:
    int& count_;
};

// Keeps the two streams apart, line by line, so that a test can demand exact output on one and
// silence on the other. Each line is copied into a string, since a string_view need not outlive
// the call.
class RecordingConsole : public cli::Console {
  public:
    void out(std::string_view line) override { out_.emplace_back(line); }
    void err(std::string_view line) override { err_.emplace_back(line); }
    // The answer a command gets when it asks whether its output arrived. Setting `delivers` to
    // false plays a standard output that cannot be written, although the lines are still recorded.
    bool finish() override { return delivers; }

    bool delivers = true;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
};

class CommandLine : public ::testing::Test {
  protected:
    // What one command line left behind. The status is empty when the arguments ask for the window
    // to be opened and there is no exit status yet; a command that ran has one.
    struct Result {
        std::optional<int> status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };

    // Runs one command line with every outside service replaced by a fixture member. The console
    // and the environment are new for each run, but the screen, the counters and the recorded
    // waits live in the fixture and carry over, so a test with several runs clears them or
    // compares differences.
    Result run(std::vector<std::string> arguments) {
        RecordingConsole console;
        console.delivers = delivers_;
        cli::Environment environment{
            .connect = [this]() -> std::unique_ptr<platform::Screen> {
                // Counted before the failure is thrown, so a refused connection counts as an
                // attempt too. Tests that expect 0 thereby show that no connection was even tried.
                ++connects_;
                // A non-empty text plays a screen that cannot be reached. The command line is
                // expected to catch the exception and print its message behind the program's name.
                if (!connectFailure_.empty()) {
                    throw std::runtime_error(connectFailure_);
                }
                // A new wrapper each time around the one screen_, so windows, cursor and call log
                // stay between runs while each run still owns and releases a connection of its
                // own.
                return std::make_unique<PixelCountingScreen>(screen_, pixelsRead_);
            },
            .wait =
                [this](std::chrono::milliseconds delay) {
                    // Nothing sleeps here: the delay is only noted, which lets tests ask for long
                    // delays and compare them exactly.
                    waits_.push_back(delay);
                    // Taken before the hook below runs, so that screen calls the hook causes are
                    // not mistaken for work the command did ahead of the wait.
                    callsBeforeWait_ = screen_.calls().size();
                    // The hook is empty unless a test sets it, and calling an empty std::function
                    // throws, hence the check. It is the place to change the screen between the
                    // start of a command and its reading.
                    if (duringWait_) {
                        duringWait_();
                    }
                },
            .readText =
                [this](const std::string& name, std::string& text, std::string& problem) {
                    // A name that is not in the map plays a missing file: the problem text is
                    // filled in, the result is false and `text` stays untouched. Standard input
                    // goes the same way under the name "-".
                    const auto found = files_.find(name);
                    if (found == files_.end()) {
                        problem = "does not exist";
                        return false;
                    }
                    text = found->second;
                    return true;
                },
            .interruptions = [this]() -> std::unique_ptr<cli::Interruption> {
                // Each watch gets a new object, but its progress is kept in the fixture's
                // periods_, not in the object. A test that watches more than once must clear
                // periods_ first, or the second watch would go on where the first one ended.
                return std::make_unique<ScriptedInterruption>(*this);
            },
            .timestamp = [this] { return "T" + std::to_string(++timestamps_); },
        };
        // The status is taken first and the console read afterwards, as the recorded lines are
        // complete only when the command line has returned.
        const std::optional<int> status = cli::runCommandLine(arguments, environment, console);
        // Checked after each run in this fixture, failed readings and usage errors included, so a
        // path that returns early without giving back what it acquired fails whichever test takes
        // it.
        EXPECT_TRUE(allReleased(screen_));
        return {status, console.out_, console.err_};
    }

    // The default size leaves room for both scans at (50, 100), the point most tests use: rows 68
    // to 131 of 150 and columns 18 to 81 of 200. Adding a window does not bring it to the
    // foreground, so that is done separately.
    HWND showStriped(std::int32_t width = 200, std::int32_t height = 150) {
        const HWND window = screen_.addWindow(striped(width, height));
        screen_.setForeground(window);
        return window;
    }

    MemoryScreen screen_;
    // Attempts to connect, failed ones included, over all runs of a test.
    int connects_ = 0;
    // Pixels read through the wrappers that `connect` makes, summed over all runs of a test.
    int pixelsRead_ = 0;
    // While this is empty the connection succeeds; any other text is thrown as the reason it
    // failed.
    std::string connectFailure_;
    bool delivers_ = true;
    std::vector<std::chrono::milliseconds> waits_;
    // The length of the screen's call log when the latest delay began. 0 means the screen had not
    // been asked anything by then.
    std::size_t callsBeforeWait_ = 0;
    // Runs inside each delay and stays set until it is replaced, so a table of cases resets it
    // before the next one.
    std::function<void()> duringWait_;
    std::map<std::string, std::string> files_;  // what --match reads, "-" for standard input

    // A watch's waits: each runs the next step of `betweenLooks_`, and the watch ends when none
    // is left.
    struct ScriptedInterruption : cli::Interruption {
        // Holds the fixture by reference and changes its members, so it must not outlive the test
        // that the watch runs in.
        explicit ScriptedInterruption(CommandLine& owner) : test(owner) {}
        bool wait(std::chrono::milliseconds period) override {
            // Recorded before the check for the end, so the last wait, which ends the watch, is in
            // the list as well: three steps give four looks and four periods.
            test.periods_.push_back(period);
            // The number of waits so far is also the position in the script. With two steps the
            // third wait finds 3 > 2 and returns false, which stands for the interruption.
            if (test.periods_.size() > test.betweenLooks_.size()) {
                return false;
            }
            // The period was already added, so the first wait runs step 0. The step finishes
            // before the wait returns true, and the next look sees what it changed.
            test.betweenLooks_[test.periods_.size() - 1]();
            return true;
        }
        CommandLine& test;
    };
    std::vector<std::function<void()>> betweenLooks_;
    std::vector<std::chrono::milliseconds> periods_;
    // Increased before use, so the first stamp is T1. Since each call takes a new number, a stamp
    // taken without a line being printed would show up as a gap in the expected output.
    int timestamps_ = 0;
};

std::vector<std::string> linesOf(const std::u16string& reading) {
    // Narrows each UTF-16 unit to one char, which is right for rule lines because they are plain
    // ASCII; other text would be garbled.
    const std::string text(reading.begin(), reading.end());
    // The reading must hold two lines joined by CR LF, as the window copies them. The split falls
    // at the first break, and the second part starts two characters later, behind both CR and LF.
    const std::size_t lineBreak = text.find("\r\n");
    return {text.substr(0, lineBreak), text.substr(lineBreak + 2)};
}

// What --suggest says on standard error besides its points.
const std::string OneWindowHint =
    "tarnwick: one window watched; give another window of its program with a second --window "
    "(another document, another size), so that the rule keeps off what differs";
std::string testedAgainst(int windows) {
    // Only 1 takes the singular, so a test against nothing reads "0 windows of other programs".
    return "tarnwick: the rule was tested against " + std::to_string(windows) +
           (windows == 1 ? " window" : " windows") + " of other programs";
}

std::string hexOf(HWND window) {
    std::ostringstream text;
    // Gives the id in the 0x form that --window accepts, lower case and without leading zeros: a
    // value of 255 becomes 0xff.
    text << "0x" << std::hex << window.value;
    return text.str();
}

TEST_F(CommandLine, RefusesWhatIsNotQuiteRight) {
    // A readable window is up, so none of the refusals below can come from having nothing to read.
    showStriped();
    for (const UsageCase& c : usageCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Usage));
        // The whole of standard error is compared: one line made from the case's problem, with no
        // second message after it.
        EXPECT_EQ(result.err, std::vector<std::string>{usageLine(c.problem)});
        EXPECT_TRUE(result.out.empty());
    }
    // Checked once for all cases, since the counter runs through the whole loop.
    EXPECT_EQ(connects_, 0) << "a usage error never reaches the screen";
}

// What was given is echoed back in a readable length, however long it was.
TEST_F(CommandLine, EchoesALongArgumentCut) {
    // The 72 characters that are still echoed. The argument is filled up to 100000 with the same
    // letter, and the message must show the first 72, an ellipsis and the full length.
    const std::string start(72, 'x');
    const Result check = run({"--check", start + std::string(100000 - 72, 'x')});
    EXPECT_EQ(check.status, std::optional<int>(cli::Usage));
    EXPECT_EQ(check.err, std::vector<std::string>{
                             usageLine("--check: \"" + start +
                                       "...\" (100000 characters) does not begin with IfVisual: or "
                                       "IfVisualForcingSizing:")});

    // Two characters of prefix, 200 zeros and four digits make the 206 in the message. The zeros
    // do not change the value, so this is a well-formed id of a window that is not there: the
    // status is Failure, not Usage, and the echo is cut all the same.
    const std::string id = "0x" + std::string(200, '0') + "7777";
    const Result window = run({"--read", "--window", id});
    EXPECT_EQ(window.status, std::optional<int>(cli::Failure));
    EXPECT_EQ(window.err, std::vector<std::string>{"tarnwick: window \"" + id.substr(0, 72) +
                                                   "...\" (206 characters) does not exist or "
                                                   "is not shown"});
}

TEST(Parse, ReadsEachFormAndOrder) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::optional<POINT> at;
        std::optional<std::uint32_t> window;
        std::chrono::milliseconds delay;
    };
    // The table varies one thing at a time: either order of options, a value behind a blank or an
    // equals sign, ids in hexadecimal or decimal (0x2a00007 is 44040199), and the ends of each
    // range. Seconds become milliseconds with the rest cut off, so 1.2345 gives 1234, and
    // 2147483647 seconds need more than 32 bits as milliseconds.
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
        {{"--match", "rules.txt"}, Action::Match, {}, {}, 0ms},
        {{"--match=-", "--window", "5", "--delay", "1"}, Action::Match, {}, 5, 1000ms},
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
        // Ends the test at the first command line that is refused, since the next lines take the
        // command out of the optional.
        ASSERT_TRUE(parsed.command) << parsed.problem;
        const cli::Command& command = *parsed.command;
        EXPECT_EQ(command.action, c.action);
        // Presence is compared before the coordinates, so a point that is missing on one side
        // fails here and the block below is simply passed over.
        EXPECT_EQ(command.at.has_value(), c.at.has_value());
        if (command.at && c.at) {
            EXPECT_EQ(command.at->x, c.at->x);
            EXPECT_EQ(command.at->y, c.at->y);
        }
        // Brings the optional handle to an optional number, so that "no window given" and "window
        // 0" stay different in the comparison.
        EXPECT_EQ(command.window ? std::optional(command.window->value) : std::nullopt, c.window);
        EXPECT_EQ(command.delay, c.delay);
        // The table has no column for the count: the one case that starts with --count asks for 3,
        // and the others must keep the default of 1. A new case that gives --count elsewhere would
        // need more than this test of the first argument.
        const bool counted = !c.arguments.empty() && c.arguments.front() == "--count";
        EXPECT_EQ(command.count, counted ? 3u : 1u);
    }

    // --suggest watches four seconds unless told, and takes more windows as examples.
    EXPECT_EQ(cli::parse(std::vector<std::string>{"--suggest"}).command->span, 4s);
    // The first --window is the window itself and later ones become examples, whatever stands
    // between them. 5 and 0x7 are given in different notations to show that both positions take
    // both.
    const cli::Parsed watched = cli::parse(
        std::vector<std::string>{"--window", "5", "--suggest", "--for", "60", "--window", "0x7"});
    ASSERT_TRUE(watched.command) << watched.problem;
    EXPECT_EQ(watched.command->span, 60s);
    EXPECT_EQ(watched.command->window, HWND{5});
    EXPECT_EQ(watched.command->examples, std::vector<HWND>{HWND{7}});

    // Without --check the same text would have to be taken apart by hand; here the parsed command
    // must already carry the kind, the point, the size and the signs as separate values.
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
    // Repeating --cross is harmless, but it takes no value, so --cross=1 is an unknown option.
    // With --at and no command, the complaint is about --at, which needs --read, and not about
    // --cross.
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
        // An empty problem text means that the window opens, so both sides must agree: either a
        // command with the Window action, or a problem and no such command.
        EXPECT_EQ(parsed.command && parsed.command->action == Action::Window, *c.problem == '\0');
        // Without a command the left side is false before windowOptions is touched, which fits the
        // default of false in the refused cases.
        EXPECT_EQ(parsed.command && parsed.command->windowOptions.cross, c.cross);
    }
    EXPECT_EQ(cli::parse(std::vector<std::string>{"--crosss"}).problem,
              "unknown option \"--crosss\"");
}

TEST_F(CommandLine, NoArgumentsOpenTheWindow) {
    const Result result = run({});
    // An empty status is different from 0: there is nothing to exit with yet, because the window
    // is to be opened, and up to here no connection was made.
    EXPECT_EQ(result.status, std::nullopt);
    EXPECT_TRUE(result.out.empty() && result.err.empty());
    EXPECT_EQ(connects_, 0);
}

TEST_F(CommandLine, ReadPrintsTheTwoLinesOfTheReading) {
    const HWND foreground = showStriped();
    const HWND other = screen_.addWindow(striped(300, 100));
    // Client point (20, 30) of both windows, as they share an origin. The scans there run over the
    // left and top edges, so the expected readings have fewer than 32 signs.
    screen_.setCursor({300 + 20, 200 + 30});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    // Two windows of different size show which one was read: the sized line carries 200 x 150 or
    // 300 x 100. Both lie at the same place, yet no warning of covering appears; on this screen
    // only windows added with addWindowAbove cover others.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Success));
        EXPECT_EQ(result.out, c.lines);
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
    }
    // A point whose scans read nothing gives lines without signs, which would match every window.
    for (const std::vector<std::string>& outside :
         {std::vector<std::string>{"--read", "--at", "250,250"}, {"--read", "--at", "-40,-40"}}) {
        // Both scans miss the client area entirely at these points. The command must fail rather
        // than print an empty rule, the same kind of rule that --check refuses.
        const Result result = run(outside);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, std::vector<std::string>{
                                  "tarnwick: the point is outside the window's client area"});
    }
    // Reading another window by its id must not have brought it to the front.
    EXPECT_EQ(screen_.GetForegroundWindow(), foreground);
}

// What covers the scans is said on standard error; the lines and the status stay as they are.
TEST_F(CommandLine, WarnsOfAWindowOverTheScans) {
    showStriped();
    // Both results are taken while nothing lies above the window. They are the expected output for
    // the covered runs, so only standard error may change.
    const Result alone = run({"--read", "--at", "50,100"});
    const Result checked = run({"--check", alone.out.at(0)});
    // The window's client area lies at (300, 200).
    screen_.addWindowAbove({300, 200, 330, 400});  // columns 18 ... 29 of row 100
    // The window under test ends before screen column 500, so this one must not add a second
    // warning.
    screen_.addWindowAbove({600, 0, 700, 150});    // beside the window
    const struct Case {
        std::vector<std::string> arguments;
        Result expected;
    } cases[] = {
        {{"--read", "--at", "50,100"}, alone},
        {{"--check", alone.out.at(0)}, checked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, c.expected.status);
        EXPECT_EQ(result.out, c.expected.out);
        EXPECT_EQ(result.err,
                  std::vector<std::string>{"warning: another window covers row 100 columns 18-29"});
    }
}

TEST_F(CommandLine, SaysWhenThereIsNothingToRead) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    // No window is added in this test. The id is echoed as it was typed: 0x7777 and 30583 are the
    // same number but give different messages.
    const Case cases[] = {
        {"no foreground window", {"--read"}, "tarnwick: no window is in the foreground"},
        {"no foreground window to check",
         {"--check", "IfVisual:1,2,0"},
         "tarnwick: no window is in the foreground"},
        {"no such window",
         {"--read", "--window", "0x7777"},
         "tarnwick: window 0x7777 does not exist or is not shown"},
        {"no such window to check",
         {"--check", "IfVisual:1,2,0", "--window", "30583"},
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

// A reading is of one window at one moment, or there is nothing to read: exit 1, one line that
// says why, nothing on standard output, and never "match".
TEST_F(CommandLine, AWindowGoneHiddenOffTheScreenOrChangingIsNothingToRead) {
    struct Case {
        const char* name;
        std::function<void(MemoryScreen&, HWND)> arrange;
        std::vector<std::string> arguments;  // --window ID is added for "{window}"
        std::string says;
        int readings = 1;  // how many copies were tried
    };
    // The hook runs ahead of each copy, so the window has moved again by the time the copy is
    // made, and a retry never finds it at rest.
    const auto moveEveryCopy = [](MemoryScreen& screen, HWND window) {
        screen.beforeCopy = [&screen, window] { ++screen.find(window)->origin.x; };
    };
    // The same for the size: the window is replaced by one a column wider at each copy. The new
    // window is striped too, so the size is what shows the change.
    const auto resizeEveryCopy = [](MemoryScreen& screen, HWND window) {
        screen.beforeCopy = [&screen, window] {
            FakeWindow& changed = *screen.find(window);
            changed = striped(changed.width + 1, changed.height);
        };
    };
    const Case cases[] = {
        {"gone after it was found",
         [](MemoryScreen& screen, HWND) { screen.vanishAfterForeground(); },
         {"--read", "--at", "50,100"},
         "tarnwick: the foreground window closed during the reading"},
        {"gone just before the copy",
         [](MemoryScreen& screen, HWND window) {
             // The window exists when it is looked up and is gone when it is copied, so the
             // failure can only be noticed around the copy. The rule is one that the window would
             // have matched.
             screen.beforeCopy = [&screen, window] { screen.destroy(window); };
         },
         {"--check", "IfVisualForcingSizing:50,100,200,150," + StripedSigns, "{window}"},
         "tarnwick: window {window} closed during the reading"},
        {"minimised",
         [](MemoryScreen& screen, HWND window) { screen.find(window)->hidden = true; },
         {"--read"},
         "tarnwick: the foreground window is not shown (minimised or iconified)"},
        {"a client area of 0 x 0",
         [](MemoryScreen& screen, HWND window) { *screen.find(window) = FakeWindow{}; },
         {"--check", "IfVisualForcingSizing:50,100,0,0,0"},
         "tarnwick: the foreground window has an empty client area (0 x 0 or minimised)"},
        {"wholly off the screen",
         [](MemoryScreen& screen, HWND window) {
             // No pixel of the window is on the screen here, although the window exists and has a
             // proper size. The failure must come from where it lies, and the rule would match if
             // it lay on the screen.
             screen.find(window)->origin = {5000, 5000};
         },
         {"--check", "IfVisual:50,100," + StripedSigns},
         "tarnwick: no pixel of the reading lies on the screen: the foreground window is off the "
         "screen or on another screen"},
        {"wholly off the screen, a flat book",
         [](MemoryScreen& screen, HWND window) {
             // The book for this case holds 32 zeros, the signs of an area without any change of
             // colour. If pixels off the screen were read as one colour, this rule would match, so
             // the case shows that they are not taken for a reading.
             screen.find(window)->origin = {5000, 5000};
         },
         {"--match", "flat.txt"},
         "tarnwick: no pixel of the reading lies on the screen: the foreground window is off the "
         "screen or on another screen"},
        {"resized at every copy, a book",
         resizeEveryCopy,
         {"--match", "flat.txt", "{window}"},
         "tarnwick: the window kept changing during the reading",
         3},
        {"the cursor outside the window named",
         [](MemoryScreen& screen, HWND) {
             // Outside the striped window, whose client area begins at (300, 200). Without --at
             // there is no point to read at, and the message names the option that supplies one.
             screen.setCursor({10, 10});
         },
         {"--read", "{window}"},
         "tarnwick: the mouse cursor is outside the client area of window {window}; give --at "
         "X,Y to read at a point of it"},
        {"moving at every copy",
         moveEveryCopy,
         {"--read", "--at", "50,100"},
         "tarnwick: the window kept changing during the reading",
         3},
        {"resized at every copy",
         resizeEveryCopy,
         {"--check", "IfVisual:50,100," + StripedSigns, "{window}"},
         "tarnwick: the window kept changing during the reading",
         3},
        {"the connection lost during --delay",
         [this](MemoryScreen& screen, HWND) {
             // The connection works when the command starts and breaks while it waits, so no copy
             // is tried and the expected count is 0.
             duringWait_ = [&screen] { screen.loseConnection(); };
         },
         {"--read", "--delay", "1"},
         "tarnwick: the X connection broke",
         0},
        {"the connection lost during --delay, a window named",
         [this](MemoryScreen& screen, HWND) {
             duringWait_ = [&screen] {
                 screen.loseConnection();
                 // With a window named, asking for its size fails as well. The message must still
                 // be the lost connection, not that the window is missing or empty.
                 screen.failCall(Operation::GetClientRect);
             };
         },
         {"--read", "--delay", "1", "{window}"},
         "tarnwick: the X connection broke",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, since windows, the call log and the hooks set by `arrange`
        // would otherwise reach into the next one. duringWait_ lives in the fixture and needs a
        // reset of its own.
        screen_ = MemoryScreen();
        duringWait_ = nullptr;
        files_ = {{"flat.txt", "IfVisual:50,100," + std::string(32, '0') + "\n"}};
        const HWND window = showStriped();
        // Client point (50, 100), so a plain --read has a valid point unless the case moves the
        // cursor.
        screen_.setCursor({350, 300});
        // Runs after the window is shown and the cursor set, so a case can undo either. The hooks
        // it leaves act later, during the run.
        c.arrange(screen_, window);
        const std::string id = std::to_string(window.value);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) {
            // One placeholder becomes two arguments. The id is known only once the window has been
            // added, which is why the table cannot hold it.
            if (argument == "{window}") {
                arguments.insert(arguments.end(), {"--window", id});
            } else {
                arguments.push_back(argument);
            }
        }
        std::string says = c.says;
        if (const std::size_t at = says.find("{window}"); at != std::string::npos) {
            // 8 is the length of "{window}". One replacement is enough, as no message in the table
            // names the window twice.
            says.replace(at, 8, id);
        }
        const Result result = run(arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty()) << ::testing::PrintToString(result.out);
        EXPECT_EQ(result.err, std::vector<std::string>{says});
        // Counts the attempts from the call log: 1 when the copy itself shows that nothing can be
        // read, 3 when the window changes each time and the command gives up, 0 when the
        // connection was lost first.
        EXPECT_EQ(std::count(screen_.calls().begin(), screen_.calls().end(), "BitBlt"), c.readings);
    }
}

TEST_F(CommandLine, AWindowThatSettlesIsReadAsItNowIs) {
    const HWND window = showStriped();
    int copies = 0;
    screen_.beforeCopy = [&] {
        // Only the first copy is disturbed. That attempt is thrown away and the second one finds
        // the window at rest, hence two copies and an ordinary reading. The signs do not change,
        // because they count from the client area and not from the screen.
        if (++copies == 1) {
            screen_.find(window)->origin.y += 5;
        }
    };
    const Result result = run({"--read", "--at", "50,100"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Success));
    EXPECT_EQ(result.out,
              (std::vector<std::string>{"IfVisual:50,100," + StripedSigns,
                                        "IfVisualForcingSizing:50,100,200,150," + StripedSigns}));
    EXPECT_EQ(copies, 2);
}

TEST_F(CommandLine, CheckSaysMatchOrWhatDiffers) {
    showStriped();
    const std::string sized = "IfVisualForcingSizing:50,100,";
    struct Case {
        std::string line;
        int status;
        std::string says;
    };
    // The order of the checks shows in the table: a different size is named before any sign, even
    // when the signs are wrong as well. Then comes the first sign that differs, with its scan,
    // group and pixels. A rule whose signs agree as far as they go is told apart by its length.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Result result = run({"--check", c.line});
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        // The verdict goes to standard output in both outcomes, and standard error stays empty: a
        // mismatch is an answer, not an error, although its status is Failure.
        EXPECT_EQ(result.out, std::vector<std::string>{c.says});
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
    }
}

// The pair that the window copies, pasted as it comes (LF or CR LF, blanks and a CR around):
// "match" only when both lines match, otherwise the first line that does not.
TEST_F(CommandLine, CheckTakesThePairOfOneReading) {
    showStriped();
    const std::string visual = "IfVisual:50,100," + StripedSigns;
    const std::string sized = "IfVisualForcingSizing:50,100,200,150," + StripedSigns;
    const std::string otherSize = "IfVisualForcingSizing:50,100,640,480," + StripedSigns;
    // Sign 4 is wrong in this text. Used in both lines of a pair together with a wrong size, it
    // shows that the IfVisual line is judged first and the sized line is not mentioned.
    const std::string otherSigns = "0001" + StripedSigns.substr(4);
    struct Case {
        std::string text;
        int status;
        std::string says;
    };
    // Only the pairs name the line that failed. A single line surrounded by blanks, a tab or a CR
    // is trimmed and judged as if it stood alone.
    const Case cases[] = {
        {visual + "\r\n" + sized, cli::Success, "match"},
        {visual + "\n" + sized, cli::Success, "match"},
        {" \t" + visual + " \r\n\t" + sized + "\r\n", cli::Success, "match"},
        {visual + " ", cli::Success, "match"},
        {"\t" + sized + "\r", cli::Success, "match"},
        {visual + "\r\n" + otherSize, cli::Failure,
         "no match: IfVisualForcingSizing line: client size: rule 640 x 480, window 200 x 150"},
        {"IfVisual:50,100," + otherSigns + "\nIfVisualForcingSizing:50,100,640,480," + otherSigns,
         cli::Failure,
         "no match: IfVisual line: sign 4 of 32 (scan down column 50, group 4: rows 77 to 80): "
         "rule 1, window 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const Result result = run({"--check", c.text});
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.out, std::vector<std::string>{c.says});
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
    }
}

// A rule without signs would match every window (of its size): it is refused, alone or as a pair.
TEST_F(CommandLine, CheckRefusesARuleWithoutSigns) {
    showStriped();
    const std::string every = "a rule without signs matches every window";
    // The pair gets the wider wording, without "of that size", because its IfVisual line would
    // already match windows of any size.
    for (const auto& [line, problem] : std::vector<std::pair<std::string, std::string>>{
             {"IfVisual:250,250,", every},
             {"IfVisualForcingSizing:250,250,200,150,", every + " of that size"},
             {"IfVisual:5,5,\r\nIfVisualForcingSizing:5,5,200,150,", every}}) {
        SCOPED_TRACE(line);
        const Result result = run({"--check", line});
        EXPECT_EQ(result.status, std::optional<int>(cli::Usage));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, std::vector<std::string>{usageLine("--check: " + problem)});
    }
    // Refused while the arguments are parsed, so no connection is made even though a window is
    // there to read.
    EXPECT_EQ(connects_, 0);
}

// Rule books: names, comments, blank lines and line ends as editors write them; every rule that
// matches in the book's order, the lines that hold no rule on standard error, and the statuses.
TEST_F(CommandLine, MatchPrintsTheRulesOfABookThatMatch) {
    showStriped();
    // Built from the striped window, so at50, sized50 and at20 all match it. at20 is the point
    // whose scans are cut short by the edges, and therefore has fewer than 32 signs.
    const std::string at50 = "IfVisual:50,100," + StripedSigns;
    const std::string sized50 = "IfVisualForcingSizing:50,100,200,150," + StripedSigns;
    const std::string at20 = "IfVisual:20,30,00000000000000000444444444444";
    const std::string tooClose =
        " lies too close to the end of the 32-bit range: a reading needs 32 pixels before it and "
        "31 after it";
    struct Case {
        const char* name;
        std::string book;
        int status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    const Case cases[] = {
        {"names, comments and blank lines",
         "# launcher\nGame launcher = " + at50 + "\n\n   \nSized: " + sized50 +
             "\n  IfVisual:50,100,1" + StripedSigns.substr(1) + "\nOther size = " +
             "IfVisualForcingSizing:50,100,640,480," + StripedSigns + "\nCorner " + at20 + "\n",
         cli::Success,
         {"2\tGame launcher\t" + at50, "5\tSized\t" + sized50, "8\tCorner\t" + at20},
         {}},
        {"CR LF, a byte order mark, tabs, no line end at the end",
         "\xEF\xBB\xBF"
         "Game launcher = " +
             at50 + "\t\r\n# " + at20 + "\r\n\r\n" + sized50,
         cli::Success,
         {"1\tGame launcher\t" + at50, "4\t\t" + sized50},
         {}},
        {"the same point many times: each rule is held against the one reading",
         "A " + at50 + "\nB " + sized50 + "\nC IfVisual:50,100,0\nD " + at50 + "\n",
         cli::Success,
         {"1\tA\t" + at50, "2\tB\t" + sized50, "4\tD\t" + at50},
         {}},
        {"no rule matches",
         "IfVisual:50,100,0\nIfVisualForcingSizing:20,30,1,1,0\n",
         cli::Failure,
         {},
         {}},
        {"lines that are no rule among good ones",
         "Good = " + at50 + "\njust a note\nBad = IfVisual:50,x,000\r\n" +
             "IfVisualForcingSizing:1,2,3,4\nFar IfVisual:2147483647,0,0\n" + at20 +
             "\nEverything = IfVisual:50,100,\nSized IfVisualForcingSizing:50,100,200,150,\n",
         cli::Usage,
         {"1\tGood\t" + at50, "6\t\t" + at20},
         {"tarnwick: book.txt:2: no rule: a rule begins with IfVisual: or IfVisualForcingSizing:",
          "tarnwick: book.txt:3: Y \"x\" is not a whole number",
          "tarnwick: book.txt:4: IfVisualForcingSizing: is followed by X,Y,WIDTH,HEIGHT,SIGNS, 5 "
          "parts separated by commas, not 4",
          "tarnwick: book.txt:5: the reading point 2147483647,0" + tooClose,
          "tarnwick: book.txt:7: a rule without signs matches every window",
          "tarnwick: book.txt:8: a rule without signs matches every window of that size"}},
        {"only lines that are no rule",
         "note\nIfVisual:1,2\n",
         cli::Usage,
         {},
         {"tarnwick: book.txt:1: no rule: a rule begins with IfVisual: or IfVisualForcingSizing:",
          "tarnwick: book.txt:2: IfVisual: is followed by X,Y,SIGNS, 3 parts separated by commas, "
          "not 2"}},
        {"comments alone",
         "# nothing yet\n\n",
         cli::Usage,
         {},
         {"tarnwick: the rule book \"book.txt\" holds no rule (a rule begins with IfVisual: or "
          "IfVisualForcingSizing:)"}},
        {"empty",
         "",
         cli::Usage,
         {},
         {"tarnwick: the rule book \"book.txt\" holds no rule (a rule begins with IfVisual: or "
          "IfVisualForcingSizing:)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_ = {{"book.txt", c.book}};
        // Both counters run on through the loop, so the marks taken here let each case be judged
        // by its own share.
        const int connectsBefore = connects_;
        const std::size_t callsBefore = screen_.calls().size();
        const Result result = run({"--match", "book.txt"});
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Works out from the expected output whether the screen was read: matches need a reading,
        // and complete silence means that good rules were tried and none matched. Errors without a
        // match stand, in this table, for a book that holds no usable rule.
        const bool reads = c.out.size() + c.err.size() == 0 || !c.out.empty();
        EXPECT_EQ(connects_ - connectsBefore, reads ? 1 : 0)
            << "a book without rules reads nothing";
        if (reads) {
            // The part of the call log that belongs to this run. A single copy must serve all
            // rules, also in the first book, whose rules lie at two different points.
            const std::vector<std::string> calls(screen_.calls().begin() + callsBefore,
                                                 screen_.calls().end());
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "BitBlt"), 1) << "one capture";
        }
    }
}

// The shown windows, top first, each field escaped so that a line stays one line of four fields.
TEST_F(CommandLine, ListPrintsTheShownWindowsTopFirst) {
    // With nothing to list the command fails instead of printing nothing and reporting success.
    EXPECT_EQ(run({"--list"}).status, std::optional<int>(cli::Failure)) << "none shown";

    FakeWindow terminal = striped(200, 150);
    terminal.program = "XTerm";
    terminal.title = "user@host: ~";
    const HWND first = screen_.addWindow(terminal);
    // A copy of the terminal that differs only in being hidden. It must not appear in the list,
    // and no other line is expected for it.
    FakeWindow hidden = terminal;
    hidden.hidden = true;
    screen_.addWindow(hidden);
    FakeWindow odd = FakeWindow::filled(40, 30, Red);
    odd.origin = {-5, 7};
    // The tab in the program name would add a field, and the line break in the title would start a
    // new line, so both must come out escaped. The control characters become \x01 and \x7f, while
    // the backslash and the UTF-8 letter stay as they are.
    odd.program = "Odd\tProgram";
    odd.title = "two\nlines\x01\x7f\\ and \xc3\xa9";
    // Added last and therefore on top, so it is expected first. Its origin of -5 and 7 shows the
    // sign in the geometry: 40x30-5+7.
    const HWND top = screen_.addWindow(odd);

    const Result listed = run({"--list"});
    EXPECT_EQ(listed.status, std::optional<int>(cli::Success));
    EXPECT_EQ(listed.out, (std::vector<std::string>{
                              cli::windowId(top) + "\t40x30-5+7\tOdd\\tProgram\ttwo\\nlines\\x01"
                                                   "\\x7f\\ and \xc3\xa9",
                              cli::windowId(first) + "\t200x150+300+200\tXTerm\tuser@host: ~"}));
    EXPECT_TRUE(listed.err.empty());
    EXPECT_EQ(cli::windowId(HWND{0x2a00007}), "0x2a00007");

    // A screen that stops answering must be told apart from one without windows: the status is the
    // same, but a message says why.
    screen_.loseConnection();
    const Result lost = run({"--list"});
    EXPECT_EQ(lost.status, std::optional<int>(cli::Failure));
    EXPECT_EQ(lost.err, std::vector<std::string>{"tarnwick: the X connection broke"});
}

// A book against every shown window: each window's matches, then the rules that match windows
// of two programs or more; a match that another window covers proves nothing of its window.
TEST_F(CommandLine, MatchAllTellsWhichProgramsARuleMatches) {
    const std::string striped50 = "IfVisual:50,100," + StripedSigns;
    // 32 zeros match any area of one colour, since signs tell changes and not colours. That is why
    // the red window below matches the rule named Grey.
    const std::string grey50 = "IfVisual:50,100," + std::string(32, '0');
    const auto add = [&](FakeWindow window, const char* program) {
        window.program = program;
        return cli::windowId(screen_.addWindow(std::move(window)));
    };
    // The return value is the id as the output writes it. The order of adding decides the order of
    // the lines, and the last one added comes first.
    const std::string one = add(striped(200, 150), "One");
    FakeWindow red = FakeWindow::filled(200, 150, Red);
    red.origin = {300, 200};
    const std::string plain = add(red, "Plain");
    const std::string two = add(striped(200, 150), "Two");
    files_ = {{"book.txt", "Striped = " + striped50 + "\nGrey = " + grey50 + "\n"}};

    // The striped rule matches windows of One and of Two, which makes a conflict and gives a
    // status of its own. The grey rule matches a single program and is only listed.
    const Result both = run({"--match", "book.txt", "--all"});
    EXPECT_EQ(both.status, std::optional<int>(cli::Conflict));
    EXPECT_EQ(both.out, (std::vector<std::string>{
                            two + "\tTwo\t1\tStriped\t" + striped50,
                            plain + "\tPlain\t2\tGrey\t" + grey50,
                            one + "\tOne\t1\tStriped\t" + striped50,
                            "conflict\t1\tStriped\t" + striped50 + "\tOne\tTwo",
                        }));
    EXPECT_TRUE(both.err.empty());

    // Over every window's scans at that point, with the windows at the same place: each match
    // there is covered, and no conflict is left.
    screen_.addWindowAbove({300 + 45, 200 + 90, 300 + 55, 200 + 110});
    const Result covered = run({"--match", "book.txt", "--all"});
    // Covered matches still count as matches, so the status is Success, but the conflict line and
    // its status are gone.
    EXPECT_EQ(covered.status, std::optional<int>(cli::Success));
    EXPECT_EQ(covered.out, (std::vector<std::string>{
                               two + "\tTwo\t1\tStriped\t" + striped50 + "\tcovered",
                               plain + "\tPlain\t2\tGrey\t" + grey50 + "\tcovered",
                               one + "\tOne\t1\tStriped\t" + striped50 + "\tcovered",
                           }));

    files_ = {{"book.txt", "Nothing = IfVisual:50,100,1\n"}, {"bad.txt", "x\n" + striped50}};
    // No window matches, which is Failure as it is for a single window.
    EXPECT_EQ(run({"--match", "book.txt", "--all"}).status, std::optional<int>(cli::Failure));
    const Result bad = run({"--match", "bad.txt", "--all"});
    EXPECT_EQ(bad.status, std::optional<int>(cli::Usage)) << "a bad book before anything else";
}

// A watch over every window: a line for each whose matches change, and one when it goes.
TEST_F(CommandLine, MatchAllWatchesEveryWindow) {
    FakeWindow shown = striped(200, 150);
    shown.program = "One";
    const HWND window = screen_.addWindow(shown);
    const std::string id = cli::windowId(window);
    files_ = {{"book.txt", "Striped = IfVisual:50,100," + StripedSigns + "\n"}};
    // Not answering for its size between the list and its reading: named by its id.
    screen_.failCall(Operation::GetClientRect, 2);
    // Three steps give four looks. Nothing is done before the second and third; the window is
    // destroyed before the last, which then reports it as not shown.
    betweenLooks_ = {[] {}, [] {}, [&] { screen_.destroy(window); }};
    const Result watched = run({"--match", "book.txt", "--all", "--watch"});
    EXPECT_EQ(watched.status, std::optional<int>(cli::Success));
    EXPECT_EQ(watched.out, (std::vector<std::string>{
                               "T1 " + id + " One: 200 x 150: match: line 1 (Striped)",
                               "T2 " + id + " One: window " + id +
                                   " has an empty client area (0 x 0 or minimised)",
                               "T3 " + id + " One: 200 x 150: match: line 1 (Striped)",
                               "T4 " + id + " One: not shown",
                           }));
}

// --check - takes the line, or the pair, from standard input.
TEST_F(CommandLine, CheckReadsTheRuleFromStandardInput) {
    showStriped();
    // The rule arrives with CR LF at the end of both lines, as pasted text does, and is judged as
    // one pair.
    files_ = {{"-", "IfVisual:50,100," + StripedSigns +
                        "\r\nIfVisualForcingSizing:50,100,200,150," + StripedSigns + "\r\n"}};
    const Result pair = run({"--check", "-"});
    EXPECT_EQ(pair.status, std::optional<int>(cli::Success));
    EXPECT_EQ(pair.out, std::vector<std::string>{"match"});
    files_ = {{"-", "nothing"}};
    // The message starts with "--check -:", so the reader can tell that the refused text came from
    // standard input and not from the argument.
    const Result wrong = run({"--check", "-"});
    EXPECT_EQ(wrong.status, std::optional<int>(cli::Usage));
    EXPECT_EQ(wrong.err, std::vector<std::string>{
                             usageLine("--check -: \"nothing\" does not begin with IfVisual: or "
                                       "IfVisualForcingSizing:")});
    // Without an entry for "-" the read itself fails. That is a usage error too, but a plain
    // message rather than a line about how to use the option.
    files_.clear();
    const Result unread = run({"--check", "-"});
    EXPECT_EQ(unread.status, std::optional<int>(cli::Usage));
    EXPECT_EQ(unread.err,
              std::vector<std::string>{"tarnwick: the rule on standard input does not exist"});
}

// Books as Windows editors save them: UTF-16 either way round behind its mark, names in an 8-bit
// code page (shown escaped here, with one warning), and bytes that are no text refused at once.
TEST_F(CommandLine, MatchReadsTheEncodingsEditorsWrite) {
    showStriped();
    const std::string rule = "IfVisual:50,100," + StripedSigns;
    const auto utf16 = [](std::u16string_view text, bool bigEndian) {
        // The mark comes first and in the same byte order as the text, because it is what tells
        // the reader which way round the units are.
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            // Each unit becomes two bytes: the letter é, U+00E9, is 00 E9 in big-endian order and
            // E9 00 in little-endian. Characters beyond 16 bits are already two units in the text
            // and need no special care.
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // One letter that takes two bytes in UTF-8 and one character that takes a surrogate pair in
    // UTF-16, so both kinds of conversion are tried in a single name.
    const std::u16string name = u"Caf\u00e9 \U0001F600 = ";
    const std::u16string text = name + std::u16string(rule.begin(), rule.end()) + u"\r\n";
    struct Case {
        const char* name;
        std::string book;
        int status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    const Case cases[] = {
        {"UTF-16 LE",
         utf16(text, false),
         cli::Success,
         {"1\tCaf\xC3\xA9 \xF0\x9F\x98\x80\t" + rule},
         {}},
        {"UTF-16 BE",
         utf16(text, true),
         cli::Success,
         {"1\tCaf\xC3\xA9 \xF0\x9F\x98\x80\t" + rule},
         {}},
        {"an 8-bit name",
         "Caf\xE9 = " + rule + "\nOther " + rule + "\n",
         cli::Success,
         {"1\tCaf\\xe9\t" + rule, "2\tOther\t" + rule},
         {"warning: book.txt is not UTF-8 throughout: its names are shown with \\xHH for each "
          "byte that is not ASCII"}},
        {"a NUL byte",
         "A " + rule + "\nB " + std::string("\0\x01\x02", 3) + rule,
         cli::Usage,
         {},
         {"tarnwick: book.txt:2: a NUL byte: this is no text (UTF-8, or UTF-16 with its byte "
          "order mark)"}},
        {"UTF-16 cut in a character",
         utf16(text, false) + "I",
         cli::Usage,
         {},
         {"tarnwick: book.txt:2: the UTF-16 text ends in the middle of a character"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_ = {{"book.txt", c.book}};
        const Result result = run({"--match", "book.txt"});
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(CommandLine, MatchReadsEachDistinctPointOnce) {
    showStriped();
    // Four rules at two points, named in turn, so that remembering only the previous point would
    // not be enough. The last rule has a size and shares its point with one that has none.
    files_ = {{"book.txt",
               "IfVisual:50,100,0\nIfVisual:20,30,0\nIfVisual:50,100,1\n"
               "IfVisualForcingSizing:20,30,200,150,0\n"}};
    run({"--match", "book.txt"});
    // Rows 68 to 131 and columns 18 to 81 at (50, 100); rows 0 to 61, columns 0 to 51 at (20, 30).
    EXPECT_EQ(pixelsRead_, 64 + 64 + 62 + 52);
}

TEST_F(CommandLine, MatchSaysWhatItCannotRead) {
    const std::string rule = "Launcher = IfVisual:50,100," + StripedSigns;
    files_ = {{"-", "x\n" + rule + "\n"}, {"rules.txt", rule}};
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    // No window is shown yet. A bad line in the book decides the status even then: with "-" both
    // messages appear and the result is Usage, while the same lack of a window with a good book is
    // Failure.
    const Case cases[] = {
        {{"--match", "missing.txt"},
         cli::Usage,
         {},
         {"tarnwick: the rule book \"missing.txt\" does not exist"}},
        {{"--match", "rules.txt"}, cli::Failure, {}, {"tarnwick: no window is in the foreground"}},
        {{"--match", "-"},
         cli::Usage,
         {},
         {"tarnwick: standard input:1: no rule: a rule begins with IfVisual: or "
          "IfVisualForcingSizing:",
          "tarnwick: no window is in the foreground"}},
        {{"--match", "rules.txt", "--window", "0x7777"},
         cli::Failure,
         {},
         {"tarnwick: window 0x7777 does not exist or is not shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    // A window given by id reads as the foreground one; the book on standard input still says
    // which of its lines are no rule.
    const HWND window = screen_.addWindow(striped(200, 150));
    const Result byId = run({"--match", "-", "--window", std::to_string(window.value)});
    EXPECT_EQ(byId.status, std::optional<int>(cli::Usage));
    EXPECT_EQ(byId.out, std::vector<std::string>{"2\tLauncher\tIfVisual:50,100," + StripedSigns});
}

// A watch prints a line when what it sees changes, and only then, until it is interrupted. Its
// lines are for scripts: the same in every language, why nothing was read included.
TEST_F(CommandLine, WatchPrintsALineWhenWhatItSeesChanges) {
    const HWND striped = showStriped();
    // 320 x 240, so both points and sizes stay readable while the result changes: it matches the
    // rule of zeros, and the sized rule for 200 x 150 no longer fits.
    const HWND grey = screen_.addWindow(FakeWindow::filled(320, 240, Grey));
    const std::string rule = "IfVisual:50,100," + StripedSigns;
    files_ = {{"book.txt", "Striped = " + rule + "\nGrey IfVisual:50,100," + std::string(32, '0') +
                               "\nIfVisualForcingSizing:50,100,200,150," + StripedSigns + "\n"}};
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> out;
    };
    // Seven looks but four lines each. The stamps run from T1 to T4 without a gap, so a look that
    // prints nothing does not take one. A rule without a name is given by its line number alone.
    const Case cases[] = {
        {{"--check", rule, "--watch"},
         {"T1 200 x 150: match",
          "T2 320 x 240: no match: sign 17 of 32 (scan along row 100, group 1: columns 18 to "
          "20): rule 2, window 0",
          "T3 no window is in the foreground", "T4 200 x 150: match"}},
        {{"--match", "book.txt", "--watch", "--every", "0.5"},
         {"T1 200 x 150: match: line 1 (Striped), line 3", "T2 320 x 240: match: line 2 (Grey)",
          "T3 no window is in the foreground", "T4 200 x 150: match: line 1 (Striped), line 3"}},
    };
    for (const auto& [locale, c] : everyLanguage(cases)) {
        SCOPED_TRACE(locale + " " + ::testing::PrintToString(c.arguments));
        const InLanguage language(locale);
        // Both are reset for each case: the stamps start again at T1, and the script of steps is
        // followed by the length of periods_.
        timestamps_ = 0;
        periods_.clear();
        screen_.setForeground(striped);
        // The steps without an action repeat the same view, which must print nothing. The others
        // bring the grey window, then no window, then the striped one to the foreground, each
        // giving one line.
        betweenLooks_ = {
            [] {},
            [&] { screen_.setForeground(grey); },
            [] {},
            [&] { screen_.setForeground(HWND{}); },
            [&] { screen_.setForeground(striped); },
            [] {},
        };
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Success)) << "ended by the interruption";
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(result.err.empty()) << ::testing::PrintToString(result.err);
        // Six steps and the wait that ends the watch make seven. Each must have the period given
        // with --every, or two seconds when none is given.
        EXPECT_EQ(periods_, std::vector<std::chrono::milliseconds>(
                                7, c.arguments.back() == "0.5" ? 500ms : 2000ms));
    }
}

TEST_F(CommandLine, WatchOptionsGoWithACheckOrABook) {
    showStriped();
    files_ = {{"book.txt", "IfVisual:1,2,0\nnot a rule\n"}};
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> err;
    };
    // The first cases are refused by the arguments alone, the reading point by its range. The book
    // is different: its bad line is reported once although the watch looks twice, and the status
    // at the end still tells of it.
    const Case cases[] = {
        {{"--read", "--watch"}, cli::Usage, {usageLine("--watch goes with --check or --match")}},
        {{"--watch"}, cli::Usage, {usageLine("--watch goes with --check or --match")}},
        {{"--check", "IfVisual:1,2,0", "--every", "1"},
         cli::Usage,
         {usageLine("--every goes with --watch")}},
        {{"--check", "IfVisual:1,2,0", "--watch", "--every", "0.49"},
         cli::Usage,
         {usageLine("--every \"0.49\": at least 0.5 seconds")}},
        {{"--check", "IfVisual:1,2,0", "--watch", "--every", "x"},
         cli::Usage,
         {usageLine("--every \"x\": expected seconds, a whole number or a decimal such as 0.5")}},
        {{"--check", "IfVisual:2147483647,2,0", "--watch"},
         cli::Usage,
         {"tarnwick: the reading point 2147483647,2 lies too close to the end of the 32-bit "
          "range: a reading needs 32 pixels before it and 31 after it"}},
        // Lines that are no rule are named once, and the watch goes on with the others.
        {{"--match", "book.txt", "--watch"},
         cli::Usage,
         {"tarnwick: book.txt:2: no rule: a rule begins with IfVisual: or IfVisualForcingSizing:"}},
    };
    // One step, so a watch that starts looks twice and then ends.
    betweenLooks_ = {[] {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, std::optional<int>(c.status));
        EXPECT_EQ(result.err, c.err);
    }
}

// The file itself, as the program reads it: whole, with what it holds byte for byte.
TEST(ReadTextFile, ReadsAFileWholeAndSaysWhyNot) {
    // A random number in the name keeps runs at the same time from using the same folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tarnwick-read-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    // An array and not a pointer, because the text holds a NUL: sizeof gives the full length, and
    // 1 is taken off for the terminator the compiler adds. Building the string from a plain
    // pointer would stop at the NUL.
    static constexpr char start[] = "A = IfVisual:1,2,0\r\n# \0 and more\n";
    const std::string content = std::string(start, sizeof start - 1) + std::string(100000, 'x');
    const std::filesystem::path file = folder / "rules.txt";
    // Binary, so that CR LF and LF are written as they are on each platform. The stream is a
    // temporary and closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(file, std::ios::binary) << content;
    std::string text;
    std::string problem;
    EXPECT_TRUE(cli::readTextFile(file.string(), text, problem)) << problem;
    EXPECT_EQ(text, content);
    // The three outcomes a caller can meet: text, a name that does not exist, and a folder, which
    // exists but is no file and gets its own wording.
    EXPECT_FALSE(cli::readTextFile((folder / "missing.txt").string(), text, problem));
    EXPECT_EQ(problem, "does not exist");
    EXPECT_FALSE(cli::readTextFile(folder.string(), text, problem));
    EXPECT_EQ(problem, "is a folder, not a file");
    std::filesystem::remove_all(folder);
}

// The point of a check is its line's: a preset reading there, whatever the cursor.
TEST_F(CommandLine, CheckReadsAtTheLinesPoint) {
    showStriped();
    // Far from the point and outside the window, so a check that used the cursor could not match.
    screen_.setCursor({0, 0});
    // Rows 8 to 71 and columns 88 to 151, both inside 200 x 150. What --read prints is fed back
    // line by line, which ties the two commands to the same way of reading.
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
    // The largest 32-bit value is 2147483647, so with 31 pixels needed after the point 2147483616
    // is the last that fits; below, -2147483648 and 32 pixels before give -2147483616. The first
    // two cases lie one past these limits. The rule applies to both coordinates and both commands.
    const Case cases[] = {
        {{"--read", "--at", "2147483617,0"}, "tarnwick: the reading point 2147483617,0" + tooClose},
        {{"--read", "--at", "0,-2147483617"},
         "tarnwick: the reading point 0,-2147483617" + tooClose},
        {{"--check", "IfVisual:-2147483648,5,0"},
         "tarnwick: the reading point -2147483648,5" + tooClose},
        {{"--check", "IfVisualForcingSizing:0,2147483647,200,150,0"},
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
    screen_.setCursor({350, 300});
    EXPECT_EQ(run({"--read", "--delay", "2.5"}).status, std::optional<int>(cli::Success));
    // One wait with the fraction kept, 2.5 seconds as 2500 milliseconds.
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>{2500ms});
    EXPECT_EQ(callsBeforeWait_, 0u) << "nothing of the reading happens before the wait";
    run({"--check", "IfVisual:1,2,0", "--delay", "0"});
    // Still 1 from the first run: a delay of 0 does not call the wait at all.
    EXPECT_EQ(waits_.size(), 1u) << "no wait for 0 seconds";
}

// A column that changes colour every two rows, on grey: its points are the best, nearest first.
TEST_F(CommandLine, SuggestPrintsTheBestPointsBestFirst) {
    const FakeWindow window = FakeWindow::painted(160, 140, [](std::int32_t x, std::int32_t y) {
        // Rows 0 and 1 are blue, 2 and 3 red, and so on. Column 120 alone has changes, so only
        // points whose column scan runs down it have many signs above 0.
        return x == 120 ? ((y / 2) % 2 ? Red : Blue) : Grey;
    });
    screen_.setForeground(screen_.addWindow(window));
    const Result result = run({"--suggest", "--count", "2"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Success));
    // Both lines go to standard error, so standard output holds nothing but rules and can be saved
    // as a book. With no other window on the screen the rule was tested against 0.
    EXPECT_EQ(result.err, (std::vector<std::string>{OneWindowHint, testedAgainst(0)}));
    std::vector<std::string> expected;
    // Two lines for each point, in the order of the points, which makes four for --count 2. The
    // expected signs are computed from the painted window and not written out here.
    for (const POINT point : {POINT{120, 33}, POINT{120, 34}}) {
        for (const std::string& line : linesOf(expectedReading(window, Preset, point).text)) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>(4, 1000ms))
        << "a copy a second over four seconds";
    const auto bitDumps = std::count(screen_.calls().begin(), screen_.calls().end(), "GetDIBits");
    // One copy before the first wait and one after each of the four.
    EXPECT_EQ(bitDumps, 5);

    // The recorded waits add up over runs, so they are cleared before the shorter watch is
    // counted.
    waits_.clear();
    EXPECT_EQ(run({"--suggest", "--count", "2", "--for", "2"}).out, expected);
    EXPECT_EQ(waits_, std::vector<std::chrono::milliseconds>(2, 1000ms));
}

TEST_F(CommandLine, SuggestSaysWhyThereIsNoPoint) {
    struct Case {
        const char* name;
        FakeWindow window;
        std::string line;
    };
    // Two different reasons: steady points that have no sign above 0, and a client area without
    // any pixels. Neither message is followed by the line about other programs, as there is no
    // rule to test.
    const Case cases[] = {
        {"all plain", FakeWindow::filled(200, 150, Grey),
         "tarnwick: no point to suggest: every steady point reads only 0 signs"},
        {"empty", striped(0, 150), "tarnwick: no point to suggest: the client area is 0 x 150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.setForeground(screen_.addWindow(c.window));
        const Result result = run({"--suggest"});
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err, (std::vector<std::string>{OneWindowHint, c.line}));
    }
    // Without a window to watch, the hint about a second window is left out as well.
    screen_.setForeground({});
    EXPECT_EQ(run({"--suggest"}).err,
              std::vector<std::string>{"tarnwick: no window is in the foreground"});
}

// The clock's hand moves a pixel a second between the copies; the tick marks are suggested.
TEST_F(CommandLine, SuggestWatchesTheWindowForTheSpan) {
    const HWND clock = screen_.addWindow(suggestion::clockFace(0));
    screen_.setForeground(clock);
    std::int32_t second = 0;
    // Each wait puts the next face on the same window, keeping its handle and place. The lambda
    // refers to locals of this test, which is fine because it is called only during the run below.
    duringWait_ = [&] { screen_.find(clock)->pixels = suggestion::clockFace(++second).pixels; };
    const Result result = run({"--suggest"});
    // Four seconds of watching mean four waits, so the hand has moved four times and five
    // different faces were seen.
    EXPECT_EQ(second, 4);
    EXPECT_EQ(result.out,
              linesOf(expectedReading(suggestion::clockFace(0), Preset, suggestion::Ticks).text));
}

// Two documents of one program, and a window of another program that shows what the first
// document shows: the point is on the button bar, and the rule was tested against that window.
TEST_F(CommandLine, SuggestHoldsInEveryExampleAndMatchesNoOtherProgram) {
    FakeWindow first = suggestion::documentWindow(0);
    FakeWindow second = suggestion::documentWindow(1);
    FakeWindow other = suggestion::lookalike();
    // The program name is what sorts windows into examples' kin and strangers: the two documents
    // share one, and the lookalike has another.
    first.program = second.program = "Xedit";
    other.program = "Display";
    const HWND a = screen_.addWindow(first);
    const HWND b = screen_.addWindow(second);
    const HWND o = screen_.addWindow(other);
    screen_.setForeground(a);
    const std::vector<std::string> atButtonBar =
        linesOf(expectedReading(first, Preset, suggestion::ButtonBar).text);

    // With two windows given the hint about a second one disappears, and only the lookalike counts
    // as a window of another program.
    const Result both = run({"--suggest", "--window", hexOf(a), "--window", hexOf(b)});
    EXPECT_EQ(both.status, std::optional<int>(cli::Success));
    EXPECT_EQ(both.out, atButtonBar);
    EXPECT_EQ(both.err, std::vector<std::string>{testedAgainst(1)});

    // Alone, the lookalike keeps it off the document all the same.
    const Result alone = run({"--suggest", "--window", hexOf(a)});
    EXPECT_EQ(alone.out, atButtonBar);
    EXPECT_EQ(alone.err, (std::vector<std::string>{OneWindowHint, testedAgainst(1)}));

    // Windows of the same program are no counter-examples, whatever they show.
    screen_.destroy(o);
    // Now the second window shows exactly what the first one shows. Since it belongs to the same
    // program it does not restrict the choice, so the best point is free to lie elsewhere than on
    // the button bar.
    screen_.find(b)->pixels = first.pixels;
    const Result same = run({"--suggest", "--window", hexOf(a)});
    ASSERT_EQ(same.out.size(), 2u);
    EXPECT_NE(same.out, atButtonBar);
    EXPECT_EQ(same.err, (std::vector<std::string>{OneWindowHint, testedAgainst(0)}));
    // Puts the second document back, so that the next part starts from the windows as they were
    // set up.
    screen_.find(b)->pixels = second.pixels;

    // Of another size, only the IfVisual line is offered, and stderr says why.
    FakeWindow wider = suggestion::documentWindow(1);
    // Copies the 220-pixel-wide document into the left part of a window 260 wide and leaves the
    // rest grey. The painter reads the old pixels while the new window is being built; the
    // assignment replaces them only afterwards.
    wider = FakeWindow::painted(260, 170, [&](std::int32_t x, std::int32_t y) {
        return x < 220 ? wider.pixels[static_cast<std::size_t>(y) * 220 + x] : Grey;
    });
    // painted() gives a new window, so the program name has to be set again. Without it this
    // example would not belong to the same program as the first.
    wider.program = "Xedit";
    const HWND c = screen_.addWindow(wider);
    const Result sized = run({"--suggest", "--window", hexOf(a), "--window", hexOf(c)});
    // A line with a size could hold for only one of the two examples, so just the first line of
    // the pair is left. The tested count is 0 because the lookalike was destroyed above.
    EXPECT_EQ(sized.out, std::vector<std::string>{atButtonBar.front()});
    EXPECT_EQ(sized.err,
              (std::vector<std::string>{
                  testedAgainst(0),
                  "tarnwick: the example windows differ in size, so only IfVisual lines are "
                  "offered"}));
}

TEST_F(CommandLine, SuggestOffersEdgePointsOfASmallWindowAndWarnsOfWeakRules) {
    const HWND box = screen_.addWindow(suggestion::messageBox());
    screen_.setForeground(box);
    const Result small = run({"--suggest"});
    EXPECT_EQ(small.status, std::optional<int>(cli::Success));
    ASSERT_EQ(small.out.size(), 2u);
    // The test does not fix which point is chosen. It takes the point from the printed rule and
    // works out the reading there, so the signs are still checked in full.
    const std::optional<rules::RuleLine> line = rules::parseRuleLine(small.out[0]).rule;
    ASSERT_TRUE(line);
    EXPECT_EQ(small.out,
              linesOf(expectedReading(suggestion::messageBox(), Preset, line->point).text));
    // A column scan takes 64 rows and the client area has 52, so no point can have both scans
    // whole. The message says why the suggested ones are cut short.
    EXPECT_EQ(small.err,
              (std::vector<std::string>{
                  OneWindowHint, testedAgainst(0),
                  "tarnwick: no point has both scans inside the client area of 389 x 52, so "
                  "points whose scans its edges cut short are offered, after every whole one"}));

    screen_.setForeground(screen_.addWindow(suggestion::nearlyPlain()));
    const Result weak = run({"--suggest"});
    EXPECT_EQ(weak.status, std::optional<int>(cli::Success));
    ASSERT_EQ(weak.out.size(), 2u);
    // Both fixed lines come first and the warning third; the size is asserted so that the index
    // below is valid.
    ASSERT_EQ(weak.err.size(), 3u);
    // Only the two ends of the warning are compared, since the point and the number of signs
    // between them depend on the point that was chosen.
    EXPECT_TRUE(weak.err[2].starts_with("tarnwick: warning: the rule at ")) << weak.err[2];
    EXPECT_TRUE(
        weak.err[2].ends_with(" signs above 0, fewer than 8, so other windows may "
                              "match it"))
        << weak.err[2];
}

TEST_F(CommandLine, SuggestSaysSoWhenTheWindowCannotBeCopied) {
    showStriped();
    // Makes the pixel dump fail while the window itself is still there. The command then prints
    // that one message alone, without the hint or the line about other programs.
    screen_.failCall(Operation::GetDIBits, 2);
    const Result result = run({"--suggest"});
    EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
    EXPECT_TRUE(result.out.empty());
    EXPECT_EQ(result.err,
              std::vector<std::string>{"tarnwick: cannot copy the client area of the window"});
}

TEST_F(CommandLine, SaysSoWhenThereIsNoScreen) {
    // Thrown by the `connect` of the fixture, and expected on standard error behind the program's
    // name, as one line.
    connectFailure_ = "no X display: DISPLAY is not set";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,0", "--delay", "5"}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.err,
                  std::vector<std::string>{"tarnwick: no X display: DISPLAY is not set"});
    }
    // The second command asks for a delay of five seconds. An empty list shows that connecting
    // comes before waiting.
    EXPECT_TRUE(waits_.empty()) << "no waiting for a screen that is not there";
}

TEST_F(CommandLine, LostOutputIsAFailure) {
    showStriped();
    // The lines are still recorded, but finish() now answers false for each command.
    delivers_ = false;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--read"}, {"--check", "IfVisual:1,2,0"}, {"--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result result = run(arguments);
        EXPECT_EQ(result.status, std::optional<int>(cli::Failure));
        // Only the last line is compared, as a command may have said something else on standard
        // error before it noticed the loss. Even --help, which otherwise succeeds without a
        // screen, fails here.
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
    ASSERT_EQ(version.out.size(), 2u);
    // The macro is a string literal joined to the text before it, so the version comes from the
    // build and need not be changed here.
    EXPECT_EQ(version.out[0], "tarnwick " TARNWICK_VERSION);
    EXPECT_TRUE(version.out[1].starts_with("Copyright (c) ")) << version.out[1];
    EXPECT_NE(version.out[1].find("the Tarnwick developers, MIT License"), std::string::npos)
        << version.out[1];
    EXPECT_EQ(connects_, 0);
}

// The help shows each form with an example, and every example is a command line this parser
// takes, in each language.
TEST(Help, ShowsEachFormWithAnExampleThatParses) {
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        const std::vector<std::string> help = cli::helpText();
        std::vector<std::string> examples;
        bool inExamples = false;
        for (const std::string& line : help) {
            // size() counts bytes, so an accented letter in UTF-8 counts as two and a translated
            // line has slightly less room than 100 letters.
            EXPECT_LE(line.size(), 100u) << line;
            // The heading is translated, so each language's word must be listed here. With a
            // language missing from this line no example would be collected, and each action would
            // be reported as having none.
            if (line == "Examples:" || line == "Ejemplos:") {
                inExamples = true;
            } else if (inExamples && line.starts_with("  tarnwick")) {
                examples.push_back(line.substr(2));
            }
        }
        for (const Action action : {Action::Window, Action::Read, Action::Check, Action::Match,
                                    Action::Suggest, Action::Help, Action::Version}) {
            const auto found =
                std::find_if(examples.begin(), examples.end(), [&](const std::string& e) {
                    std::vector<std::string> words;
                    std::istringstream split(e);
                    // Splits at blanks only, without the quoting a shell knows, so an example in
                    // the help must not need quotes. The first word is the program's name and is
                    // dropped before parsing.
                    for (std::string word; split >> word;) {
                        words.push_back(word);
                    }
                    words.erase(words.begin());
                    const cli::Parsed parsed = cli::parse(words);
                    EXPECT_TRUE(parsed.command) << e << ": " << parsed.problem;
                    return parsed.command && parsed.command->action == action;
                });
            // An action without an example fails with its number, because the enumeration has no
            // printable name here.
            EXPECT_NE(found, examples.end()) << "no example of action " << static_cast<int>(action);
        }
    }
}

// The option names of the help's option lines, in order.
std::vector<std::string> optionsOf(const std::vector<std::string>& help) {
    std::vector<std::string> names;
    for (const std::string& line : help) {
        if (line.starts_with("  --")) {
            // Takes the text from the dashes up to the next blank: "  --read [...]" gives
            // "--read". A line that is only an option has no further blank, and then the rest of
            // the line is taken.
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

// The examples that end the help.
std::vector<std::string> examplesOf(const std::vector<std::string>& help) {
    // Searches from the end for the first line that is not an example. The base() of that reverse
    // iterator is the line after it, where the examples begin; if the help does not end in
    // examples, the result is empty.
    const auto heading = std::find_if(help.rbegin(), help.rend(), [](const std::string& line) {
        return !line.starts_with("  tarnwick");
    });
    return {heading.base(), help.end()};
}

// The help and the licence line speak the system's language; option names and examples stay.
TEST(Help, ComesInEachLanguageWithTheSameOptions) {
    // Taken before a language is entered. It serves only for comparing option names and examples,
    // which must be the same in whatever language this run began.
    const std::vector<std::string> english = cli::helpText();
    struct Case {
        const char* locale;
        const char* usage;
        const char* licence;
    };
    const Case cases[] = {{English, "Usage:", ", MIT License <"},
                          {Spanish, "Uso:", ", licencia MIT <"}};
    bool tried = false;
    for (const Case& c : cases) {
        const InLanguage language(c.locale);
        // A language that cannot be entered on this machine is passed over, since its help could
        // not be shown.
        if (!language.entered()) {
            continue;
        }
        SCOPED_TRACE(c.locale);
        tried = true;
        const std::vector<std::string> help = cli::helpText();
        ASSERT_FALSE(help.empty());
        EXPECT_EQ(help.front(), c.usage);
        EXPECT_EQ(optionsOf(help), optionsOf(english));
        EXPECT_EQ(examplesOf(help), examplesOf(english));
        // The licence line is the last one of the version text, and its wording is translated,
        // unlike the program's name.
        EXPECT_NE(cli::versionText().back().find(c.licence), std::string::npos)
            << cli::versionText().back();
    }
    // Keeps the test from passing without having compared anything, which would happen if neither
    // language could be entered.
    EXPECT_TRUE(tried);
}

// Each platform's help names a window as that platform's tools do, X window ids or window
// handles, in the text and in the examples, and keeps no line meant for the other.
TEST(Help, NamesWindowsAsThePlatformDoes) {
    std::string help;
    for (const std::string& line : cli::helpText()) {
        // A line marked for one platform must have been dropped or had its mark removed, so none
        // may begin with a brace.
        EXPECT_FALSE(line.starts_with("{")) << line;
        // Joined with line breaks because some of the wordings below run over two lines of the
        // help, with the indentation of the second.
        help += line + "\n";
    }
    struct Wording {
        std::string text;
        bool windows;  // shown on Windows only; on Linux only when false
    };
    const Wording wordings[] = {
        {"its window handle as\n                   tarnwick --list prints it", true},
        {"--window 0x000A0B2C", true},
        {"its X window id as\n                   tarnwick --list, xwininfo and xdotool", false},
        {"--window 0x2a00007", false},
        {"xwininfo", false},
    };
#ifdef _WIN32
    const bool onWindows = true;
#else
    const bool onWindows = false;
#endif
    for (const Wording& wording : wordings) {
        // Each wording must be found exactly on its own platform, so one comparison covers both
        // the text that has to be there and the text that must be absent.
        EXPECT_EQ(help.find(wording.text) != std::string::npos, wording.windows == onWindows)
            << wording.text;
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
        // The marker comment stands ahead of the code block. Collecting starts there, and the
        // opening fence itself is skipped further down.
        if (line == "<!-- tarnwick --help -->") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            // The closing fence ends the reading only when lines have been collected. Without the
            // marker, or with an empty block, nothing is collected and the comparison below fails.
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
