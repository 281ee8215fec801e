#include "cli/command_line.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/forwarding_screen.h"
#include "reading/module_main.h"
#include "reading/point_suggestion.h"

namespace tarnwick::cli {

namespace {

using rules::quoted;

enum class Option { Read, Check, Suggest, Count, At, Window, Delay, Help, Version };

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
    {"--at", Option::At, "X,Y", Action::Window},
    {"--window", Option::Window, "ID", Action::Window},
    {"--delay", Option::Delay, "SECONDS", Action::Window},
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
        default:
            return " goes with --read, --check or --suggest";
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
        return join(
            {"--at ", quoted(value), ": expected X,Y, two whole numbers separated by a comma"});
    }
    std::int32_t* coordinates[] = {&point.x, &point.y};
    for (int i = 0; i < 2; ++i) {
        const rules::WholeNumber number = rules::parseWholeNumber(parts[i]);
        if (!number.problem.empty()) {
            return join({"--at ", quoted(value), ": ", i == 0 ? "X " : "Y ", quoted(parts[i]), " ",
                         number.problem});
        }
        *coordinates[i] = number.value;
    }
    return {};
}

// Decimal, or hexadecimal behind 0x, as xwininfo, xdotool and the Windows tools print ids.
std::string parseWindowId(std::string_view value, platform::HWND& window) {
    const std::string given = join({"--window ", quoted(value), ": "});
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
std::string parseDelay(std::string_view value, std::chrono::milliseconds& delay) {
    const std::size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : value.substr(point + 1);
    if (!allOf(whole, isDigit) || (point != std::string_view::npos && !allOf(fraction, isDigit))) {
        return join({"--delay ", quoted(value),
                     ": expected seconds, a whole number or a decimal such as 0.5"});
    }
    const std::optional<std::uint64_t> seconds = digitsValue(whole, 10, 2147483647);
    if (!seconds) {
        return join({"--delay ", quoted(value), ": more than 2147483647 seconds"});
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
        return join({"--count ", quoted(value), ": expected a whole number of points, 1 or more"});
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

std::string describe(const rules::Difference& difference, const rules::RuleLine& rule,
                     const ModuleMain::ReadingReport& window) {
    using Kind = rules::Difference::Kind;
    switch (difference.kind) {
        case Kind::None:
            return "match";
        case Kind::Size:
            return join({"no match: client size: rule ", size(rule.width, rule.height), ", window ",
                         size(window.width, window.height)});
        case Kind::Sign:
            return join({"no match: sign ", std::to_string(difference.index + 1), " of ",
                         std::to_string(window.signs().size()),
                         difference.place ? " (" + placeText(*difference.place) + ")" : "",
                         ": rule ", std::string(1, difference.ruleSign), ", window ",
                         std::string(1, difference.windowSign)});
        case Kind::SignCount:
            break;
    }
    return join({"no match: the rule has ", std::to_string(rule.signs.size()),
                 rule.signs.size() == 1 ? " sign" : " signs", ", the window's ",
                 size(window.width, window.height), " client area gives ",
                 std::to_string(window.signs().size())});
}

// Two copies of the window's client area a moment apart, and the best points to read at.
int suggest(const Command& command, platform::Screen& screen, Environment& environment,
            Console& console) {
    const platform::HWND window = screen.GetForegroundWindow();
    if (!window) {
        console.err("tarnwick: no window is in the foreground");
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
    const ModuleMain::Suggestion suggestion =
        ModuleMain::SuggestPoints(*first, *second, command.count);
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
// reading at a given point asks nothing of the cursor. Whether the named window was there is
// learnt from the reading's own question for its size, not from one more of its own.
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

int run(const Command& command, Environment& environment, Console& console) {
    if (command.action == Action::Help) {
        for (const std::string& line : helpText()) {
            console.out(line);
        }
        return Success;
    }
    if (command.action == Action::Version) {
        console.out(versionText());
        return Success;
    }

    std::unique_ptr<platform::Screen> screen;
    try {
        screen = environment.connect();
    } catch (const std::runtime_error& error) {
        console.err(join({"tarnwick: ", error.what()}));
        return Failure;
    }
    if (command.delay.count() > 0) {
        environment.wait(command.delay);
    }

    const auto notShown = [&] {
        console.err(
            join({"tarnwick: window ", command.windowText, " does not exist or is not shown"}));
        return Failure;
    };
    if (command.action == Action::Suggest) {
        CommandScreen named(*screen, command.window, true);
        platform::RECT client;
        if (command.window && !named.GetClientRect(*command.window, client)) {
            return notShown();
        }
        return suggest(command, named, environment, console);
    }

    const bool check = command.action == Action::Check;
    const std::int16_t fixedPoint = check || command.at ? -1 : 0;
    const platform::POINT point =
        check ? command.rule.point : command.at.value_or(platform::POINT{});
    CommandScreen reading(*screen, command.window, fixedPoint == 0);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::u16string text;
    ModuleMain::KeptReport kept;
    try {
        text = ModuleMain::TakeReading(reading, fixedPoint, point.x, point.y, width, height,
                                       check ? &kept : nullptr);
    } catch (const std::overflow_error&) {
        if (reading.windowMissing()) {
            return notShown();
        }
        const std::string where =
            fixedPoint != 0 ? std::to_string(point.x) + "," + std::to_string(point.y) : "cursor";
        console.err(join({"tarnwick: the reading point ", where,
                          " lies too close to the end of the 32-bit range: a reading needs 32 "
                          "pixels before it and 31 after it"}));
        return Usage;
    }
    if (reading.windowMissing()) {
        return notShown();
    }
    if (text.empty()) {
        console.err("tarnwick: no window is in the foreground");
        return Failure;
    }

    if (!check) {
        const std::size_t lineBreak = text.find(u"\r\n");
        console.out(narrow(std::u16string_view(text).substr(0, lineBreak)));
        console.out(narrow(std::u16string_view(text).substr(lineBreak + 2)));
        return Success;
    }
    const rules::Difference difference = rules::compare(command.rule, *kept.report);
    console.out(describe(difference, command.rule, *kept.report));
    return difference.kind == rules::Difference::Kind::None ? Success : Failure;
}

}  // namespace

Parsed parse(std::span<const std::string> arguments) {
    const auto fail = [](std::string problem) { return Parsed{{}, std::move(problem)}; };
    Command command;
    std::vector<const KnownOption*> commands;
    const KnownOption* firstOption = nullptr;  // the first one that is not a command
    std::string_view windowOption;
    bool seen[std::size(Options)] = {};

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!argument.starts_with('-') || argument == "-") {
            return fail("unexpected argument " + quoted(argument));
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
            return fail("unknown option " + quoted(argument));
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
                rules::ParsedRule parsed = rules::parseRuleLine(value);
                if (!parsed.rule) {
                    problem = "--check: " + parsed.problem;
                } else {
                    command.rule = std::move(*parsed.rule);
                }
                break;
            }
            case Option::At:
                problem = parsePoint(value, command.at.emplace());
                break;
            case Option::Window:
                problem = parseWindowId(value, command.window.emplace());
                command.windowText = value;
                break;
            case Option::Delay:
                problem = parseDelay(value, command.delay);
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
    return {
        "Usage:",
        "  tarnwick [--cross]",
        "  tarnwick --read [--at X,Y] [--window ID] [--delay SECONDS]",
        "  tarnwick --check LINE [--window ID] [--delay SECONDS]",
        "  tarnwick --suggest [--count N] [--window ID] [--delay SECONDS]",
        "  tarnwick --help",
        "  tarnwick --version",
        "",
        "Without arguments Tarnwick opens its window; with a command it does that one job and "
        "exits.",
        "",
        "  --cross          open the cross window of the last reading beside the window",
        "  --read           print the two rule lines of a reading of the foreground window, at the",
        "                   mouse cursor or at --at",
        "  --check LINE     read at the point of LINE, an IfVisual: or IfVisualForcingSizing: "
        "line,",
        "                   and print \"match\", or \"no match:\" and the first thing that differs",
        "                   (for IfVisualForcingSizing: the client size, then the signs)",
        "  --suggest        copy the window twice, a second apart, and print the two rule lines of",
        "                   the best point to read at: of the points whose scans lie inside the",
        "                   client area and stay the same, the one with the most signs above 0,",
        "                   then the most different signs, then the nearest to the top-left corner",
        "  --count N        print the N best points, best first (1 without it)",
        "  --at X,Y         read at X,Y, pixels from the top-left corner of the client area",
        "  --window ID      read this window instead of the foreground one: its X window id as",
        "                   xwininfo and xdotool print it, or its window handle on Windows;",
        "                   decimal, or hexadecimal with 0x",
        "  --delay SECONDS  wait this long first, to bring a window to the front (3, or 0.5)",
        "  --help           print this help",
        "  --version        print the version",
        "",
        "Exit status: 0 read, matched or suggested, 1 no match, nothing to read or no point to",
        "suggest, 2 wrong usage.",
        "",
        "Examples:",
        "  tarnwick",
        "  tarnwick --read --delay 3",
        "  tarnwick --read --at 50,100 --window 0x2a00007",
        "  tarnwick --check IfVisualForcingSizing:50,100,640,480,00000000000000000000000000000000",
        "  tarnwick --suggest --count 3 --delay 3",
        "  tarnwick --help",
        "  tarnwick --version",
    };
}

std::string versionText() {
    return "tarnwick " TARNWICK_VERSION;
}

void sleepFor(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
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
