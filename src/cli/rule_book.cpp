#include "cli/rule_book.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "cli/wording.h"
#include "reading/scan_geometry.h"
#include "reading/text.h"

namespace tarnwick::cli {

namespace {

std::string_view trimmedOf(std::string_view text, std::string_view around) {
    const std::size_t first = text.find_first_not_of(around);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(around) - first + 1);
}

std::string pointText(platform::POINT point) {
    return std::to_string(point.x) + "," + std::to_string(point.y);
}

// The name before a rule, as in "Game launcher = IfVisual:...".
std::string nameOf(std::string_view before) {
    std::string_view name = trimmed(before);
    if (name.ends_with('=') || name.ends_with(':')) {
        name = trimmed(name.substr(0, name.size() - 1));
    }
    return std::string(name);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    return trimmedOf(text, " \t\r");
}

bool readablePoint(platform::POINT point) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min() + reading::ScanBefore;
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max() - reading::ScanAfter;
    return point.x >= lowest && point.x <= highest && point.y >= lowest && point.y <= highest;
}

std::string tooCloseToTheEnd(std::string_view where) {
    return "the reading point " + std::string(where) +
           " lies too close to the end of the 32-bit range: a reading needs 32 pixels before it "
           "and 31 after it";
}

RuleBook parseRuleBook(std::string_view text) {
    // Editors on Windows may start a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    RuleBook book;
    const std::vector<std::string_view> lines = splitAt(text, '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t number = i + 1;
        const std::string_view line = trimmed(lines[i]);
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        const std::size_t start =
            std::min(line.find(rules::VisualPrefix), line.find(rules::ForcingSizingPrefix));
        if (start == std::string_view::npos) {
            book.problems.push_back(
                {number, "no rule: a rule begins with IfVisual: or IfVisualForcingSizing:"});
            continue;
        }
        const std::string_view rule = line.substr(start);
        rules::ParsedRule parsed = rules::parseRuleLine(rule);
        if (!parsed.rule) {
            book.problems.push_back({number, wording(parsed.problem)});
            continue;
        }
        if (!readablePoint(parsed.rule->point)) {
            book.problems.push_back({number, tooCloseToTheEnd(pointText(parsed.rule->point))});
            continue;
        }
        book.rules.push_back(
            {number, nameOf(line.substr(0, start)), std::string(rule), std::move(*parsed.rule)});
    }
    return book;
}

std::vector<platform::POINT> pointsOf(const RuleBook& book) {
    std::vector<platform::POINT> points;
    for (const BookRule& rule : book.rules) {
        const platform::POINT point = rule.rule.point;
        if (std::none_of(points.begin(), points.end(),
                         [&](platform::POINT p) { return p.x == point.x && p.y == point.y; })) {
            points.push_back(point);
        }
    }
    return points;
}

std::vector<const BookRule*> matchingRules(const RuleBook& book,
                                           const std::vector<ModuleMain::ReadingReport>& reports) {
    // Each point's reading as a line once, not once for every rule at that point.
    std::map<std::pair<std::int32_t, std::int32_t>, rules::RuleLine> windowAt;
    for (const ModuleMain::ReadingReport& report : reports) {
        windowAt.try_emplace(std::pair(report.x, report.y),
                             rules::ruleLineOf(rules::Kind::VisualForcingSizing, report));
    }
    std::vector<const BookRule*> matching;
    for (const BookRule& rule : book.rules) {
        const auto found = windowAt.find({rule.rule.point.x, rule.rule.point.y});
        if (found != windowAt.end() &&
            rules::compare(rule.rule, found->second).kind == rules::Difference::Kind::None) {
            matching.push_back(&rule);
        }
    }
    return matching;
}

CheckedText parseCheckedText(std::string_view text) {
    const std::vector<std::string_view> lines = splitAt(trimmedOf(text, " \t\r\n"), '\n');
    CheckedText checked;
    if (lines.size() == 1) {
        rules::ParsedRule parsed = rules::parseRuleLine(trimmed(lines[0]));
        if (parsed.rule) {
            checked.lines.push_back(std::move(*parsed.rule));
        } else {
            checked.problem = wording(parsed.problem);
        }
        return checked;
    }
    if (lines.size() != 2) {
        checked.problem = std::to_string(lines.size()) +
                          " lines at line breaks; LINE is one rule line, or the IfVisual: and "
                          "IfVisualForcingSizing: lines of one reading with a line break between";
        return checked;
    }
    const char* const sides[] = {"the line before the line break: ",
                                 "the line after the line break: "};
    for (std::size_t i = 0; i < 2; ++i) {
        rules::ParsedRule parsed = rules::parseRuleLine(trimmed(lines[i]));
        if (!parsed.rule) {
            checked.lines.clear();
            checked.problem = sides[i] + wording(parsed.problem);
            return checked;
        }
        checked.lines.push_back(std::move(*parsed.rule));
    }
    const rules::RuleLine& visual = checked.lines[0];
    const rules::RuleLine& sized = checked.lines[1];
    if (visual.kind != rules::Kind::Visual || sized.kind != rules::Kind::VisualForcingSizing) {
        checked.problem =
            "two lines at a line break are the IfVisual: line and then the "
            "IfVisualForcingSizing: line of one reading";
    } else if (visual.point.x != sized.point.x || visual.point.y != sized.point.y) {
        checked.problem = "the two lines at the line break are not of one reading: points " +
                          pointText(visual.point) + " and " + pointText(sized.point);
    } else if (visual.signs != sized.signs) {
        checked.problem =
            "the two lines at the line break are not of one reading: their signs differ";
    }
    if (!checked.problem.empty()) {
        checked.lines.clear();
    }
    return checked;
}

}  // namespace tarnwick::cli
