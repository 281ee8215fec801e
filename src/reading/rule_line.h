#pragma once

// The rule lines: the "IfVisual:" and "IfVisualForcingSizing:" lines that TakeReading writes,
// written and read back here, and compared, so that a line an operator kept can be held against a
// window again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "reading/reading_report.h"
#include "reading/scan_geometry.h"

namespace tarnwick::rules {

using reading::Scan;
using reading::SignPlace;

inline constexpr std::string_view VisualPrefix = "IfVisual:";
inline constexpr std::string_view ForcingSizingPrefix = "IfVisualForcingSizing:";

// A whole number as the rule lines write one: an optional minus sign and decimal digits, nothing
// else, within the 32-bit signed range.
enum class NumberProblem { None, NotWhole, OutOfRange };
struct WholeNumber {
    std::int32_t value = 0;
    NumberProblem problem = NumberProblem::None;
};
WholeNumber parseWholeNumber(std::string_view text);

enum class Kind {
    Visual,               // IfVisual:X,Y,SIGNS, matched by the signs
    VisualForcingSizing,  // IfVisualForcingSizing:X,Y,WIDTH,HEIGHT,SIGNS, by the size as well
};

struct RuleLine {
    Kind kind = Kind::Visual;
    platform::POINT point;
    std::int32_t width = 0;  // the client size, for VisualForcingSizing only
    std::int32_t height = 0;
    std::string signs;  // "/" and "0" to "4", down the column first, then along the row

    friend bool operator==(const RuleLine& a, const RuleLine& b) {
        return a.kind == b.kind && a.point.x == b.point.x && a.point.y == b.point.y &&
               a.width == b.width && a.height == b.height && a.signs == b.signs;
    }
};

// The line of `kind` of a reading.
RuleLine ruleLineOf(Kind kind, const ModuleMain::ReadingReport& report);

// The line as TakeReading writes it: the prefix, then X,Y, (WIDTH,HEIGHT,) and the signs.
std::u16string format(const RuleLine& rule);

// What is wrong with a line that is not a rule line as written; the command line words it.
struct RuleProblem {
    enum class Kind {
        None,
        Prefix,     // `text`, the line, begins with neither prefix
        PartCount,  // `parts` parts separated by commas after the prefix, not the ones of `sized`
        Number,     // part `part` (X, Y, WIDTH, HEIGHT), `text`, is not a number: `number`
        NegativeSize,  // part `part`, `text`, is a negative width or height
        Sign,          // the signs, `text`, hold `sign`, which is not one
    };
    Kind kind = Kind::None;
    std::string text;
    bool sized = false;
    std::size_t parts = 0;
    std::size_t part = 0;
    NumberProblem number = NumberProblem::None;
    char sign = 0;

    bool empty() const { return kind == Kind::None; }
};

// The line exactly as written, or nothing and what is wrong with it.
struct ParsedRule {
    std::optional<RuleLine> rule;
    RuleProblem problem;
};
ParsedRule parseRuleLine(std::string_view line);

struct Difference {
    enum class Kind {
        None,       // the rule matches
        Size,       // a VisualForcingSizing rule of another client size
        Sign,       // sign `index` differs: `ruleSign` against `windowSign`, read at `place`
        SignCount,  // one set of signs is the other cut short
    };
    Kind kind = Kind::None;
    std::size_t index = 0;
    char ruleSign = 0;
    char windowSign = 0;
    std::optional<SignPlace> place;  // nothing when the window's line cannot have that sign

    friend bool operator==(const Difference&, const Difference&) = default;
};

// Holds `rule` against `window`, the VisualForcingSizing line of a reading at the rule's point:
// the size first where the rule carries one, then the signs. Only the first difference counts;
// the place of a sign is where a reading of that size at that point reads it.
Difference compare(const RuleLine& rule, const RuleLine& window);
// The same against the reading itself, the place of a sign as the reading read it.
Difference compare(const RuleLine& rule, const ModuleMain::ReadingReport& window);

}  // namespace tarnwick::rules
