#pragma once

// Rules as operators keep and paste them: a rule book of named rules, one per line, and the text
// that --check is given, which may be the pair of lines one reading gave, as it is copied from
// the window.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "reading/module_main.h"
#include "reading/rule_line.h"

namespace tarnwick::cli {

// `text` without the blanks, tabs and CRs around it, as a paste or a CR LF file brings them.
std::string_view trimmed(std::string_view text);

// Whether the scans through `point` stay inside the 32-bit range, so that it can be read at all.
bool readablePoint(platform::POINT point);
// Why a point that is not readable cannot be read; `where` names it ("50,100", "cursor").
std::string tooCloseToTheEnd(std::string_view where);

// One rule of a book.
struct BookRule {
    std::size_t line = 0;  // from 1
    std::string name;      // the text before the rule, without a closing "=" or ":"; may be empty
    std::string text;      // the rule as written
    rules::RuleLine rule;
};

// A line that holds no rule that can be read, and why.
struct BookProblem {
    std::size_t line = 0;
    std::string problem;

    friend bool operator==(const BookProblem&, const BookProblem&) = default;
};

// A book: a rule is the text from "IfVisual:" or "IfVisualForcingSizing:" to the end of its line;
// blank lines and lines beginning with "#" are no rules. LF and CR LF line ends alike.
struct RuleBook {
    std::vector<BookRule> rules;
    std::vector<BookProblem> problems;
};
RuleBook parseRuleBook(std::string_view text);

// The rules of `book` that the window matches, in the book's order. `reports` holds one reading
// per distinct point of the book, in the order of pointsOf(book).
std::vector<const BookRule*> matchingRules(const RuleBook& book,
                                           const std::vector<ModuleMain::ReadingReport>& reports);
// Every point the book's rules read at, each once, in the order they first appear.
std::vector<platform::POINT> pointsOf(const RuleBook& book);

// What --check is given: one rule line, or the IfVisual: and IfVisualForcingSizing: lines of one
// reading with a line break (LF or CR LF) between them. `problem` is empty when it is one of
// those, otherwise it says what is wrong and, for text of several lines, names the line break.
struct CheckedText {
    std::vector<rules::RuleLine> lines;
    std::string problem;
};
CheckedText parseCheckedText(std::string_view text);

}  // namespace tarnwick::cli
