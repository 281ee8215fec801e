#include "cli/command_line.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/help_text.h"
#include "cli/rule_book.h"
#include "cli/wording.h"
#include "platform/forwarding_screen.h"
#include "platform/remembering_screen.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/point_suggestion.h"
#include "reading/whole_reading.h"

namespace tarnwick::cli {

namespace {

enum class Option {
    Read,
    Check,
    Suggest,
    Count,
    Match,
    At,
    Window,
    Delay,
    Watch,
    Every,
    Help,
    Version
};

struct KnownOption {
    std::string_view name;
    Option option;
    std::string_view value;  // what its value stands for; empty when it takes none
    Action action;           // what it does as the command; Window for the others
};

// The window's own options, each a switch of WindowOptions.
struct KnownWindowOption {
    std::string_view name;
    bool WindowOptions::*flag;
};

constexpr KnownWindowOption WindowOptionTable[] = {
    {"--cross", &WindowOptions::cross},
};

constexpr KnownOption Options[] = {
    {"--read", Option::Read, {}, Action::Read},
    {"--check", Option::Check, "LINE", Action::Check},
    {"--suggest", Option::Suggest, {}, Action::Suggest},
    {"--count", Option::Count, "N", Action::Window},
    {"--match", Option::Match, "FILE", Action::Match},
    {"--at", Option::At, "X,Y", Action::Window},
    {"--window", Option::Window, "ID", Action::Window},
    {"--delay", Option::Delay, "SECONDS", Action::Window},
    {"--watch", Option::Watch, {}, Action::Window},
    {"--every", Option::Every, "SECONDS", Action::Window},
    {"--help", Option::Help, {}, Action::Help},
    {"--version", Option::Version, {}, Action::Version},
};

constexpr std::size_t CountOption = 3;
static_assert(Options[CountOption].option == Option::Count);

// Where an option that is not a command belongs.
std::string_view goesWith(Option option) {
    switch (option) {
        case Option::At:
            return " goes with --read";
        case Option::Count:
            return " goes with --suggest";
        case Option::Watch:
            return " goes with --check or --match";
        case Option::Every:
            return " goes with --watch";
        default:
            return " goes with --read, --check, --match or --suggest";
    }
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

bool allOf(std::string_view text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits in base 10 or 16 as an unsigned value of at most `limit`; nothing beyond it.
std::optional<std::uint64_t> digitsValue(std::string_view digits, unsigned base,
                                         std::uint64_t limit) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const unsigned digit = isDigit(c) ? static_cast<unsigned>(c - '0')
                                          : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = value * base + digit;
        if (value > limit) {
            return {};
        }
    }
    return value;
}

std::string parsePoint(std::string_view value, platform::POINT& point) {
    const std::size_t comma = value.find(',');
    const std::string_view parts[] = {value.substr(0, comma), comma == std::string_view::npos
                                                                  ? std::string_view{}
                                                                  : value.substr(comma + 1)};
    if (comma == std::string_view::npos || parts[1].find(',') != std::string_view::npos) {
        return join({"--at ", cli::quoted(value),
                     ": expected X,Y, two whole numbers separated by a comma"});
    }
    std::int32_t* coordinates[] = {&point.x, &point.y};
    for (int i = 0; i < 2; ++i) {
        const rules::WholeNumber number = rules::parseWholeNumber(parts[i]);
        if (number.problem != rules::NumberProblem::None) {
            return join({"--at ", cli::quoted(value), ": ", i == 0 ? "X " : "Y ",
                         cli::quoted(parts[i]), " ", wording(number.problem)});
        }
        *coordinates[i] = number.value;
    }
    return {};
}

// Decimal, or hexadecimal behind 0x, as xwininfo, xdotool and the Windows tools print ids.
std::string parseWindowId(std::string_view value, platform::HWND& window) {
    const std::string given = join({"--window ", cli::quoted(value), ": "});
    const bool hex = value.starts_with("0x") || value.starts_with("0X");
    const std::string_view digits = hex ? value.substr(2) : value;
    if (!allOf(digits, hex ? isHexDigit : isDigit)) {
        if (!hex && allOf(value, isHexDigit)) {
            return join({given, "hexadecimal needs 0x in front, as in 0x", value});
        }
        return join({given, "expected a window id, decimal or hexadecimal with 0x"});
    }
    const std::optional<std::uint64_t> id = digitsValue(digits, hex ? 16 : 10, 0xFFFFFFFF);
    if (!id) {
        return join({given, "is out of the 32-bit range of window ids"});
    }
    if (*id == 0) {
        return join({given, "names no window"});
    }
    window = platform::HWND{static_cast<std::uint32_t>(*id)};
    return {};
}

// Whole seconds, or with a fraction down to milliseconds, up to the 32-bit range.
std::string parseSeconds(std::string_view name, std::string_view value,
                         std::chrono::milliseconds& delay) {
    const std::size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : value.substr(point + 1);
    if (!allOf(whole, isDigit) || (point != std::string_view::npos && !allOf(fraction, isDigit))) {
        return join({name, " ", cli::quoted(value),
                     ": expected seconds, a whole number or a decimal such as 0.5"});
    }
    const std::optional<std::uint64_t> seconds = digitsValue(whole, 10, 2147483647);
    if (!seconds) {
        return join({name, " ", cli::quoted(value), ": more than 2147483647 seconds"});
    }
    std::uint64_t milliseconds = *seconds * 1000;
    std::uint64_t scale = 100;
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) {
        milliseconds += static_cast<std::uint64_t>(fraction[i] - '0') * scale;
    }
    delay = std::chrono::milliseconds(milliseconds);
    return {};
}

std::string parseCount(std::string_view value, std::size_t& count) {
    const std::optional<std::uint64_t> number =
        allOf(value, isDigit) ? digitsValue(value, 10, 2147483647) : std::nullopt;
    if (!number || *number == 0) {
        return join(
            {"--count ", cli::quoted(value), ": expected a whole number of points, 1 or more"});
    }
    count = static_cast<std::size_t>(*number);
    return {};
}

std::string withHint(std::string_view problem) {
    return join({"tarnwick: ", problem, " (see tarnwick --help)"});
}

std::string narrow(std::u16string_view text) {
    // Everything a reading writes is ASCII.
    return std::string(text.begin(), text.end());
}

std::string size(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string placeText(const rules::SignPlace& place) {
    const bool down = place.scan == reading::Scan::Vertical;
    std::string text =
        join({"scan ", down ? "down column " : "along row ", std::to_string(place.line), ", group ",
              std::to_string(place.group), ": ", down ? "row" : "column"});
    if (place.first == place.last) {
        return text + " " + std::to_string(place.first);
    }
    return text + "s " + std::to_string(place.first) + " to " + std::to_string(place.last);
}

// What differs, for a line after "no match: ".
std::string describe(const rules::Difference& difference, const rules::RuleLine& rule,
                     const ModuleMain::ReadingReport& window) {
    using Kind = rules::Difference::Kind;
    switch (difference.kind) {
        case Kind::None:
            return "match";
        case Kind::Size:
            return join({"client size: rule ", size(rule.width, rule.height), ", window ",
                         size(window.width, window.height)});
        case Kind::Sign:
            return join({"sign ", std::to_string(difference.index + 1), " of ",
                         std::to_string(window.signs().size()),
                         difference.place ? " (" + placeText(*difference.place) + ")" : "",
                         ": rule ", std::string(1, difference.ruleSign), ", window ",
                         std::string(1, difference.windowSign)});
        case Kind::SignCount:
            break;
    }
    return join({"the rule has ", std::to_string(rule.signs.size()),
                 rule.signs.size() == 1 ? " sign" : " signs", ", the window's ",
                 size(window.width, window.height), " client area gives ",
                 std::to_string(window.signs().size())});
}

// Why a reading gave nothing to read, for standard error without "tarnwick: ".
std::string nothingToRead(moments::Verdict verdict, const Command& command) {
    using moments::Verdict;
    const std::string window =
        command.window ? "window " + command.windowText : "the foreground window";
    switch (verdict) {
        case Verdict::Whole:
        case Verdict::NoWindow:
            break;
        case Verdict::Gone:
            return join({window, " closed during the reading"});
        case Verdict::Hidden:
            return join({window, " is not shown (minimised or iconified)"});
        case Verdict::Empty:
            return join({window, " has an empty client area (0 x 0 or minimised)"});
        case Verdict::OffScreen:
            return join({"no pixel of the reading lies on the screen: ", window,
                         " is off the screen or on another screen"});
        case Verdict::PointOutside:
            return join({"the mouse cursor is outside the client area of ", window,
                         "; give --at X,Y to read at a point of it"});
        case Verdict::Changing:
            return "the window kept changing during the reading";
        case Verdict::LostConnection:
            return "the X connection broke";
    }
    return "no window is in the foreground";
}

// Two copies of the window's client area a moment apart, and the best points to read at.
int suggest(const Command& command, platform::Screen& screen, Environment& environment,
            Console& console) {
    const platform::HWND window = screen.GetForegroundWindow();
    if (!window) {
        console.err(join(
            {"tarnwick: ", nothingToRead(screen.lostConnection() ? moments::Verdict::LostConnection
                                                                 : moments::Verdict::NoWindow,
                                         command)}));
        return Failure;
    }
    platform::RECT client;
    const auto copy = [&] {
        client = {};
        screen.GetClientRect(window, client);
        return ModuleMain::CopyClientArea(screen, window, client.right, client.bottom);
    };
    const std::optional<ModuleMain::ClientCopy> first = copy();
    environment.wait(ModuleMain::SuggestionGap);
    const std::optional<ModuleMain::ClientCopy> second = copy();
    if (!first || !second) {
        console.err("tarnwick: cannot copy the client area of the window");
        return Failure;
    }
    // What other windows cover is theirs, not the window's: no point reads through it.
    std::vector<platform::RECT> above;
    screen.GetWindowsAbove(window, above);
    ModuleMain::Suggestion suggestion;
    try {
        suggestion = ModuleMain::SuggestPoints(*first, *second, command.count, above);
    } catch (const std::bad_alloc&) {
        console.err(join({"tarnwick: not enough memory to score a client area of ",
                          size(first->width, first->height)}));
        return Failure;
    }
    if (suggestion.points.empty()) {
        console.err(join(
            {"tarnwick: ", ModuleMain::whyNoPoint(suggestion.none, first->width, first->height)}));
        return Failure;
    }
    for (const ModuleMain::SuggestedPoint& point : suggestion.points) {
        const std::u16string lines = ModuleMain::RuleLinesOf(point, first->width, first->height);
        const std::size_t lineBreak = lines.find(u"\r\n");
        console.out(narrow(std::u16string_view(lines).substr(0, lineBreak)));
        console.out(narrow(std::u16string_view(lines).substr(lineBreak + 2)));
    }
    return Success;
}

// The screen a command reads through: the window given by id stands in the foreground, and a
// reading at a given point asks nothing of the cursor. Whether the named window was there can be
// learnt from the reading's own question for its size, rather than from one more of its own.
class CommandScreen : public platform::ForwardingScreen {
  public:
    CommandScreen(platform::Screen& inner, std::optional<platform::HWND> window, bool cursor)
        : ForwardingScreen(inner), window_(window), cursor_(cursor) {}

    platform::HWND GetForegroundWindow() override {
        return window_ ? *window_ : ForwardingScreen::GetForegroundWindow();
    }
    bool GetClientRect(platform::HWND window, platform::RECT& rect) override {
        const bool found = ForwardingScreen::GetClientRect(window, rect);
        missing_ = missing_ || (window_ && window == *window_ && !found);
        return found;
    }
    // The reading takes the cursor only to work out a point it has been given.
    bool GetCursorPos(platform::POINT& point) override {
        return cursor_ ? ForwardingScreen::GetCursorPos(point) : (point = {}, true);
    }
    bool windowMissing() const { return missing_; }

  private:
    std::optional<platform::HWND> window_;
    bool cursor_;
    bool missing_ = false;
};

// The screen to read and the window on it that reads as the foreground one.
struct Target {
    std::unique_ptr<platform::Screen> screen;
    std::optional<platform::HWND> window;  // the window that --window names on that screen
    std::optional<CommandScreen> named;
    platform::Screen* reading = nullptr;
};

// Connects and waits; the exit status when there is no screen.
std::optional<int> connect(const Command& command, Environment& environment, Console& console,
                           Target& target) {
    try {
        target.screen = environment.connect();
    } catch (const std::runtime_error& error) {
        console.err(join({"tarnwick: ", error.what()}));
        return Failure;
    }
    if (command.delay.count() > 0) {
        environment.wait(command.delay);
    }
    if (command.window) {
        target.window = environment.windowNamed(*target.screen, *command.window);
    }
    return {};
}

// One look at the window: what it gives now, or why nothing could be read.
struct Look {
    int status = Success;
    std::string problem;  // nothing was read: why, for standard error without "tarnwick: "
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string verdict;                    // --check: "match" or "no match: ..."
    std::vector<const BookRule*> matching;  // --match
};

std::string notShown(const Command& command) {
    return join({"window ", command.windowText, " does not exist or is not shown"});
}

// How a look learns whether the window given by id is there: asked first, or from the reading.
enum class Aim { AskFirst, ByTheReading };

// Finds the window to read, which may have gone since the last look.
bool aim(const Command& command, Target& target, Look& look, bool cursor = true,
         Aim how = Aim::AskFirst) {
    CommandScreen& named = target.named.emplace(*target.screen, target.window, cursor);
    target.reading = &named;
    platform::RECT client;
    if (target.window && how == Aim::AskFirst && !named.GetClientRect(*target.window, client)) {
        look.status = Failure;
        look.problem = target.screen->lostConnection()
                           ? nothingToRead(moments::Verdict::LostConnection, command)
                           : notShown(command);
        return false;
    }
    return true;
}

// What TakeReading gave: the two lines, the client size and what it read, and which of its
// pixels another window covered, where that was asked.
struct TakenReading {
    std::u16string text;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ModuleMain::KeptReport kept;
    reading::CoveredScans covered;
};

// The reading stays as it is; the operator learns that it holds another window's pixels.
reading::CoveredScans coveredOf(platform::RememberingScreen& screen,
                                const ModuleMain::KeptReport& kept) {
    std::vector<platform::RECT> above;
    if (!kept.report || !screen.GetWindowsAbove(screen.window(), above)) {
        return {};
    }
    return reading::coveredScans(*kept.report, above);
}

// --read and --check: one reading, at the cursor or the preset point.
Look lookOnce(const Command& command, Target& target, TakenReading& taken) {
    Look look;
    const bool check = command.action == Action::Check;
    const std::int16_t fixedPoint = check || command.at ? -1 : 0;
    const platform::POINT point =
        check ? command.rule.point : command.at.value_or(platform::POINT{});
    aim(command, target, look, fixedPoint == 0, Aim::ByTheReading);
    // Known without asking the server: nothing to read through a connection that broke.
    if (target.screen->lostConnection()) {
        look.status = Failure;
        look.problem = nothingToRead(moments::Verdict::LostConnection, command);
        return look;
    }
    // A watch looks again and again; a single look also tells what covers the scans.
    const bool coverage = !command.watch;
    platform::RememberingScreen remembering(*target.reading);
    moments::Judged judged;
    try {
        // A window named by id is read at the cursor only where the cursor lies on it.
        judged = moments::takeWholeReading(remembering, fixedPoint, point.x, point.y,
                                           {.pointInside = command.window && fixedPoint == 0});
    } catch (const std::overflow_error&) {
        if (target.named->windowMissing()) {
            look.status = Failure;
            look.problem = notShown(command);
            return look;
        }
        look.status = Usage;
        look.problem = tooCloseToTheEnd(
            fixedPoint != 0 ? std::to_string(point.x) + "," + std::to_string(point.y) : "cursor");
        return look;
    }
    if (target.named->windowMissing() || judged.verdict != moments::Verdict::Whole) {
        // A window given by id that the reading's first question did not find was never there
        // to read.
        const bool missing =
            target.named->windowMissing() && judged.verdict != moments::Verdict::LostConnection;
        look.status = Failure;
        look.problem = missing ? notShown(command) : nothingToRead(judged.verdict, command);
        return look;
    }
    taken.text = std::move(judged.lines);
    taken.width = judged.width;
    taken.height = judged.height;
    taken.kept.report = std::move(judged.report);
    look.width = taken.width;
    look.height = taken.height;
    if (coverage) {
        taken.covered = coveredOf(remembering, taken.kept);
    }
    if (!check) {
        return look;
    }
    const ModuleMain::ReadingReport& window = *taken.kept.report;
    // A pair matches when both of its lines do; the first line that does not is named.
    for (const rules::RuleLine* rule : {&command.rule, command.sized ? &*command.sized : nullptr}) {
        if (rule == nullptr) {
            break;
        }
        const rules::Difference difference = rules::compare(*rule, window);
        if (difference.kind != rules::Difference::Kind::None) {
            const char* line = !command.sized ? ""
                               : rule->kind == rules::Kind::VisualForcingSizing
                                   ? "IfVisualForcingSizing line: "
                                   : "IfVisual line: ";
            look.status = Failure;
            look.verdict = join({"no match: ", line, describe(difference, *rule, window)});
            return look;
        }
    }
    look.verdict = "match";
    return look;
}

// --match: one reading per distinct point of the book, from one capture.
Look lookAtBook(const Command& command, const RuleBook& book,
                const std::vector<platform::POINT>& points, Target& target) {
    Look look;
    if (!aim(command, target, look)) {
        return look;
    }
    const moments::JudgedReadings judged = moments::takeWholeReadingsAt(*target.reading, points);
    if (judged.verdict != moments::Verdict::Whole) {
        look.status = Failure;
        look.problem = nothingToRead(judged.verdict, command);
        return look;
    }
    const std::optional<std::vector<ModuleMain::ReadingReport>>& reports = judged.reports;
    look.width = reports->empty() ? 0 : reports->front().width;
    look.height = reports->empty() ? 0 : reports->front().height;
    look.matching = matchingRules(book, *reports);
    look.status = look.matching.empty() ? Failure : Success;
    return look;
}

// What a watch line says after its time: the client size and what matches, or why nothing was
// read.
std::string watchLine(const Command& command, const Look& look) {
    if (!look.problem.empty()) {
        return look.problem;
    }
    std::string says = look.verdict;
    if (command.action == Action::Match) {
        says = look.matching.empty() ? "no rule matches" : "match:";
        for (const BookRule* rule : look.matching) {
            says += join({rule == look.matching.front() ? " line " : ", line ",
                          std::to_string(rule->line),
                          rule->name.empty() ? "" : " (" + rule->name + ")"});
        }
    }
    return join({size(look.width, look.height), ": ", says});
}

// Looks again every period and prints a line whenever what it sees changes, until interrupted.
int watch(const Command& command, Environment& environment, Console& console,
          const std::function<Look(Target&)>& lookNow) {
    // Before anything is read, so that an interruption at any time ends the watch cleanly.
    const std::unique_ptr<Interruption> interruption = environment.interruptions();
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    std::string shown;
    do {
        const Look look = lookNow(target);
        if (look.status == Usage) {
            console.err("tarnwick: " + look.problem);
            return Usage;
        }
        const std::string line = watchLine(command, look);
        if (line != shown) {
            shown = line;
            console.out(join({environment.timestamp(), " ", line}));
            if (!console.finish()) {
                return Failure;
            }
        }
    } while (interruption->wait(command.every));
    return Success;
}

int read(const Command& command, Environment& environment, Console& console) {
    if (command.watch) {
        return watch(command, environment, console, [&](Target& target) {
            TakenReading taken;
            return lookOnce(command, target, taken);
        });
    }
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    TakenReading taken;
    const Look look = lookOnce(command, target, taken);
    if (taken.covered.any()) {
        console.err("warning: another window covers " + reading::describeCovered(taken.covered));
    }
    if (!look.problem.empty()) {
        console.err("tarnwick: " + look.problem);
    } else if (command.action == Action::Check) {
        console.out(look.verdict);
    } else {
        const std::size_t lineBreak = taken.text.find(u"\r\n");
        console.out(narrow(std::u16string_view(taken.text).substr(0, lineBreak)));
        console.out(narrow(std::u16string_view(taken.text).substr(lineBreak + 2)));
    }
    return look.status;
}

int suggestFor(const Command& command, Environment& environment, Console& console) {
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    Look look;
    if (!aim(command, target, look)) {
        console.err("tarnwick: " + look.problem);
        return look.status;
    }
    return suggest(command, *target.reading, environment, console);
}

int match(const Command& command, Environment& environment, Console& console) {
    const bool standardInput = command.book == "-";
    const std::string book = standardInput ? "the rule book on standard input"
                                           : "the rule book " + cli::quoted(command.book);
    std::string text;
    std::string problem;
    if (!environment.readText(command.book, text, problem)) {
        console.err(join({"tarnwick: ", book, " ", problem}));
        return Usage;
    }
    const RuleBook rules = parseRuleBook(text);
    const std::string where = standardInput ? "standard input" : command.book;
    for (const BookProblem& wrong : rules.problems) {
        console.err(
            join({"tarnwick: ", where, ":", std::to_string(wrong.line), ": ", wrong.problem}));
    }
    if (rules.rules.empty()) {
        if (rules.problems.empty()) {
            console.err(join({"tarnwick: ", book,
                              " holds no rule (a rule begins with IfVisual: or "
                              "IfVisualForcingSizing:)"}));
        }
        return Usage;
    }
    // A book with lines that are no rule is exit status 2, whatever the window gives.
    const auto withProblems = [&](int status) { return rules.problems.empty() ? status : Usage; };
    const std::vector<platform::POINT> points = pointsOf(rules);

    if (command.watch) {
        return withProblems(watch(command, environment, console, [&](Target& target) {
            return lookAtBook(command, rules, points, target);
        }));
    }
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return withProblems(*status);
    }
    const Look look = lookAtBook(command, rules, points, target);
    if (!look.problem.empty()) {
        console.err("tarnwick: " + look.problem);
    }
    for (const BookRule* rule : look.matching) {
        console.out(join({std::to_string(rule->line), "\t", rule->name, "\t", rule->text}));
    }
    return withProblems(look.status);
}

int run(const Command& command, Environment& environment, Console& console) {
    switch (command.action) {
        case Action::Help:
            for (const std::string& line : helpText()) {
                console.out(line);
            }
            return Success;
        case Action::Version:
            for (const std::string& line : versionText()) {
                console.out(line);
            }
            return Success;
        case Action::Match:
            return match(command, environment, console);
        case Action::Suggest:
            return suggestFor(command, environment, console);
        case Action::Window:
        case Action::Read:
        case Action::Check:
            break;
    }
    return read(command, environment, console);
}

}  // namespace

Parsed parse(std::span<const std::string> arguments) {
    const auto fail = [](std::string problem) { return Parsed{{}, std::move(problem)}; };
    Command command;
    std::vector<const KnownOption*> commands;
    const KnownOption* firstOption = nullptr;  // the first one that is not a command
    std::string_view windowOption;
    bool seen[std::size(Options)] = {};
    bool everyGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!argument.starts_with('-') || argument == "-") {
            return fail("unexpected argument " + cli::quoted(argument));
        }
        const std::size_t equals =
            argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string_view name = argument.substr(0, equals);
        const auto known = std::find_if(std::begin(Options), std::end(Options),
                                        [&](const KnownOption& o) { return o.name == name; });
        if (known == std::end(Options)) {
            const auto ofWindow =
                std::find_if(std::begin(WindowOptionTable), std::end(WindowOptionTable),
                             [&](const KnownWindowOption& o) { return o.name == name; });
            if (equals == std::string_view::npos && ofWindow != std::end(WindowOptionTable)) {
                windowOption = windowOption.empty() ? name : windowOption;
                command.windowOptions.*(ofWindow->flag) = true;
                continue;
            }
            return fail("unknown option " + cli::quoted(argument));
        }

        std::string_view value;
        if (!known->value.empty()) {
            if (equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                value = arguments[++i];
            } else {
                return fail(join({name, " needs ", known->value}));
            }
        } else if (equals != std::string_view::npos) {
            return fail(join({name, " takes no value"}));
        }
        bool& given = seen[known - std::begin(Options)];
        if (given) {
            return fail(join({name, " is given twice"}));
        }
        given = true;

        std::string problem;
        switch (known->option) {
            case Option::Check: {
                CheckedText checked = parseCheckedText(value);
                if (!checked.problem.empty()) {
                    problem = "--check: " + checked.problem;
                } else {
                    command.rule = std::move(checked.lines.front());
                    if (checked.lines.size() == 2) {
                        command.sized = std::move(checked.lines.back());
                    }
                }
                break;
            }
            case Option::Match:
                command.book = value;
                break;
            case Option::At:
                problem = parsePoint(value, command.at.emplace());
                break;
            case Option::Window:
                problem = parseWindowId(value, command.window.emplace());
                // As it is echoed in messages: an id with a run of leading zeros is valid.
                command.windowText = value.size() > 80 ? quoted(value) : std::string(value);
                break;
            case Option::Delay:
                problem = parseSeconds(name, value, command.delay);
                break;
            case Option::Every:
                everyGiven = true;
                problem = parseSeconds(name, value, command.every);
                if (problem.empty() && command.every < MinimumEvery) {
                    problem = join({name, " ", cli::quoted(value), ": at least 0.5 seconds"});
                }
                break;
            case Option::Watch:
                command.watch = true;
                break;
            case Option::Count:
                problem = parseCount(value, command.count);
                break;
            case Option::Read:
            case Option::Suggest:
            case Option::Help:
            case Option::Version:
                break;
        }
        if (!problem.empty()) {
            return fail(std::move(problem));
        }
        if (known->action != Action::Window) {
            commands.push_back(&*known);
        } else if (firstOption == nullptr) {
            firstOption = &*known;
        }
    }

    if (commands.empty()) {
        if (firstOption != nullptr) {
            return fail(join({firstOption->name, goesWith(firstOption->option)}));
        }
        return Parsed{command, {}};
    }
    const KnownOption& chosen = *commands.front();
    if (commands.size() > 1) {
        return fail(join({chosen.name, " and ", commands[1]->name, " do not go together"}));
    }
    if (!windowOption.empty()) {
        return fail(
            join({windowOption, " is an option of the window; it does not go with ", chosen.name}));
    }
    if ((chosen.action == Action::Help || chosen.action == Action::Version) &&
        firstOption != nullptr) {
        return fail(join({chosen.name, " goes alone"}));
    }
    if (chosen.action == Action::Check && command.at) {
        return fail("--at goes with --read; --check reads at the point of its line");
    }
    if (chosen.action == Action::Match && command.at) {
        return fail("--at goes with --read; --match reads at the point of each rule");
    }
    if (command.watch && (chosen.action == Action::Read || chosen.action == Action::Suggest)) {
        return fail(join({"--watch", goesWith(Option::Watch)}));
    }
    if (everyGiven && !command.watch) {
        return fail(join({"--every", goesWith(Option::Every)}));
    }
    if (chosen.action == Action::Suggest && command.at) {
        return fail("--at goes with --read; --suggest finds the point itself");
    }
    if (chosen.action != Action::Suggest && seen[CountOption]) {
        return fail(join({"--count", goesWith(Option::Count)}));
    }
    command.action = chosen.action;
    return Parsed{command, {}};
}

std::vector<std::string> helpText() {
    std::vector<std::string> lines;
    for (std::string_view rest = HelpSource; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return lines;
}

std::vector<std::string> versionText() {
    return {"tarnwick " TARNWICK_VERSION, "Copyright (c) " TARNWICK_COPYRIGHT
                                          ", MIT License <https://opensource.org/licenses/MIT>"};
}

void sleepFor(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
}

std::unique_ptr<Interruption> sleepingInterruption() {
    struct Sleeping final : Interruption {
        bool wait(std::chrono::milliseconds period) override {
            sleepFor(period);
            return true;
        }
    };
    return std::make_unique<Sleeping>();
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

bool readTextFile(const std::string& name, std::string& text, std::string& problem) {
    // Far more than any book of rules; a larger file is not one.
    constexpr std::size_t Limit = 16 << 20;
    std::ifstream file;
    std::istream* stream = &std::cin;
    if (name != "-") {
        // The name is UTF-8 on every platform.
        const std::filesystem::path path(std::u8string(name.begin(), name.end()));
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            problem = "does not exist";
            return false;
        }
        if (status.type() == std::filesystem::file_type::directory) {
            problem = "is a folder, not a file";
            return false;
        }
        file.open(path, std::ios::binary);
        stream = &file;
    }
    text.clear();
    char buffer[65536];
    while (*stream && text.size() <= Limit) {
        stream->read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(stream->gcount()));
    }
    if (text.size() > Limit) {
        problem = "is larger than 16 MiB, too large for a rule book";
        return false;
    }
    if (stream->bad() || (!stream->eof() && stream->fail())) {
        problem = "cannot be read";
        return false;
    }
    return true;
}

std::optional<int> runCommandLine(std::span<const std::string> arguments, Environment& environment,
                                  Console& console) {
    return runCommandLine(parse(arguments), environment, console);
}

std::optional<int> runCommandLine(const Parsed& parsed, Environment& environment,
                                  Console& console) {
    if (!parsed.command) {
        console.err(withHint(parsed.problem));
        return Usage;
    }
    if (parsed.command->action == Action::Window) {
        return {};
    }
    int status;
    try {
        status = run(*parsed.command, environment, console);
    } catch (const std::exception& error) {
        console.err(join({"tarnwick: ", error.what()}));
        status = Failure;
    }
    // Lines that never arrived must not pass for a reading (a full disk, a closed pipe).
    if (!console.finish()) {
        console.err("tarnwick: cannot write to standard output");
        return Failure;
    }
    return status;
}

}  // namespace tarnwick::cli
