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
        return platform::fill(
            platform::translate("%1...\" (%2 character)", "%1...\" (%2 characters)", text.size()),
            {result, std::to_string(text.size())});
    }
    return result + "\"";
}

std::string said(Reader reader, std::string_view english) {
    return reader == Reader::Person ? platform::translate(english) : std::string(english);
}

std::string wording(rules::NumberProblem problem) {
    switch (problem) {
        case rules::NumberProblem::NotWhole:
            return platform::translate("is not a whole number");
        case rules::NumberProblem::OutOfRange:
            return platform::translate("is out of the 32-bit range");
        case rules::NumberProblem::None:
            break;
    }
    return {};
}

std::string wording(const rules::RuleProblem& problem) {
    using Kind = rules::RuleProblem::Kind;
    using platform::fill;
    using platform::translate;
    // The parts' names as the help writes them; X and Y are no words to translate.
    const std::array<std::string, 4> names = {"X", "Y", translate("WIDTH"), translate("HEIGHT")};
    const std::string part =
        problem.part < names.size() ? names[problem.part] + " " : std::string();
    switch (problem.kind) {
        case Kind::Prefix:
            return fill(translate("%1 does not begin with IfVisual: or IfVisualForcingSizing:"),
                        {quoted(problem.text)});
        case Kind::PartCount:
            // Translators: %1 is the count of parts found.
            return fill(problem.sized ? translate("IfVisualForcingSizing: is followed by "
                                                  "X,Y,WIDTH,HEIGHT,SIGNS, 5 parts separated by "
                                                  "commas, not %1")
                                      : translate("IfVisual: is followed by X,Y,SIGNS, 3 parts "
                                                  "separated by commas, not %1"),
                        {std::to_string(problem.parts)});
        case Kind::Number:
            // Translators: %1 is the part's name and the value, %2 what is wrong with it.
            return fill(translate("%1 %2"), {part + quoted(problem.text), wording(problem.number)});
        case Kind::NegativeSize:
            return fill(translate("%1 is negative; a client size never is"),
                        {part + quoted(problem.text)});
        case Kind::Sign:
            // Translators: %1 is the signs given, %2 the character that is no sign.
            return fill(translate("SIGNS %1 hold %2, which is not a sign (/ or 0 to 4)"),
                        {quoted(problem.text), quoted(std::string_view(&problem.sign, 1))});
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
    // Translators: %1 is what is wrong with the command line.
    return platform::fill(platform::translate("tarnwick: %1 (see tarnwick --help)"), {problem});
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

std::string nothingToRead(ModuleMain::Verdict verdict, const Command& command, Reader reader) {
    using ModuleMain::Verdict;
    using platform::translatable;
    // Translators: %1 is the window's id.
    const std::string window =
        command.window
            ? platform::fill(said(reader, translatable("window %1")), {command.windowText})
            : said(reader, translatable("the foreground window"));
    const auto sentence = [&](std::string_view pattern) {
        return platform::fill(said(reader, pattern), {window});
    };
    // Translators: %1 is "window 0x2a00007" or "the foreground window".
    switch (verdict) {
        case Verdict::Whole:
        case Verdict::NoWindow:
            break;
        case Verdict::Gone:
            return sentence(translatable("%1 closed during the reading"));
        case Verdict::Hidden:
            return sentence(translatable("%1 is not shown (minimised or iconified)"));
        case Verdict::Empty:
            return sentence(translatable("%1 has an empty client area (0 x 0 or minimised)"));
        case Verdict::OffScreen:
            return sentence(translatable(
                "no pixel of the reading lies on the screen: %1 is off the screen or on another "
                "screen"));
        case Verdict::PointOutside:
            return sentence(
                translatable("the mouse cursor is outside the client area of %1; give "
                             "--at X,Y to read at a point of it"));
        case Verdict::Changing:
            return said(reader, translatable("the window kept changing during the reading"));
        case Verdict::LostConnection:
            return said(reader, translatable("the X connection broke"));
    }
    return said(reader, translatable("no window is in the foreground"));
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
