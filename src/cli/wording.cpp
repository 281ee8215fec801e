#include "cli/wording.h"

#include <array>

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

}  // namespace tarnwick::cli
