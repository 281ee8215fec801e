#pragma once

// Rules as operators keep and paste them: a rule book of named rules, one per line, and the text
// that --check is given, which may be the pair of lines one reading gave, as it is copied from
// the window.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One rule of a book. Its texts lie in the book's text.
struct BookRule {
    std::uint32_t line = 0;   // from 1
    std::uint32_t point = 0;  // where its point is in the book's distinct points
    std::string_view name;  // the text before the rule, without a closing "=" or ":"; may be empty
    std::string_view text;  // the rule as written
};

// A line that holds no rule that can be read, and why.
struct BookProblem {
    std::size_t line = 0;
    std::string problem;

    friend bool operator==(const BookProblem&, const BookProblem&) = default;
};

// A book: a rule is the text from "IfVisual:" or "IfVisualForcingSizing:" to the end of its line;
// blank lines and lines beginning with "#" are no rules. LF and CR LF line ends alike. It keeps
// the text, and little beside it for each rule, so that a book of a million rules stays within a
// few times its size.
struct RuleBook {
    std::unique_ptr<const std::string> text;
    std::vector<BookRule> rules;
    std::vector<BookProblem> problems;
    // Every point the rules read at, each once, in the order they first appear.
    std::vector<platform::POINT> points;
};
RuleBook parseRuleBook(std::string text);

// Which rules of a book a window matches, told one point's reading at a time, in any order.
class BookCheck {
  public:
    // The book must outlive the check.
    explicit BookCheck(const RuleBook& book);

    // The window's reading at the book's point `point` decides the rules at that point, whatever
    // an earlier reading there decided.
    void read(std::size_t point, const ModuleMain::ReadingReport& report);
    // The rules that the readings told so far match, in the book's order.
    std::vector<const BookRule*> matching() const;

  private:
    const RuleBook& book_;
    std::vector<std::uint32_t> first_;    // per point, where its rules start in byPoint_
    std::vector<std::uint32_t> byPoint_;  // the rules' places in the book, point by point
    std::vector<bool> matched_;
};

// What --check is given: one rule line, or the IfVisual: and IfVisualForcingSizing: lines of one
// reading with a line break (LF or CR LF) between them. `problem` is empty when it is one of
// those, otherwise it says what is wrong and, for text of several lines, names the line break.
struct CheckedText {
    std::vector<rules::RuleLine> lines;
    std::string problem;
};
CheckedText parseCheckedText(std::string_view text);

}  // namespace tarnwick::cli
