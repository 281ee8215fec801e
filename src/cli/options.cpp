#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "cli/command_line.h"
#include "cli/rule_book.h"
#include "cli/wording.h"
#include "platform/messages.h"

namespace tarnwick::cli {

namespace {

enum class Option {
    Read,
    Check,
    Suggest,
    List,
    All,
    Count,
    Match,
    At,
    Window,
    For,
    Delay,
    Watch,
    Every,
    Help,
    Version
};

struct KnownOption {
    std::string_view name;
    Option option;
    std::string_view value;  // what its value stands for, as the help names it; empty for none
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
    {"--check", Option::Check, platform::translatable("LINE"), Action::Check},
    {"--suggest", Option::Suggest, {}, Action::Suggest},
    {"--list", Option::List, {}, Action::List},
    {"--all", Option::All, {}, Action::Window},
    {"--count", Option::Count, "N", Action::Window},
    {"--match", Option::Match, platform::translatable("FILE"), Action::Match},
    {"--at", Option::At, "X,Y", Action::Window},
    {"--window", Option::Window, "ID", Action::Window},
    {"--delay", Option::Delay, platform::translatable("SECONDS"), Action::Window},
    {"--watch", Option::Watch, {}, Action::Window},
    {"--every", Option::Every, platform::translatable("SECONDS"), Action::Window},
    {"--for", Option::For, platform::translatable("SECONDS"), Action::Window},
    {"--help", Option::Help, {}, Action::Help},
    {"--version", Option::Version, {}, Action::Version},
};

constexpr std::size_t CountOption = 5;
static_assert(Options[CountOption].option == Option::Count);

// Where an option that is not a command belongs, said of `name`.
std::string goesWith(Option option, std::string_view name) {
    using platform::translate;
    // Translators: %1 is an option's name, as in "--at goes with --read".
    const std::string pattern = [&] {
        switch (option) {
            case Option::At:
                return translate("%1 goes with --read");
            case Option::Count:
            case Option::For:
                return translate("%1 goes with --suggest");
            case Option::All:
                return translate("%1 goes with --match");
            case Option::Watch:
                return translate("%1 goes with --check or --match");
            case Option::Every:
                return translate("%1 goes with --watch");
            default:
                return translate("%1 goes with --read, --check, --match or --suggest");
        }
    }();
    return platform::fill(pattern, {name});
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
        return platform::fill(
            platform::translate("--at %1: expected X,Y, two whole numbers separated by a comma"),
            {cli::quoted(value)});
    }
    std::int32_t* coordinates[] = {&point.x, &point.y};
    for (int i = 0; i < 2; ++i) {
        const rules::WholeNumber number = rules::parseWholeNumber(parts[i]);
        if (number.problem != rules::NumberProblem::None) {
            // Translators: %1 is the value given, %2 its X or Y, %3 what is wrong with it.
            return platform::fill(
                i == 0 ? platform::translate("--at %1: X %2 %3")
                       : platform::translate("--at %1: Y %2 %3"),
                {cli::quoted(value), cli::quoted(parts[i]), wording(number.problem)});
        }
        *coordinates[i] = number.value;
    }
    return {};
}

// Decimal, or hexadecimal behind 0x, as xwininfo, xdotool and the Windows tools print ids.
std::string parseWindowId(std::string_view value, platform::HWND& window) {
    const std::string given = cli::quoted(value);
    const bool hex = value.starts_with("0x") || value.starts_with("0X");
    const std::string_view digits = hex ? value.substr(2) : value;
    if (!allOf(digits, hex ? isHexDigit : isDigit)) {
        if (!hex && allOf(value, isHexDigit)) {
            return platform::fill(
                platform::translate("--window %1: hexadecimal needs 0x in front, as in 0x%2"),
                {given, value});
        }
        return platform::fill(
            platform::translate(
                "--window %1: expected a window id, decimal or hexadecimal with 0x"),
            {given});
    }
    const std::optional<std::uint64_t> id = digitsValue(digits, hex ? 16 : 10, 0xFFFFFFFF);
    if (!id) {
        return platform::fill(
            platform::translate("--window %1: is out of the 32-bit range of window ids"), {given});
    }
    if (*id == 0) {
        return platform::fill(platform::translate("--window %1: names no window"), {given});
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
        // Translators: %1 is the option, %2 the value given. The decimal point is what the
        // option takes, whatever the language.
        return platform::fill(
            platform::translate("%1 %2: expected seconds, a whole number or a decimal such as 0.5"),
            {name, cli::quoted(value)});
    }
    const std::optional<std::uint64_t> seconds = digitsValue(whole, 10, 2147483647);
    if (!seconds) {
        return platform::fill(platform::translate("%1 %2: more than 2147483647 seconds"),
                              {name, cli::quoted(value)});
    }
    std::uint64_t milliseconds = *seconds * 1000;
    std::uint64_t scale = 100;
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) {
        milliseconds += static_cast<std::uint64_t>(fraction[i] - '0') * scale;
    }
    delay = std::chrono::milliseconds(milliseconds);
    return {};
}

// A whole number from 1 to `most`, in decimal digits only; nothing otherwise.
std::optional<std::uint64_t> positiveWhole(std::string_view value, std::uint64_t most) {
    const std::optional<std::uint64_t> number =
        allOf(value, isDigit) ? digitsValue(value, 10, most) : std::nullopt;
    return number && *number != 0 ? number : std::nullopt;
}

std::string parseCount(std::string_view value, std::size_t& count) {
    const std::optional<std::uint64_t> number = positiveWhole(value, 2147483647);
    if (!number) {
        return platform::fill(
            platform::translate("--count %1: expected a whole number of points, 1 or more"),
            {cli::quoted(value)});
    }
    count = static_cast<std::size_t>(*number);
    return {};
}

std::string parseSpan(std::string_view value, std::chrono::seconds& span) {
    const std::optional<std::uint64_t> number = positiveWhole(value, 86400);
    if (!number) {
        return platform::fill(
            platform::translate("--for %1: expected a whole number of seconds, 1 to 86400"),
            {cli::quoted(value)});
    }
    span = std::chrono::seconds(*number);
    return {};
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
    bool forGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!argument.starts_with('-') || argument == "-") {
            return fail(platform::fill(platform::translate("unexpected argument %1"),
                                       {cli::quoted(argument)}));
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
            return fail(
                platform::fill(platform::translate("unknown option %1"), {cli::quoted(argument)}));
        }

        std::string_view value;
        if (!known->value.empty()) {
            if (equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                value = arguments[++i];
            } else {
                // Translators: %1 is the option, %2 what its value stands for, as in "--at
                // needs X,Y".
                return fail(platform::fill(platform::translate("%1 needs %2"),
                                           {name, platform::translate(known->value)}));
            }
        } else if (equals != std::string_view::npos) {
            return fail(platform::fill(platform::translate("%1 takes no value"), {name}));
        }
        bool& given = seen[known - std::begin(Options)];
        if (given && known->option == Option::Window) {
            // More windows of one program, as examples for --suggest; checked once it is known.
            std::string bad = parseWindowId(value, command.examples.emplace_back());
            if (!bad.empty()) {
                return fail(std::move(bad));
            }
            continue;
        }
        if (given) {
            return fail(platform::fill(platform::translate("%1 is given twice"), {name}));
        }
        given = true;

        std::string problem;
        switch (known->option) {
            case Option::Check: {
                if (value == "-") {
                    command.checkInput = true;
                    break;
                }
                CheckedText checked = parseCheckedText(value);
                if (!checked.problem.empty()) {
                    problem = platform::fill(platform::translate("--check: %1"), {checked.problem});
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
                    problem = platform::fill(platform::translate("%1 %2: at least 0.5 seconds"),
                                             {name, cli::quoted(value)});
                }
                break;
            case Option::Watch:
                command.watch = true;
                break;
            case Option::All:
                command.all = true;
                break;
            case Option::Count:
                problem = parseCount(value, command.count);
                break;
            case Option::For:
                forGiven = true;
                problem = parseSpan(value, command.span);
                break;
            case Option::Read:
            case Option::Suggest:
            case Option::List:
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
            return fail(goesWith(firstOption->option, firstOption->name));
        }
        return Parsed{command, {}};
    }
    const KnownOption& chosen = *commands.front();
    if (commands.size() > 1) {
        return fail(platform::fill(platform::translate("%1 and %2 do not go together"),
                                   {chosen.name, commands[1]->name}));
    }
    if (!windowOption.empty()) {
        return fail(platform::fill(
            platform::translate("%1 is an option of the window; it does not go with %2"),
            {windowOption, chosen.name}));
    }
    if ((chosen.action == Action::Help || chosen.action == Action::Version ||
         chosen.action == Action::List) &&
        firstOption != nullptr) {
        return fail(platform::fill(platform::translate("%1 goes alone"), {chosen.name}));
    }
    if (chosen.action == Action::Check && command.at) {
        return fail(
            platform::translate("--at goes with --read; --check reads at the point of its line"));
    }
    if (chosen.action == Action::Match && command.at) {
        return fail(
            platform::translate("--at goes with --read; --match reads at the point of each rule"));
    }
    if (command.watch && (chosen.action == Action::Read || chosen.action == Action::Suggest)) {
        return fail(goesWith(Option::Watch, "--watch"));
    }
    if (everyGiven && !command.watch) {
        return fail(goesWith(Option::Every, "--every"));
    }
    if (chosen.action == Action::Suggest && command.at) {
        return fail(platform::translate("--at goes with --read; --suggest finds the point itself"));
    }
    if (chosen.action != Action::Suggest && seen[CountOption]) {
        return fail(goesWith(Option::Count, "--count"));
    }
    if (chosen.action != Action::Suggest && forGiven) {
        return fail(goesWith(Option::For, "--for"));
    }
    if (chosen.action != Action::Suggest && !command.examples.empty()) {
        return fail(platform::translate(
            "--window is given twice; more than one window goes with --suggest only"));
    }
    if (command.all && chosen.action != Action::Match) {
        return fail(goesWith(Option::All, "--all"));
    }
    if (command.all && command.window) {
        return fail(
            platform::translate("--all reads every shown window; it does not go with --window"));
    }
    command.action = chosen.action;
    return Parsed{command, {}};
}

}  // namespace tarnwick::cli
