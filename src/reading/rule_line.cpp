#include "reading/rule_line.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "reading/text.h"

namespace tarnwick::rules {

namespace {

RuleProblem problemOf(RuleProblem::Kind kind, std::string_view text) {
    RuleProblem problem;
    problem.kind = kind;
    problem.text = text;
    return problem;
}

// '/' is the character just before '0': a scan's counter starts at -1 and writes it when no colour
// change came before the first report.
bool isSign(char c) {
    return c == '/' || (c >= '0' && c <= '4');
}

}  // namespace

WholeNumber parseWholeNumber(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {0, NumberProblem::NotWhole};
    }
    const std::int64_t limit =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + (text.starts_with('-') ? 1 : 0);
    std::int64_t magnitude = 0;
    for (const char digit : digits) {
        magnitude = magnitude * 10 + (digit - '0');
        if (magnitude > limit) {
            return {0, NumberProblem::OutOfRange};
        }
    }
    return {static_cast<std::int32_t>(text.starts_with('-') ? -magnitude : magnitude),
            NumberProblem::None};
}

RuleLine ruleLineOf(Kind kind, const ModuleMain::ReadingReport& report) {
    const std::u16string signs = report.signs();
    RuleLine rule{kind, {report.x, report.y}, 0, 0, std::string(signs.begin(), signs.end())};
    if (kind == Kind::VisualForcingSizing) {
        rule.width = report.width;
        rule.height = report.height;
    }
    return rule;
}

std::u16string format(const RuleLine& rule) {
    const bool sized = rule.kind == Kind::VisualForcingSizing;
    std::u16string line = fromAscii(sized ? ForcingSizingPrefix : VisualPrefix) +
                          toText(rule.point.x) + u"," + toText(rule.point.y) + u",";
    if (sized) {
        line += toText(rule.width) + u"," + toText(rule.height) + u",";
    }
    return line + fromAscii(rule.signs);
}

ParsedRule parseRuleLine(std::string_view line) {
    RuleLine rule;
    std::string_view rest;
    if (line.starts_with(ForcingSizingPrefix)) {
        rule.kind = Kind::VisualForcingSizing;
        rest = line.substr(ForcingSizingPrefix.size());
    } else if (line.starts_with(VisualPrefix)) {
        rest = line.substr(VisualPrefix.size());
    } else {
        return {{}, problemOf(RuleProblem::Kind::Prefix, line)};
    }

    const bool sized = rule.kind == Kind::VisualForcingSizing;
    const std::vector<std::string_view> parts = splitAt(rest, ',');
    const std::size_t expected = sized ? 5 : 3;
    if (parts.size() != expected) {
        RuleProblem problem = problemOf(RuleProblem::Kind::PartCount, {});
        problem.sized = sized;
        problem.parts = parts.size();
        return {{}, problem};
    }

    std::array<std::int32_t, 4> numbers = {};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const WholeNumber number = parseWholeNumber(parts[i]);
        if (number.problem != NumberProblem::None) {
            RuleProblem problem = problemOf(RuleProblem::Kind::Number, parts[i]);
            problem.part = i;
            problem.number = number.problem;
            return {{}, problem};
        }
        if (i >= 2 && number.value < 0) {
            RuleProblem problem = problemOf(RuleProblem::Kind::NegativeSize, parts[i]);
            problem.part = i;
            return {{}, problem};
        }
        numbers[i] = number.value;
    }
    const std::string_view signs = parts.back();
    if (const auto wrong = std::find_if_not(signs.begin(), signs.end(), isSign);
        wrong != signs.end()) {
        RuleProblem problem = problemOf(RuleProblem::Kind::Sign, signs);
        problem.sign = *wrong;
        return {{}, problem};
    }

    rule.point = {numbers[0], numbers[1]};
    if (sized) {
        rule.width = numbers[2];
        rule.height = numbers[3];
    }
    rule.signs = signs;
    return {rule, {}};
}

Difference compare(const RuleLine& rule, const RuleLine& window) {
    Difference difference;
    if (rule.kind == Kind::VisualForcingSizing &&
        (rule.width != window.width || rule.height != window.height)) {
        difference.kind = Difference::Kind::Size;
        return difference;
    }
    const std::size_t common = std::min(rule.signs.size(), window.signs.size());
    const auto [ruleAt, windowAt] =
        std::mismatch(rule.signs.begin(), rule.signs.begin() + common, window.signs.begin());
    difference.index = static_cast<std::size_t>(ruleAt - rule.signs.begin());
    if (difference.index < common) {
        difference.kind = Difference::Kind::Sign;
        difference.ruleSign = *ruleAt;
        difference.windowSign = *windowAt;
        difference.place =
            reading::placeOfSign(window.point, window.width, window.height, difference.index);
    } else if (rule.signs.size() != window.signs.size()) {
        difference.kind = Difference::Kind::SignCount;
    } else {
        difference.index = 0;
    }
    return difference;
}

Difference compare(const RuleLine& rule, const ModuleMain::ReadingReport& window) {
    Difference difference = compare(rule, ruleLineOf(Kind::VisualForcingSizing, window));
    if (difference.kind == Difference::Kind::Sign) {
        difference.place = window.placeOfSign(difference.index);
    }
    return difference;
}

}  // namespace tarnwick::rules
