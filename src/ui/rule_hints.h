#pragma once

// Warnings for the operator about a weak rule, from the last two readings. They are words in the
// cross window, never part of the log.

#include <string_view>
#include <vector>

#include "reading/module_main.h"

namespace tarnwick::ui {

enum class RuleHint {
    Flat,       // every sign is 0 or "/": the rule matches any plain area of that size
    Changing,   // same point, same client size as the reading before, other signs
    Moving,     // the window moved, was resized or closed during the reading (also "changing")
    Edge,       // a scan was cut short by the client area: fewer than 16 digits
    Outside,    // no digit at all: the point lies outside the client area, and the rule matches
                // every window (in place of "edge")
    Covered,    // another window lay over a pixel of the scans
    OffScreen,  // a pixel of the scans lay off every monitor, which a copy reads blank
    Differs,    // the screen showed other than the window there: a compositor's shadow or fade
    Weak,       // a suggested rule with fewer than 8 signs above 0: it matches too much
};

// The hints for `last`, in the order above; `previous` is the reading before it, null when there
// was none or it found no foreground window. `covered` says that another window lay over the
// scans; that explains a change, so it takes the place of "changing". `weak` says that the reading
// is at a suggested point whose rule is weak; `offScreen` that a pixel of the scans lay off every
// monitor. `differs` says that the screen showed other than the window's own contents on the
// scans, which explains a change as well. Empty for a good rule.
std::vector<RuleHint> ruleHints(const ModuleMain::ReadingReport& last,
                                const ModuleMain::ReadingReport* previous, bool covered = false,
                                bool weak = false, bool offScreen = false, bool differs = false);

// "flat", "changing", "edge", "outside", "covered", "off screen", "differs", "weak", in the
// operator's
// language.
std::u16string hintWord(RuleHint hint);
// What the hint means for the rule, in a few words.
std::u16string hintReason(RuleHint hint);

}  // namespace tarnwick::ui
