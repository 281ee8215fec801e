#include "ui/cross_layout.h"

#include <algorithm>
#include <set>

#include "platform/messages.h"
#include "reading/covered_scans.h"
#include "reading/text.h"
#include "ui/element_table.h"
#include "ui/form_texts.h"
#include "ui/rule_hints.h"

namespace tarnwick::ui {

namespace {

using ModuleMain::ReadingReport;
using ModuleMain::ScanReport;

// In twips, so that the window keeps its size in inches on a denser screen.
constexpr std::int32_t SquareTwips = 90;  // 6 pixels at 15 twips per pixel
constexpr std::int32_t MarginTwips = 180;
constexpr std::int32_t LineTwips = 255;  // as the main window's labels
constexpr std::int32_t TextTwips = 195;
constexpr std::int32_t DigitTwips = 165;
constexpr std::int32_t HintWordTwips = 1005;
using reading::ScanBefore;
using reading::ScanLength;
// The point, the size, two scans and the three hints.
constexpr int TextLines = 7;

void hatch(CrossLayout& layout, const PixelRect& box, std::int32_t cell) {
    layout.rects.push_back({box, CrossHatchLight});
    // Diagonal stripes, one cell in three.
    for (std::int32_t y = 0; y < box.height; y += cell) {
        for (std::int32_t x = 0; x < box.width; x += cell) {
            if ((x / cell + y / cell) % 3 == 0) {
                layout.rects.push_back({{box.left + x, box.top + y, std::min(cell, box.width - x),
                                         std::min(cell, box.height - y)},
                                        CrossHatchDark});
            }
        }
    }
}

// One scan of a reading as the layout draws it; `point` is the reading point's coordinate along
// the scan.
struct DrawnScan {
    Scan scan;
    const ScanReport& report;
    std::int32_t point;
    const std::vector<std::int32_t>& covered;    // coordinates along the scan under another window
    const std::vector<std::int32_t>& offScreen;  // and those off every monitor
    // Coordinates along the scan where the screen showed other than the window's own contents.
    const std::vector<std::int32_t>& differs;

    std::int32_t offset(const ModuleMain::PixelRead& pixel) const {
        return (scan == Scan::Vertical ? pixel.y : pixel.x) - point;
    }
};

// Both scans' outlines go under both scans' squares, and the ticks over them, so that where the
// scans cross neither hides the other's squares or the tick at the crossing.
void addScans(CrossLayout& layout, const CrossGeometry& geometry,
              std::initializer_list<DrawnScan> scans) {
    const std::int32_t line = geometry.lineWidth();
    for (const DrawnScan& drawn : scans) {
        if (drawn.report.pixels.empty()) {
            continue;
        }
        const PixelRect first =
            geometry.square(drawn.scan, drawn.offset(drawn.report.pixels.front()));
        const PixelRect last =
            geometry.square(drawn.scan, drawn.offset(drawn.report.pixels.back()));
        layout.rects.push_back(
            {{first.left - line, first.top - line, last.left + last.width - first.left + 2 * line,
              last.top + last.height - first.top + 2 * line},
             CrossOutline});
    }
    for (const DrawnScan& drawn : scans) {
        const std::set<std::int32_t> covered(drawn.covered.begin(), drawn.covered.end());
        const std::set<std::int32_t> offScreen(drawn.offScreen.begin(), drawn.offScreen.end());
        const std::set<std::int32_t> differs(drawn.differs.begin(), drawn.differs.end());
        for (const ModuleMain::PixelRead& pixel : drawn.report.pixels) {
            const PixelRect box = geometry.square(drawn.scan, drawn.offset(pixel));
            if (pixel.colour == platform::CLR_INVALID) {
                hatch(layout, box, line);
                continue;
            }
            layout.rects.push_back({box, pixel.colour & 0xFFFFFF});
            const std::int32_t along = drawn.scan == Scan::Vertical ? pixel.y : pixel.x;
            // A dot in the square's middle: the colour read still shows round it. Off the screen
            // wins: nothing there was any window's; then another window over it.
            const bool off = offScreen.contains(along);
            const bool under = covered.contains(along);
            if (off || under || differs.contains(along)) {
                const std::int32_t dot = std::max(1, box.width / 3);
                layout.rects.push_back(
                    {{box.left + (box.width - dot) / 2, box.top + (box.height - dot) / 2, dot, dot},
                     off     ? CrossOffScreenInk
                     : under ? CrossCoveredInk
                             : CrossDiffersInk});
            }
        }
    }
    for (const DrawnScan& drawn : scans) {
        if (drawn.report.pixels.empty()) {
            continue;
        }
        std::int32_t groupStart = drawn.offset(drawn.report.pixels.front());
        for (const ModuleMain::DigitWritten& written : drawn.report.digits) {
            const std::int32_t offset = written.at - drawn.point;
            layout.rects.push_back({geometry.tick(drawn.scan, offset), CrossInk});
            layout.texts.push_back({geometry.digit(drawn.scan, groupStart, offset),
                                    std::u16string(1, written.digit), CrossInk,
                                    geometry.digitHeight(), true});
            groupStart = offset + 1;
        }
    }
}

// A translated pattern with its number put in for "%1".
std::u16string withNumber(const std::string& pattern, std::int64_t number) {
    return platform::utf16(platform::fill(pattern, {std::to_string(number)}));
}

std::u16string signsOf(const ScanReport& scan) {
    return scan.digits.empty() ? platform::translate16("nothing read") : scan.signs();
}

// The layout measures no font: this is a generous guess at a sans-serif face's advance, in
// hundredths of the font's pixel height, so that a text it says fits does fit in every face a
// desktop gives.
std::int32_t guessedWidth(std::u16string_view text, std::int32_t pixelHeight) {
    std::int32_t hundredths = 0;
    for (const char16_t c : text) {
        switch (c) {
            case u'm':
            case u'w':
                hundredths += 108;
                break;
            case u' ':
            case u',':
            case u'i':
            case u'l':
                hundredths += 40;
                break;
            case u'-':
            case u'r':
            case u't':
                hundredths += 55;
                break;
            default:
                hundredths += 72;
        }
    }
    return (hundredths * pixelHeight + 99) / 100;
}

// The covered or off-screen hint's reason, one range per scan, on as many lines from `first` as it
// needs: a range that does not fit after another goes onto the next line. Where it needs more than
// `room` lines, or a range alone is too wide, it is the count of ranges instead, on one line.
std::vector<std::u16string> coveredLines(const reading::CoveredScans& covered,
                                         const CrossGeometry& geometry, int first, int room) {
    std::vector<std::u16string> ranges;
    for (const reading::CoveredScans& one :
         {reading::CoveredScans{covered.x, covered.y, covered.rows, {}},
          reading::CoveredScans{covered.x, covered.y, {}, covered.columns}}) {
        if (one.any()) {
            ranges.push_back(platform::utf16(reading::describeCovered(one)));
        }
    }
    const std::int32_t wide = geometry.hintReason(first).width;
    auto fits = [&](std::u16string_view text) {
        return guessedWidth(text, geometry.textHeight()) <= wide;
    };
    std::vector<std::u16string> lines;
    bool whole = true;
    for (const std::u16string& range : ranges) {
        if (!lines.empty() && fits(lines.back() + u", " + range)) {
            lines.back() += u", " + range;
            continue;
        }
        if (!lines.empty()) {
            lines.back() += u",";
            whole = whole && fits(lines.back());
        }
        lines.push_back(range);
        whole = whole && fits(range);
    }
    if (!whole || (lines.size() > 1 && static_cast<int>(lines.size()) > room)) {
        // Translators: %1 is the count of ranges.
        return {withNumber(platform::translate("%1 range", "%1 ranges", ranges.size()),
                           static_cast<std::int64_t>(ranges.size()))};
    }
    return lines;
}

}  // namespace

CrossGeometry::CrossGeometry(float twipsPerPixel)
    : square_(std::max(1, twipsToPixels(SquareTwips, twipsPerPixel))),
      line_(std::max(1, (square_ + 3) / 6)),
      margin_(twipsToPixels(MarginTwips, twipsPerPixel)),
      lineHeight_(twipsToPixels(LineTwips, twipsPerPixel)),
      text_(twipsToPixels(TextTwips, twipsPerPixel)),
      digitText_(twipsToPixels(DigitTwips, twipsPerPixel)),
      hintWord_(twipsToPixels(HintWordTwips, twipsPerPixel)),
      centreX_(margin_ + ScanBefore * square_),
      centreY_(margin_ + ScanBefore * square_),
      width_(2 * margin_ + ScanLength * square_),
      height_(3 * margin_ + ScanLength * square_ + TextLines * lineHeight_) {}

PixelRect CrossGeometry::square(Scan scan, std::int32_t offset) const {
    if (scan == Scan::Vertical) {
        return {centreX_, centreY_ + offset * square_, square_, square_};
    }
    return {centreX_ + offset * square_, centreY_, square_, square_};
}

// Each arm of the cross carries its ticks and digits on its own side, turning round the crossing
// (the upper arm on the left, the right arm above, the lower arm on the right, the left arm
// below), so that no arm's marks meet another's. The crossing itself goes with the upper and the
// left arm.
bool CrossGeometry::beforeTheCrossing(std::int32_t offset) {
    return offset <= 0;
}

PixelRect CrossGeometry::tick(Scan scan, std::int32_t offset) const {
    // Beside the crossing lie the other scan's squares: the tick goes into the corner before the
    // crossing, along the crossing square's edge against the other scan's outline, where no other
    // tick of its arm can be.
    if (offset == 0) {
        if (scan == Scan::Vertical) {
            return {centreX_ - 2 * line_ - square_, centreY_ - 2 * line_, square_, line_};
        }
        return {centreX_ - 2 * line_, centreY_ + square_ + 2 * line_, line_, square_};
    }
    // Clear of the outline by a line's width, one square long.
    const PixelRect at = square(scan, offset);
    const bool before = beforeTheCrossing(offset);
    if (scan == Scan::Vertical) {
        const std::int32_t left =
            before ? centreX_ - 2 * line_ - square_ : centreX_ + square_ + 2 * line_;
        return {left, at.top + (square_ - line_) / 2, square_, line_};
    }
    const std::int32_t top =
        before ? centreY_ + square_ + 2 * line_ : centreY_ - 2 * line_ - square_;
    return {at.left + (square_ - line_) / 2, top, line_, square_};
}

PixelRect CrossGeometry::digit(Scan scan, std::int32_t first, std::int32_t last) const {
    const std::int32_t size = 2 * square_;
    const PixelRect from = square(scan, first);
    const PixelRect to = square(scan, last);
    // On the side of the group's tick, beyond it; off the other scan's squares towards the same
    // arm, where it may touch their outline but no square and no neighbour.
    const bool before = beforeTheCrossing(last);
    const std::int32_t bandStart = scan == Scan::Vertical ? centreY_ : centreX_;
    const std::int32_t bandEnd = bandStart + square_;
    // Moved off, it is a line shorter along the scan: the band and the next group's digit leave
    // exactly its size between them, and it must not touch that digit.
    struct Along {
        std::int32_t start;
        std::int32_t length;
    };
    auto offTheBand = [&](std::int32_t start) {
        if (start + size <= bandStart || start >= bandEnd) {
            return Along{start, size};
        }
        const std::int32_t length = size - line_;
        return Along{before ? bandStart - length : bandEnd, length};
    };
    if (scan == Scan::Vertical) {
        const std::int32_t left = before ? centreX_ - 3 * line_ - square_ - size
                                         : centreX_ + square_ + 3 * line_ + square_;
        const Along along = offTheBand((from.top + to.top + to.height - size) / 2);
        return {left, along.start, size, along.length};
    }
    const std::int32_t top =
        before ? centreY_ + square_ + 3 * line_ + square_ : centreY_ - 3 * line_ - square_ - size;
    const Along along = offTheBand((from.left + to.left + to.width - size) / 2);
    return {along.start, top, along.length, size};
}

PixelRect CrossGeometry::textLine(int index) const {
    return {margin_, 2 * margin_ + ScanLength * square_ + index * lineHeight_, width_ - 2 * margin_,
            lineHeight_};
}

PixelRect CrossGeometry::hintWord(int index) const {
    PixelRect box = textLine(index);
    box.width = hintWord_;
    return box;
}

PixelRect CrossGeometry::hintReason(int index) const {
    PixelRect box = textLine(index);
    box.left += hintWord_;
    box.width -= hintWord_;
    return box;
}

PixelRect placeBeside(const PixelRect& owner, std::int32_t width, std::int32_t height,
                      const PixelRect& available) {
    const std::int32_t availableRight = available.left + available.width;
    const std::int32_t right = owner.left + owner.width;
    std::int32_t left = right;
    if (left + width > availableRight) {
        left = owner.left - width;
    }
    if (left < available.left) {
        left = availableRight - width;
    }
    const std::int32_t top = std::min(owner.top, available.top + available.height - height);
    return {std::max(left, available.left), std::max(top, available.top), width, height};
}

CrossLayout layoutCross(const LastReports& readings, float twipsPerPixel) {
    const CrossGeometry geometry(twipsPerPixel);
    CrossLayout layout{geometry.width(), geometry.height(), {}, {}};
    layout.rects.push_back({{0, 0, geometry.width(), geometry.height()}, CrossBackground});
    int line = 0;
    auto say = [&](std::u16string text) {
        layout.texts.push_back(
            {geometry.textLine(line++), std::move(text), CrossInk, geometry.textHeight(), false});
    };
    if (!readings.note().empty()) {
        say(readings.note());
        return layout;
    }
    if (!readings.taken()) {
        say(platform::translate16("No reading yet."));
        return layout;
    }
    if (!readings.last()) {
        say(platform::translate16("The last reading found no window in the foreground."));
        return layout;
    }

    const ReadingReport& last = *readings.last();
    const reading::CoveredScans& covered = readings.covered();
    const reading::CoveredScans& offScreen = readings.offScreen();
    const reading::CoveredScans differs = reading::differingScans(last, covered);
    addScans(layout, geometry,
             {{Scan::Vertical, last.vertical, last.y, covered.rows, offScreen.rows, differs.rows},
              {Scan::Horizontal, last.horizontal, last.x, covered.columns, offScreen.columns,
               differs.columns}});
    say(u"X=" + toText(last.x) + u", Y=" + toText(last.y));
    say(clientSizeLine(last.width, last.height));
    // Translators: %1 is the column's x, and the signs read follow.
    say(withNumber(platform::translate("Column %1: "), last.x) + signsOf(last.vertical));
    // Translators: %1 is the row's y, and the signs read follow.
    say(withNumber(platform::translate("Row %1: "), last.y) + signsOf(last.horizontal));
    const ReadingReport* previous = readings.previous() ? &*readings.previous() : nullptr;
    const std::vector<RuleHint> hints =
        ruleHints(last, previous, covered.any(), readings.weakSuggestion(last), offScreen.any(),
                  differs.any());
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const RuleHint hint = hints[i];
        // Every hint shows: each keeps a line for those after it, and where fewer lines are left
        // than hints, the last line names the rest by their words alone.
        const int left = TextLines - line;
        const int after = static_cast<int>(hints.size() - i) - 1;
        if (left == 1 && after > 0) {
            std::u16string words;
            for (std::size_t j = i; j < hints.size(); ++j) {
                words += (j == i ? u"" : u", ") + hintWord(hints[j]);
            }
            layout.texts.push_back(
                {geometry.textLine(line), words, CrossHintInk, geometry.textHeight(), false});
            break;
        }
        const int room = std::max(1, left - after);
        const std::vector<std::u16string> reasons =
            hint == RuleHint::Covered     ? coveredLines(covered, geometry, line, room)
            : hint == RuleHint::OffScreen ? coveredLines(offScreen, geometry, line, room)
            : hint == RuleHint::Differs   ? coveredLines(differs, geometry, line, room)
                                          : std::vector<std::u16string>{hintReason(hint)};
        layout.texts.push_back(
            {geometry.hintWord(line), hintWord(hint), CrossHintInk, geometry.textHeight(), false});
        for (const std::u16string& reason : reasons) {
            layout.texts.push_back(
                {geometry.hintReason(line), reason, CrossInk, geometry.textHeight(), false});
            ++line;
        }
    }
    return layout;
}

}  // namespace tarnwick::ui
