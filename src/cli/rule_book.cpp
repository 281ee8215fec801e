#include "cli/rule_book.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "cli/wording.h"
#include "platform/messages.h"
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
std::string_view nameOf(std::string_view before) {
    std::string_view name = trimmed(before);
    if (name.ends_with('=') || name.ends_with(':')) {
        name = trimmed(name.substr(0, name.size() - 1));
    }
    return name;
}

// A rule whose scans had no pixel to read has no signs, and nothing left to tell one window from
// another.
std::string signlessProblem(const rules::RuleLine& rule) {
    return rule.kind == rules::Kind::VisualForcingSizing
               ? platform::translate("a rule without signs matches every window of that size")
               : platform::translate("a rule without signs matches every window");
}

std::uint64_t keyOf(platform::POINT point) {
    return std::uint64_t{static_cast<std::uint32_t>(point.x)} << 32 |
           static_cast<std::uint32_t>(point.y);
}

// The book's distinct points in the order they first appear, and each rule's place among them:
// by sorting, so that a book of any size takes time in proportion to it.
void gatherPoints(RuleBook& book) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;  // point, rule
    keys.reserve(book.rules.size());
    for (std::uint32_t i = 0; i < book.rules.size(); ++i) {
        const rules::ParsedRule parsed = rules::parseRuleLine(book.rules[i].text);
        keys.emplace_back(keyOf(parsed.rule->point), i);
    }
    std::sort(keys.begin(), keys.end());
    // The first rule of each point, with where that point's rules start in `keys`.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> firsts;
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        if (k == 0 || keys[k].first != keys[k - 1].first) {
            firsts.emplace_back(keys[k].second, k);
        }
    }
    std::sort(firsts.begin(), firsts.end());
    book.points.reserve(firsts.size());
    for (std::uint32_t p = 0; p < firsts.size(); ++p) {
        const std::uint64_t key = keys[firsts[p].second].first;
        book.points.push_back({static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32)),
                               static_cast<std::int32_t>(static_cast<std::uint32_t>(key))});
        for (std::uint32_t k = firsts[p].second; k < keys.size() && keys[k].first == key; ++k) {
            book.rules[keys[k].second].point = p;
        }
    }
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
    // Translators: %1 is the point as X,Y, or "cursor".
    return platform::fill(
        platform::translate("the reading point %1 lies too close to the end of the 32-bit range: a "
                            "reading needs 32 pixels before it and 31 after it"),
        {where});
}

RuleBook parseRuleBook(std::string text) {
    RuleBook book;
    book.text = std::make_unique<const std::string>(std::move(text));
    std::string_view rest = *book.text;
    // Editors on Windows may start a UTF-8 file with a byte order mark.
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    for (std::size_t number = 1;; ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && !line.starts_with('#')) {
            const std::size_t start =
                std::min(line.find(rules::VisualPrefix), line.find(rules::ForcingSizingPrefix));
            const std::string_view rule =
                start == std::string_view::npos ? std::string_view{} : line.substr(start);
            const rules::ParsedRule parsed =
                rule.empty() ? rules::ParsedRule{} : rules::parseRuleLine(rule);
            if (start == std::string_view::npos) {
                book.problems.push_back(
                    {number,
                     platform::translate(
                         "no rule: a rule begins with IfVisual: or IfVisualForcingSizing:")});
            } else if (!parsed.rule) {
                book.problems.push_back({number, wording(parsed.problem)});
            } else if (!readablePoint(parsed.rule->point)) {
                book.problems.push_back({number, tooCloseToTheEnd(pointText(parsed.rule->point))});
            } else if (parsed.rule->signs.empty()) {
                book.problems.push_back({number, signlessProblem(*parsed.rule)});
            } else {
                book.rules.push_back(
                    {static_cast<std::uint32_t>(number), 0, nameOf(line.substr(0, start)), rule});
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
    }
    gatherPoints(book);
    return book;
}

BookCheck::BookCheck(const RuleBook& book)
    : book_(book),
      first_(book.points.size() + 1, 0),
      byPoint_(book.rules.size()),
      matched_(book.rules.size(), false) {
    // Counted, then placed: the rules of each point together, in the book's order.
    for (const BookRule& rule : book.rules) {
        ++first_[rule.point + 1];
    }
    for (std::size_t p = 1; p < first_.size(); ++p) {
        first_[p] += first_[p - 1];
    }
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    for (std::uint32_t i = 0; i < book.rules.size(); ++i) {
        byPoint_[next[book.rules[i].point]++] = i;
    }
}

void BookCheck::read(std::size_t point, const ModuleMain::ReadingReport& report) {
    // The point's reading as a line once, not once for every rule at that point.
    const rules::RuleLine window = rules::ruleLineOf(rules::Kind::VisualForcingSizing, report);
    for (std::uint32_t k = first_[point]; k < first_[point + 1]; ++k) {
        const std::uint32_t i = byPoint_[k];
        const rules::ParsedRule parsed = rules::parseRuleLine(book_.rules[i].text);
        matched_[i] = rules::compare(*parsed.rule, window).kind == rules::Difference::Kind::None;
    }
}

std::vector<const BookRule*> BookCheck::matching() const {
    std::vector<const BookRule*> rules;
    for (std::size_t i = 0; i < matched_.size(); ++i) {
        if (matched_[i]) {
            rules.push_back(&book_.rules[i]);
        }
    }
    return rules;
}

CheckedText parseCheckedText(std::string_view text) {
    const std::vector<std::string_view> lines = splitAt(trimmedOf(text, " \t\r\n"), '\n');
    CheckedText checked;
    if (lines.size() == 1) {
        rules::ParsedRule parsed = rules::parseRuleLine(trimmed(lines[0]));
        if (!parsed.rule) {
            checked.problem = wording(parsed.problem);
        } else if (parsed.rule->signs.empty()) {
            checked.problem = signlessProblem(*parsed.rule);
        } else {
            checked.lines.push_back(std::move(*parsed.rule));
        }
        return checked;
    }
    if (lines.size() != 2) {
        // Translators: %1 is the count of lines; LINE is the help's name of --check's value.
        checked.problem = platform::fill(
            platform::translate("%1 line at line breaks; LINE is one rule line, or the IfVisual: "
                                "and IfVisualForcingSizing: lines of one reading with a line "
                                "break between",
                                "%1 lines at line breaks; LINE is one rule line, or the IfVisual: "
                                "and IfVisualForcingSizing: lines of one reading with a line "
                                "break between",
                                lines.size()),
            {std::to_string(lines.size())});
        return checked;
    }
    // Translators: %1 is what is wrong with that line.
    const std::string sides[] = {platform::translate("the line before the line break: %1"),
                                 platform::translate("the line after the line break: %1")};
    for (std::size_t i = 0; i < 2; ++i) {
        rules::ParsedRule parsed = rules::parseRuleLine(trimmed(lines[i]));
        if (!parsed.rule) {
            checked.lines.clear();
            checked.problem = platform::fill(sides[i], {wording(parsed.problem)});
            return checked;
        }
        checked.lines.push_back(std::move(*parsed.rule));
    }
    const rules::RuleLine& visual = checked.lines[0];
    const rules::RuleLine& sized = checked.lines[1];
    if (visual.kind != rules::Kind::Visual || sized.kind != rules::Kind::VisualForcingSizing) {
        checked.problem = platform::translate(
            "two lines at a line break are the IfVisual: line and then the "
            "IfVisualForcingSizing: line of one reading");
    } else if (visual.point.x != sized.point.x || visual.point.y != sized.point.y) {
        checked.problem = platform::fill(
            platform::translate(
                "the two lines at the line break are not of one reading: points %1 and %2"),
            {pointText(visual.point), pointText(sized.point)});
    } else if (visual.signs != sized.signs) {
        checked.problem = platform::translate(
            "the two lines at the line break are not of one reading: their signs differ");
    } else if (visual.signs.empty()) {
        checked.problem = signlessProblem(visual);
    }
    if (!checked.problem.empty()) {
        checked.lines.clear();
    }
    return checked;
}

}  // namespace tarnwick::cli
