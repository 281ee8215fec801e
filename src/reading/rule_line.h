#pragma once

// Rule lines read back from text and compared: the "IfVisual:" and "IfVisualForcingSizing:" lines
// that TakeReading writes, so that a line an operator kept can be held against a window again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace tarnwick::rules {

// A whole number as the rule lines write one: an optional minus sign and decimal digits, nothing
// else, within the 32-bit signed range. `problem` is empty for a number, otherwise it says what
// is wrong ("is not a whole number", "is out of the 32-bit range").
struct WholeNumber {
    std::int32_t value = 0;
    std::string_view problem;
};
WholeNumber parseWholeNumber(std::string_view text);

// `text` in double quotes, control characters written as \xHH, for messages that show what was
// given.
std::string quoted(std::string_view text);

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

// The line exactly as written, or nothing and one phrase naming what is wrong with it.
struct ParsedRule {
    std::optional<RuleLine> rule;
    std::string problem;
};
ParsedRule parseRuleLine(std::string_view line);

enum class Scan { Down, Along };

// The pixels one sign stands for: group `group` (from 1) of the scan down column `line` (rows
// `first` to `last`) or along row `line` (columns `first` to `last`).
struct SignPlace {
    Scan scan = Scan::Down;
    std::int32_t line = 0;
    std::int32_t group = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;

    friend bool operator==(const SignPlace&, const SignPlace&) = default;
};

// Where sign `index` (from 0) of a reading at `point` in a `width` x `height` client area comes
// from, by the reading's own rules; nothing when that reading has no such sign.
std::optional<SignPlace> placeOfSign(platform::POINT point, std::int32_t width, std::int32_t height,
                                     std::size_t index);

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
// the size first where the rule carries one, then the signs. Only the first difference counts.
Difference compare(const RuleLine& rule, const RuleLine& window);

}  // namespace tarnwick::rules
