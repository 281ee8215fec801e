#include "cli/wording.h"

#include <array>

#include "cli/help_text.h"
#include "platform/messages.h"
#include "reading/text.h"

namespace tarnwick::cli {

std::string quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // A message stays one readable line whatever was given: a long text shows its start and its
    // length.
    constexpr std::size_t Longest = 80;
    constexpr std::size_t Shown = 72;
    const bool cut = text.size() > Longest;
    std::string result = "\"";
    for (const char c : cut ? text.substr(0, Shown) : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            result += "\\x";
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        } else {
            result += c;
        }
    }
    if (cut) {
        return result + "...\" (" + std::to_string(text.size()) + " characters)";
    }
    return result + "\"";
}

std::string_view wording(rules::NumberProblem problem) {
    switch (problem) {
        case rules::NumberProblem::NotWhole:
            return "is not a whole number";
        case rules::NumberProblem::OutOfRange:
            return "is out of the 32-bit range";
        case rules::NumberProblem::None:
            break;
    }
    return {};
}

std::string wording(const rules::RuleProblem& problem) {
    using Kind = rules::RuleProblem::Kind;
    static constexpr std::array<const char*, 4> names = {"X", "Y", "WIDTH", "HEIGHT"};
    const std::string part =
        problem.part < names.size() ? std::string(names[problem.part]) + " " : std::string();
    switch (problem.kind) {
        case Kind::Prefix:
            return quoted(problem.text) +
                   " does not begin with IfVisual: or IfVisualForcingSizing:";
        case Kind::PartCount:
            return std::string(problem.sized
                                   ? "IfVisualForcingSizing: is followed by X,Y,WIDTH,HEIGHT,SIGNS"
                                   : "IfVisual: is followed by X,Y,SIGNS") +
                   ", " + (problem.sized ? "5" : "3") + " parts separated by commas, not " +
                   std::to_string(problem.parts);
        case Kind::Number:
            return part + quoted(problem.text) + " " + std::string(wording(problem.number));
        case Kind::NegativeSize:
            return part + quoted(problem.text) + " is negative; a client size never is";
        case Kind::Sign:
            return "SIGNS " + quoted(problem.text) + " hold " +
                   quoted(std::string_view(&problem.sign, 1)) +
                   ", which is not a sign (/ or 0 to 4)";
        case Kind::None:
            break;
    }
    return {};
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

std::string withHint(std::string_view problem) {
    return join({"tarnwick: ", problem, " (see tarnwick --help)"});
}

std::string narrow(std::u16string_view text) {
    // Everything a reading writes is ASCII.
    return std::string(text.begin(), text.end());
}

std::string field(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string written;
    written.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            written += "\\t";
        } else if (c == '\n') {
            written += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            written += "\\x";
            written += hex[byte >> 4];
            written += hex[byte & 0xF];
        } else {
            written += c;
        }
    }
    return written;
}

std::string windowId(platform::HWND window) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string digits;
    for (std::uint32_t value = window.value; value != 0 || digits.empty(); value >>= 4) {
        digits.insert(digits.begin(), hex[value & 0xF]);
    }
    return "0x" + digits;
}

std::string areaText(const platform::RECT& client) {
    const auto withSign = [](std::int32_t value) {
        return (value < 0 ? "" : "+") + std::to_string(value);
    };
    return std::to_string(std::int64_t{client.right} - client.left) + "x" +
           std::to_string(std::int64_t{client.bottom} - client.top) + withSign(client.left) +
           withSign(client.top);
}

std::string size(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

namespace {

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

}  // namespace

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

std::string nothingToRead(ModuleMain::Verdict verdict, const Command& command) {
    using ModuleMain::Verdict;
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

std::vector<std::string> helpText() {
    std::vector<std::string> lines;
    // The help comes whole in each language, as its layout is a translator's to make.
    const std::string_view source = platform::language() == "es" ? HelpSourceSpanish : HelpSource;
    for (const std::string_view line : splitAt(source, '\n')) {
        lines.emplace_back(line);
    }
    // The source ends its last line.
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::vector<std::string> versionText() {
    return {"tarnwick " TARNWICK_VERSION,
            platform::fill(
                // Translators: %1 is the years and holders, %2 the licence's address.
                platform::translate("Copyright (c) %1, MIT License <%2>"),
                {TARNWICK_COPYRIGHT, "https://opensource.org/licenses/MIT"})};
}

}  // namespace tarnwick::cli
