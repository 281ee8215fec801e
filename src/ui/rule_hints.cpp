#include "ui/rule_hints.h"

#include <algorithm>
#include <string>

#include "platform/messages.h"

namespace tarnwick::ui {

namespace {

// An unclipped scan writes one digit per group of four of its 64 pixels.
constexpr std::size_t FullScanDigits = 16;

// In the order of RuleHint; translated where they are shown.
constexpr struct {
    std::string_view word;
    std::string_view reason;
} HintTexts[] = {
    {platform::translatable("flat"), platform::translatable("matches any plain area of this size")},
    {platform::translatable("changing"),
     platform::translatable("the spot changed since the last reading")},
    {platform::translatable("changing"),
     platform::translatable("the window moved or changed during the reading")},
    {platform::translatable("edge"), platform::translatable("the client area cuts a scan short")},
    {platform::translatable("outside"),
     platform::translatable("no signs: the rule matches every window")},
    {platform::translatable("covered"),
     platform::translatable("another window lies over the scans")},
    {platform::translatable("off screen"),
     platform::translatable("no monitor shows part of the scans")},
    {platform::translatable("differs"),
     platform::translatable(
         "the screen differs from the window there: a shadow or a fading window")},
    {platform::translatable("weak"),
     platform::translatable("fewer than 8 signs above 0: other windows may match it")},
};

bool isFlat(const std::u16string& signs) {
    // all_of is true for an empty range, so without the first test a reading with no signs would
    // count as flat.
    return !signs.empty() && std::all_of(signs.begin(), signs.end(),
                                         [](char16_t c) { return c == u'0' || c == u'/'; });
}

}  // namespace

std::vector<RuleHint> ruleHints(const ModuleMain::ReadingReport& last,
                                const ModuleMain::ReadingReport* previous, bool covered, bool weak,
                                bool offScreen, bool differs) {
    std::vector<RuleHint> hints;
    const std::u16string signs = last.signs();
    if (isFlat(signs)) {
        hints.push_back(RuleHint::Flat);
    }
    if (last.windowChanged) {
        hints.push_back(RuleHint::Moving);
    } else if (!covered && !differs && previous != nullptr && previous->x == last.x &&
               previous->y == last.y && previous->width == last.width &&
               previous->height == last.height && previous->signs() != signs) {
        hints.push_back(RuleHint::Changing);
    }
    if (signs.empty()) {
        hints.push_back(RuleHint::Outside);
    } else if (last.vertical.digits.size() < FullScanDigits ||
               last.horizontal.digits.size() < FullScanDigits) {
        hints.push_back(RuleHint::Edge);
    }
    if (covered) {
        hints.push_back(RuleHint::Covered);
    }
    if (offScreen) {
        hints.push_back(RuleHint::OffScreen);
    }
    if (differs) {
        hints.push_back(RuleHint::Differs);
    }
    if (weak) {
        hints.push_back(RuleHint::Weak);
    }
    return hints;
}

std::u16string hintWord(RuleHint hint) {
    return platform::translate16(HintTexts[static_cast<std::size_t>(hint)].word);
}

std::u16string hintReason(RuleHint hint) {
    return platform::translate16(HintTexts[static_cast<std::size_t>(hint)].reason);
}

}  // namespace tarnwick::ui
