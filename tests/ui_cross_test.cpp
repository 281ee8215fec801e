// The cross window's content without a toolkit: the rule hints, the layout of the last reading
// and what the reading tick keeps for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/cross_picture.h"
#include "support/fake_cross.h"
#include "support/language.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "support/screen_assertions.h"
#include "ui/cross_layout.h"
#include "ui/cross_place.h"
#include "ui/cross_view.h"
#include "ui/form_tarnwick.h"
#include "ui/rule_hints.h"

namespace tarnwick::testing {
namespace {

using ModuleMain::ReadingReport;
using platform::POINT;
using ui::RuleHint;

// Even rows are red and odd rows blue: a scan down a column alternates, while a scan along a row
// meets one colour. Beside alternatingColumns() at the same point and size this gives other signs,
// which the Changing cases rely on.
FakeWindow alternatingRows() {
    return FakeWindow::painted(200, 200, [](auto, auto y) { return y % 2 ? Blue : Red; });
}

// Works on its own copy, so the report passed in stays unmarked and can still serve as the reading
// before.
ReadingReport moved(ReadingReport report) {
    report.windowChanged = true;
    return report;
}

// Each case gives ruleHints the last reading and, where there is one, the reading before it. A
// scan runs from 32 before the point to 31 after it: at (50, 100) in a 200 x 200 window that is
// columns 18 to 81 and rows 68 to 131, wholly inside, so no Edge. At (5, 5) it starts at -27, and
// at (90, 90) in a 100 x 100 window it would run to 121, past the last pixel at 99.
TEST(RuleHints, OfOneReadingAndTheOneBefore) {
    const FakeWindow grey = FakeWindow::filled(200, 200, Grey);
    const ReadingReport columns = reportOf(alternatingColumns(), {50, 100});
    const struct Case {
        const char* name;
        ReadingReport last;
        std::optional<ReadingReport> previous;
        // Compared as a whole, so the order counts as well: Flat comes before Edge and before
        // Changing. A window that moved gets Moving alone, even where its signs also differ from
        // those of the reading before.
        std::vector<RuleHint> hints;
    } cases[] = {
        {"alternating columns: a good rule", columns, {}, {}},
        {"the same good rule again", columns, columns, {}},
        {"one colour", reportOf(grey, {50, 100}), {}, {RuleHint::Flat}},
        {"the start colour throughout: / and 0",
         reportOf(FakeWindow::filled(200, 200, ModuleMain::ScanStartColor), {50, 100}),
         {},
         {RuleHint::Flat}},
        {"near the top-left corner", reportOf(alternatingColumns(), {5, 5}), {}, {RuleHint::Edge}},
        {"one colour near the corner",
         reportOf(grey, {5, 5}),
         {},
         {RuleHint::Flat, RuleHint::Edge}},
        {"column left of the client area",
         reportOf(alternatingColumns(), {-10, 100}),
         {},
         {RuleHint::Edge}},
        {"cursor far left of a plain area",
         reportOf(grey, {-40, 10}),
         {},
         {RuleHint::Flat, RuleHint::Edge}},
        {"near the far edges",
         reportOf(alternatingColumns(100, 100), {90, 90}),
         {},
         {RuleHint::Edge}},
        {"beyond the far edges: no signs are not flat, and match every window",
         reportOf(FakeWindow::filled(100, 100, Grey), {150, 150}),
         {},
         {RuleHint::Outside}},
        {"other signs at the same point and size",
         reportOf(alternatingRows(), {50, 100}),
         columns,
         {RuleHint::Changing}},
        {"gone plain at the same point and size",
         reportOf(grey, {50, 100}),
         columns,
         {RuleHint::Flat, RuleHint::Changing}},
        {"other signs at another point", reportOf(alternatingRows(), {51, 100}), columns, {}},
        {"the window moved during the reading", moved(columns), {}, {RuleHint::Moving}},
        {"the window moved during a reading with other signs",
         moved(reportOf(alternatingRows(), {50, 100})),
         columns,
         {RuleHint::Moving}},
        {"other signs in a window of another size",
         reportOf(FakeWindow::painted(200, 201, [](auto, auto y) { return y % 2 ? Blue : Red; }),
                  {50, 100}),
         columns,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer stands for no earlier reading; the cases without one expect no Changing,
        // as there is nothing to compare with.
        EXPECT_EQ(ui::ruleHints(c.last, c.previous ? &*c.previous : nullptr), c.hints);
    }
    EXPECT_EQ(ui::hintWord(RuleHint::Flat), u"flat");
    EXPECT_EQ(ui::hintWord(RuleHint::Changing), u"changing");
    // Both kinds of change show the same word; what tells them apart for the user is the reason.
    EXPECT_EQ(ui::hintWord(RuleHint::Moving), u"changing");
    EXPECT_EQ(ui::hintReason(RuleHint::Moving), u"the window moved or changed during the reading");
    EXPECT_EQ(ui::hintWord(RuleHint::Edge), u"edge");
}

// Paints the layout's rectangles as a front end does; the texts are left out.
class Painted {
  public:
    // Later rectangles paint over earlier ones, so the order in layout.rects decides what is seen.
    // A pixel outside the window fails the expectation, and one whose index also falls outside the
    // buffer makes at() throw.
    explicit Painted(const ui::CrossLayout& layout)
        : width_(layout.width), pixels_(static_cast<std::size_t>(layout.width) * layout.height) {
        for (const ui::FilledRect& rect : layout.rects) {
            for (std::int32_t y = rect.box.top; y < rect.box.top + rect.box.height; ++y) {
                for (std::int32_t x = rect.box.left; x < rect.box.left + rect.box.width; ++x) {
                    EXPECT_TRUE(x >= 0 && y >= 0 && x < layout.width && y < layout.height)
                        << "outside the window: " << x << ", " << y;
                    // Stored row by row: with a width of 408, pixel (5, 2) is entry 2 * 408 + 5 =
                    // 821.
                    pixels_.at(static_cast<std::size_t>(y) * width_ + x) = rect.colour;
                }
            }
        }
    }
    COLORREF operator()(std::int32_t x, std::int32_t y) const {
        return pixels_.at(static_cast<std::size_t>(y) * width_ + x);
    }

  private:
    std::int32_t width_;
    std::vector<COLORREF> pixels_;
};

// Takes the oldest first: the last element ends up as last() and the one before it as previous().
// An empty optional is a reading that found no foreground window. The vector comes by value, so
// its reports can be moved out.
ui::LastReports reportsOf(std::vector<std::optional<ReadingReport>> reports) {
    ui::LastReports readings;
    for (auto& report : reports) {
        readings.add(std::move(report));
    }
    return readings;
}

// Keeps the layout's own order, on which the tests lean: the digits of the column and the row come
// first, the lines of text next, the hints at the end.
std::vector<std::u16string> textsOf(const ui::CrossLayout& layout) {
    std::vector<std::u16string> texts;
    for (const ui::PlacedText& text : layout.texts) {
        texts.push_back(text.text);
    }
    return texts;
}

// Right and bottom edges lie outside the rectangle, so neighbours that merely touch do not
// overlap: for boxes 6 wide at left 0 and left 6, the comparison 6 < 0 + 6 is false.
bool overlaps(const ui::PixelRect& a, const ui::PixelRect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// Runs each reading at three scales and checks relations instead of fixed coordinates: the picture
// must show the reading, and ticks, digits and squares must keep clear of one another. The points
// differ in their remainder by 4, since digits stand at multiples of 4 and so fall at differing
// distances from the crossing.
TEST(CrossLayout, ShowsEverySquareHatchAndTickOfTheReading) {
    const struct Case {
        const char* name;
        ReadingReport report;
    } cases[] = {
        {"alternating columns", reportOf(alternatingColumns(), {50, 100})},
        {"their column left of the client area", reportOf(alternatingColumns(), {-10, 100})},
        {"alternating rows at a multiple of 4", reportOf(alternatingRows(), {48, 100})},
        {"both coordinates multiples of 4", reportOf(alternatingColumns(), {48, 52})},
        {"X a multiple of 4, Y one short of one", reportOf(alternatingRows(), {52, 103})},
        {"X one short of a multiple of 4", reportOf(alternatingColumns(), {51, 100})},
        {"near the top-left corner", reportOf(alternatingColumns(), {5, 5})},
        {"cursor far left", reportOf(FakeWindow::filled(200, 200, Grey), {-40, 10})},
        {"near the far edges", reportOf(alternatingColumns(100, 100), {90, 90})},
        {"row below the client area", reportOf(alternatingColumns(100, 100), {50, 110})},
    };
    // With 1440 twips to the inch, 15, 10 and 7.5 twips per pixel are 96, 144 and 192 DPI.
    for (const float twipsPerPixel : {15.0f, 10.0f, 7.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(twipsPerPixel));
            const ui::CrossLayout layout = ui::layoutCross(reportsOf({c.report}), twipsPerPixel);
            EXPECT_TRUE(showsReading(Painted(layout), c.report, twipsPerPixel));

            // Every digit beside its group, and no text over a square or another text.
            const ui::CrossGeometry geometry(twipsPerPixel);
            // Gathered for both scans before the checks start, since a tick or digit of one scan
            // could land on a square of the other near the crossing.
            std::vector<ui::PixelRect> squares;
            for (const ui::Scan scan : {ui::Scan::Vertical, ui::Scan::Horizontal}) {
                const bool vertical = scan == ui::Scan::Vertical;
                for (const auto& pixel :
                     vertical ? c.report.vertical.pixels : c.report.horizontal.pixels) {
                    // The geometry counts from the reading point, not from the window: for a
                    // reading at row 100, row 68 is offset -32 and row 131 is offset 31.
                    squares.push_back(geometry.square(
                        scan, vertical ? pixel.y - c.report.y : pixel.x - c.report.x));
                }
            }
            const std::size_t digits =
                c.report.vertical.digits.size() + c.report.horizontal.digits.size();
            // The loops below index the first `digits` texts, so a shorter list has to end the
            // test here.
            ASSERT_GE(layout.texts.size(), digits);
            // No tick over a square, at the crossing too; no two digits touching.
            for (const ui::Scan scan : {ui::Scan::Vertical, ui::Scan::Horizontal}) {
                const bool vertical = scan == ui::Scan::Vertical;
                for (const auto& written :
                     vertical ? c.report.vertical.digits : c.report.horizontal.digits) {
                    // A tick has no coordinate of its own in the report; it stands at the pixel
                    // its digit was written for.
                    const ui::PixelRect tick =
                        geometry.tick(scan, written.at - (vertical ? c.report.y : c.report.x));
                    for (const ui::PixelRect& square : squares) {
                        EXPECT_FALSE(overlaps(tick, square)) << "the tick at " << written.at;
                    }
                }
            }
            for (std::size_t i = 0; i < digits; ++i) {
                const ui::PixelRect& box = layout.texts[i].box;
                // One pixel larger on each side, so that an overlap now means no free pixel
                // between the two: for a box from 10 to 16, a neighbour starting at 16 fails and
                // one starting at 17 passes.
                const ui::PixelRect grown{box.left - 1, box.top - 1, box.width + 2, box.height + 2};
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_FALSE(overlaps(grown, layout.texts[j].box))
                        << "digits " << i << " and " << j << " touch";
                }
            }
            // Now with the texts under the cross too, and without the extra pixel: these may
            // touch, but not cover one another.
            for (std::size_t i = 0; i < layout.texts.size(); ++i) {
                const ui::PlacedText& text = layout.texts[i];
                for (const ui::PixelRect& square : squares) {
                    EXPECT_FALSE(overlaps(text.box, square)) << "text " << i;
                }
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_FALSE(overlaps(text.box, layout.texts[j].box)) << i << " and " << j;
                }
            }
            // Joining the digits in layout order must give the report's signs, so a digit that is
            // missing, doubled or out of order shows here.
            std::u16string shown;
            for (std::size_t i = 0; i < digits; ++i) {
                shown += layout.texts[i].text;
            }
            EXPECT_EQ(shown, c.report.signs());
        }
    }
}

// Pins exact numbers for one reading at one scale, where the test above checks relations. The
// point lies 10 columns left of the client area, so the row scan runs over columns -42 to 21 and
// meets the window from column 0 on.
TEST(CrossLayout, AlternatingColumnsAt96Dpi) {
    const ReadingReport report = reportOf(alternatingColumns(), {-10, 100});
    const ui::CrossLayout layout = ui::layoutCross(reportsOf({report}), 15);
    // Squares of 6 pixels, 64 of them, margins of 12 and seven lines of 17 under the cross.
    EXPECT_EQ(layout.width, 408);
    // The width is 12 + 64 * 6 + 12 = 408; the height adds the seven lines and a third margin to
    // the same sum: 408 + 7 * 17 + 12 = 539.
    EXPECT_EQ(layout.height, 539);
    ASSERT_FALSE(layout.rects.empty());
    // The background has to be the first rectangle, since it spans the whole window and would hide
    // whatever was painted before it.
    EXPECT_EQ(layout.rects.front().box, (ui::PixelRect{0, 0, 408, 539}));
    EXPECT_EQ(layout.rects.front().colour, ui::CrossBackground);

    const ui::CrossGeometry geometry(15);
    EXPECT_EQ(geometry.squareSize(), 6);
    // The reading point's square at (12 + 32 * 6, 12 + 32 * 6); column 0 of the row lies 10
    // squares right of it.
    EXPECT_EQ(geometry.square(ui::Scan::Horizontal, 10), (ui::PixelRect{264, 204, 6, 6}));
    // The column's first square, 32 rows above the point, starts right at the margin: 12 + (32 -
    // 32) * 6 = 12.
    EXPECT_EQ(geometry.square(ui::Scan::Vertical, -32), (ui::PixelRect{204, 12, 6, 6}));

    const Painted painted(layout);
    // Sampled at the square's last pixel: column 0 fills 264 to 269, and column 1 begins at 270.
    EXPECT_EQ(painted(264 + 5, 204 + 5), Red) << "column 0";
    EXPECT_EQ(painted(270 + 5, 204 + 5), Blue) << "column 1";

    // The column's digits, then the row's: column 0, 4, ... 20 of row 100.
    const std::vector<std::u16string> texts = textsOf(layout);
    const std::vector<std::u16string> lines(texts.end() - 6, texts.end());
    // The column has 16 digits, one for each multiple of 4 among rows 68 to 131; the row has 6, as
    // its columns left of 0 give none.
    EXPECT_EQ(lines,
              (std::vector<std::u16string>{u"X=-10, Y=100", u"WndWidth=200, WndHeight=200",
                                           u"Column -10: 0000000000000000", u"Row 100: 044444",
                                           u"edge", u"the client area cuts a scan short"}));
    // Second from the end is the hint's word, with its reason after it as the last text.
    EXPECT_EQ(layout.texts.at(texts.size() - 2).colour, ui::CrossHintInk);
}

// There are two ways to have nothing: no reading yet, and a last reading that found no window. In
// the second an earlier report is still held, and must not be shown in its place.
TEST(CrossLayout, SaysWhenThereIsNothingToShow) {
    const struct Case {
        const char* name;
        ui::LastReports readings;
        std::u16string says;
    } cases[] = {
        {"before the first reading", {}, u"No reading yet."},
        {"no foreground window",
         reportsOf({reportOf(alternatingColumns(), {50, 100}), std::nullopt}),
         u"The last reading found no window in the foreground."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::CrossLayout layout = ui::layoutCross(c.readings, 15);
        EXPECT_EQ(textsOf(layout), std::vector<std::u16string>{c.says});
        EXPECT_EQ(layout.rects.size(), 1u) << "the background alone";
        EXPECT_EQ(layout.width, 408) << "the same size whatever it shows";
    }
}

TEST(CrossLayout, HintsUnderTheSigns) {
    const ReadingReport columns = reportOf(alternatingColumns(), {50, 100});
    const ReadingReport grey = reportOf(FakeWindow::filled(200, 200, Grey), {50, 100});
    // Returns the texts after the row's line, which is where the hints begin. It needs a last
    // reading that found a window, since otherwise there is no line starting with "Row " to find.
    auto hintTexts = [](const ui::LastReports& readings) {
        const std::vector<std::u16string> texts = textsOf(ui::layoutCross(readings, 15));
        const auto signs = std::find_if(texts.begin(), texts.end(), [](const std::u16string& t) {
            return t.starts_with(u"Row ");
        });
        return std::vector<std::u16string>(signs + 1, texts.end());
    };
    EXPECT_EQ(hintTexts(reportsOf({columns})), std::vector<std::u16string>{});
    // The second reading is one colour at the same point and size as the first, so it is both flat
    // and changed; each hint is a word followed by its reason.
    EXPECT_EQ(
        hintTexts(reportsOf({columns, grey})),
        (std::vector<std::u16string>{u"flat", u"matches any plain area of this size", u"changing",
                                     u"the spot changed since the last reading"}));
    // A reading without a window in between leaves nothing to compare with.
    EXPECT_EQ(hintTexts(reportsOf({columns, std::nullopt, grey})),
              (std::vector<std::u16string>{u"flat", u"matches any plain area of this size"}));
}

// Places a window of 410 x 560. Right of the owner is the first choice: 0 + 663 = 663, and 663 +
// 410 = 1073 fits in 1280. With the owner at 700 it would end at 1773, so it goes left, to 700 -
// 410 = 290. With the owner at 309 neither side fits (an end at 1382, or a start at -101), and it
// is set against the right edge, 1280 - 410 = 870.
TEST(CrossLayout, OpensBesideTheOwner) {
    using ui::PixelRect;
    const PixelRect screen{0, 0, 1280, 1024};
    const struct Case {
        const char* name;
        PixelRect owner;
        // May start below zero: on the screen from -1280 to 0, an owner at -1200 gives -1200 + 663
        // = -537, and the window still ends inside, at -127.
        PixelRect available;
        // The top follows the owner's unless the window would pass the bottom: 700 + 560 exceeds
        // 1024, so it moves up to 1024 - 560 = 464. On a screen smaller than the window the
        // top-left corner is kept in view, and the right and bottom stick out.
        PixelRect place;
    } cases[] = {
        {"room on the right", {0, 0, 663, 600}, screen, {663, 0, 410, 560}},
        {"only on the left", {700, 100, 663, 600}, screen, {290, 100, 410, 560}},
        {"neither side: against the right edge",
         {309, 212, 663, 600},
         screen,
         {870, 212, 410, 560}},
        {"low owner: up to the bottom edge", {0, 700, 663, 600}, screen, {663, 464, 410, 560}},
        {"a screen to the left of the first",
         {-1200, 0, 663, 600},
         {-1280, 0, 1280, 1024},
         {-537, 0, 410, 560}},
        {"a screen too small for it", {0, 0, 300, 200}, {0, 0, 400, 300}, {0, 0, 410, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::placeBeside(c.owner, 410, 560, c.available), c.place);
    }
}

// Pixels under another window, and pixels that no monitor shows, are marked with a dot and named
// in a hint; where both are, off the screen wins the dot, as nothing there was any window's.
TEST(CrossLayout, MarksWhatAnotherWindowCoveredAndWhatLayOffTheScreen) {
    const ReadingReport columns = reportOf(alternatingColumns(), {50, 100});
    // The same reading again, its row changed: no "changing" where a window over the column
    // explains that.
    ReadingReport changed = columns;
    // Taken from the alternating rows, the row is one colour, so its signs differ from the first
    // reading's while the column's stay the same.
    changed.horizontal = reportOf(alternatingRows(), {50, 100}).horizontal;
    // Right and bottom are exclusive. The rectangle spans columns 45 to 54, so column 50 is under
    // it, but it ends above row 100 and leaves the row scan free.
    const std::vector<platform::RECT> over{{45, 80, 55, 90}};  // rows 80 ... 89 of the column
    // Takes rows 85 to 131 of the column and the whole row scan, columns 18 to 81; rows 85 to 89
    // lie in both rectangles.
    const std::vector<platform::RECT> off{{0, 85, 200, 200}};  // the screen ends at row 85
    const struct Case {
        const char* name;
        const ReadingReport& report;
        std::vector<platform::RECT> covered;
        std::vector<platform::RECT> offScreen;
        // The last texts of the layout, each word before its ranges. Where both rectangles apply,
        // the covered range is still named whole as 80-89, although the dots of rows 85 to 89 say
        // off the screen.
        std::vector<std::u16string> hints;
    } cases[] = {
        {"covered", changed, over, {}, {u"covered", u"column 50 rows 80-89"}},
        {"off screen",
         columns,
         {},
         off,
         {u"off screen", u"column 50 rows 85-131,", u"row 100 columns 18-81"}},
        {"both",
         changed,
         over,
         off,
         // The last line left holds only the count of the ranges.
         {u"covered", u"column 50 rows 80-89", u"off screen", u"2 ranges"}},
    };
    const ui::CrossGeometry geometry(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LastReports readings;
        // The plain reading goes in first as the one to compare with; without the cover, the
        // differing signs of `changed` would bring the changing hint.
        readings.add(columns);
        readings.add(c.report, reading::coveredScans(c.report, c.covered), std::nullopt,
                     reading::coveredScans(c.report, c.offScreen));
        const ui::CrossLayout layout = ui::layoutCross(readings, 15);
        const std::vector<std::u16string> texts = textsOf(layout);
        const auto hints = static_cast<std::ptrdiff_t>(c.hints.size());
        EXPECT_EQ(std::vector<std::u16string>(texts.end() - hints, texts.end()), c.hints);
        // Counting back by the number of expected texts lands on the first of them, which is a
        // hint's word.
        EXPECT_EQ(layout.texts.at(texts.size() - c.hints.size()).colour, ui::CrossHintInk);

        // A dot in the middle of each marked square, the colour read round it; the others plain.
        const Painted painted(layout);
        for (const ModuleMain::PixelRead& pixel : c.report.vertical.pixels) {
            SCOPED_TRACE(pixel.y);
            // The reading's row is 100, so row 80 is offset -20 and its square's top is 12 + (32 -
            // 20) * 6 = 84.
            const ui::PixelRect square = geometry.square(ui::Scan::Vertical, pixel.y - 100);
            const bool covered = !c.covered.empty() && pixel.y >= 80 && pixel.y < 90;
            const bool offScreen = !c.offScreen.empty() && pixel.y >= 85;
            // Two pixels in from the corner lies the dot of a 6-pixel square, while the corner
            // itself must keep the colour read. Off the screen is asked first: in the case with
            // both, row 87 gets that ink and row 82 the covered one.
            EXPECT_EQ(painted(square.left + 2, square.top + 2), offScreen ? ui::CrossOffScreenInk
                                                                : covered ? ui::CrossCoveredInk
                                                                          : pixel.colour);
            EXPECT_EQ(painted(square.left, square.top), pixel.colour);
        }
        EXPECT_TRUE(showsReading(painted, c.report, 15));
    }
    // In Spanish, where the run can be put in it, the ranges are too.
    if (const InLanguage spanish(Spanish); spanish.entered()) {
        ui::LastReports readings;
        readings.add(columns);
        readings.add(changed, reading::coveredScans(changed, over));
        const std::vector<std::u16string> said = textsOf(ui::layoutCross(readings, 15));
        // The word and the range's own words are translated, while the numbers stay as in the
        // first case.
        EXPECT_EQ(std::vector<std::u16string>(said.end() - 2, said.end()),
                  (std::vector<std::u16string>{u"cubierto", u"columna 50 filas 80-89"}));
    }
}

// Where the screen showed a shadow or a fade instead of the window, the squares are marked and
// the hint names the ranges, as for a covering window; a pixel that is both is marked covered.
TEST(CrossLayout, MarksWhereTheScreenShowedOtherThanTheWindow) {
    const ReadingReport columns = reportOf(alternatingColumns(), {50, 100});
    // The same reading again, now with a window over part of its scans, or with pixels where the
    // screen showed a shadow or a fade instead of the window: no "changing" however the signs
    // went, since either explains that. A pixel that is both is marked covered only.
    ReadingReport changed = columns;
    changed.horizontal = reportOf(alternatingRows(), {50, 100}).horizontal;
    ReadingReport shadowed = changed;
    // The row's last 12 columns, up to its end at 81, are reported as differing. The second case
    // covers 70 to 74 of them, which leaves 75 to 81 to the differs hint.
    for (std::int32_t x = 70; x <= 81; ++x) {
        shadowed.horizontal.differs.push_back(x);
    }
    const struct Case {
        const char* name;
        const ReadingReport& report;
        // The second case's rectangle spans rows 95 to 104 and so meets row 100, but its columns
        // 70 to 74 miss column 50.
        platform::RECT over;
        std::vector<std::u16string> hints;  // the last texts
        // The coordinates along each scan that are covered, and that differ but are not.
        std::pair<std::int32_t, std::int32_t> coveredRows;
        // Both ends belong to a range, so {0, -1} holds nothing: no number is at least 0 and at
        // most -1.
        std::pair<std::int32_t, std::int32_t> coveredColumns;
        std::pair<std::int32_t, std::int32_t> differingColumns;
    } cases[] = {
        {"covered",
         changed,
         {45, 80, 55, 90},
         {u"covered", u"column 50 rows 80-89"},
         {80, 89},
         {0, -1},
         {0, -1}},
        {"covered and differing",
         shadowed,
         {70, 95, 75, 105},
         {u"covered", u"row 100 columns 70-74", u"differs", u"row 100 columns 75-81"},
         {0, -1},
         {70, 74},
         {75, 81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LastReports readings;
        readings.add(columns);
        readings.add(c.report,
                     reading::coveredScans(c.report, std::vector<platform::RECT>{c.over}));
        const ui::CrossLayout layout = ui::layoutCross(readings, 15);
        const std::vector<std::u16string> texts = textsOf(layout);
        const auto tail = static_cast<long>(c.hints.size());
        EXPECT_EQ(std::vector<std::u16string>(texts.end() - tail, texts.end()), c.hints);
        // Both cases end with a word and a single line of ranges, so the last hint's word is
        // second from the end.
        EXPECT_EQ(layout.texts.at(texts.size() - 2).colour, ui::CrossHintInk);

        // A dot in the middle of each marked square, the colour read round it; the others plain.
        const ui::CrossGeometry geometry(15);
        const Painted painted(layout);
        const auto within = [](std::int32_t at, std::pair<std::int32_t, std::int32_t> range) {
            return at >= range.first && at <= range.second;
        };
        for (const ui::Scan scan : {ui::Scan::Vertical, ui::Scan::Horizontal}) {
            const bool down = scan == ui::Scan::Vertical;
            for (const ModuleMain::PixelRead& pixel :
                 (down ? c.report.vertical : c.report.horizontal).pixels) {
                const std::int32_t at = down ? pixel.y : pixel.x;
                SCOPED_TRACE(at);
                // The offset is from the reading point (50, 100): its row serves the column scan,
                // its column the row scan.
                const ui::PixelRect square = geometry.square(scan, at - (down ? 100 : 50));
                // Covered is asked before differing, and differing applies to the row alone, as
                // neither case marks the column so. A square in neither range has the pixel's own
                // colour in its middle.
                const COLORREF dot = within(at, down ? c.coveredRows : c.coveredColumns)
                                         ? ui::CrossCoveredInk
                                     : !down && within(at, c.differingColumns) ? ui::CrossDiffersInk
                                                                               : pixel.colour;
                EXPECT_EQ(painted(square.left + 2, square.top + 2), dot);
                EXPECT_EQ(painted(square.left, square.top), pixel.colour);
            }
        }
        EXPECT_TRUE(showsReading(painted, c.report, 15));
    }
    // Flat, as both scans here are, but not changing, which it would be without the fade.
    EXPECT_EQ(ui::ruleHints(shadowed, &columns, false, false, false, true),
              (std::vector<RuleHint>{RuleHint::Flat, RuleHint::Differs}));
    // The same report without the flags: its own `differs` list does not hold back the changing
    // hint, so a caller has to pass the flag.
    EXPECT_EQ(ui::ruleHints(shadowed, &columns),
              (std::vector<RuleHint>{RuleHint::Flat, RuleHint::Changing}));
}

// However long its ranges, the covered hint lies whole inside the window: wrapped after a range
// onto the next line, or, where no line is left, shortened to the count of its ranges.
TEST(CrossLayout, ShowsTheCoveredHintWhole) {
    const FakeWindow big =
        FakeWindow::painted(2000, 2000, [](auto x, auto) { return x % 2 ? Blue : Red; });
    // Exactly the 64 pixels of each scan round (1300, 1200): columns from 1300 - 32 = 1268 up to
    // but not including 1332, and rows 1168 to 1231.
    const platform::RECT over{1268, 1168, 1332, 1232};
    const struct Case {
        const char* name;
        ReadingReport report;
        // Of the seven lines under the cross, the point, the size and the two scans take four, so
        // the hints share three. One hint alone can wrap; with flat and changing before it,
        // covered has one line and is cut to "2 ranges"; with edge as well, the last line holds
        // two words and no reasons.
        std::vector<std::u16string> hints;
        // In the last case the window ends at row 1999 while the scan would run to 1990 + 31 =
        // 2021, hence the edge hint there.
        platform::RECT covering;
    } cases[] = {
        {"both scans, wrapped",
         reportOf(big, {1300, 1200}),
         {u"covered", u"column 1300 rows 1168-1231,", u"row 1200 columns 1268-1331"},
         over},
        {"one line left: shortened",
         moved(reportOf(FakeWindow::filled(2000, 2000, Grey), {1300, 1200})),
         {u"flat", u"matches any plain area of this size", u"changing",
          u"the window moved or changed during the reading", u"covered", u"2 ranges"},
         over},
        // Flat, changing, edge and covered need four lines where three are left.
        {"more hints than lines: the last ones by their words",
         moved(reportOf(FakeWindow::filled(2000, 2000, Grey), {1300, 1990})),
         {u"flat", u"matches any plain area of this size", u"changing",
          u"the window moved or changed during the reading", u"edge, covered"},
         {1268, 1958, 1332, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LastReports readings;
        readings.add(c.report,
                     reading::coveredScans(c.report, std::vector<platform::RECT>{c.covering}));
        const ui::CrossLayout layout = ui::layoutCross(readings, 15);
        const std::vector<std::u16string> texts = textsOf(layout);
        ASSERT_GE(texts.size(), c.hints.size());
        EXPECT_EQ(std::vector<std::u16string>(texts.end() - static_cast<long>(c.hints.size()),
                                              texts.end()),
                  c.hints);
        const ui::CrossGeometry geometry(15);
        for (const ui::PlacedText& text : layout.texts) {
            SCOPED_TRACE(std::string(text.text.begin(), text.text.end()));
            EXPECT_GE(text.box.left, 0);
            EXPECT_LE(text.box.left + text.box.width, layout.width);
            EXPECT_LE(text.box.top + text.box.height, layout.height);
        }
        // The wrapped line goes under the first, in the reasons' column.
        const ui::PlacedText& lastText = layout.texts.back();
        const ui::PlacedText& before = layout.texts.at(layout.texts.size() - 2);
        if (c.hints.size() == 3) {
            EXPECT_EQ(lastText.box.left, before.box.left);
            EXPECT_EQ(lastText.box.top, before.box.top + before.box.height);
            EXPECT_EQ(lastText.box, geometry.hintReason(5));
        }
    }
}

// Checks where placeClear puts the cross window so that it does not hide what is being read. The
// lowest, rightmost place in the work area is 1600 - 410 = 1190 across and 1170 - 560 = 610 down.
TEST(CrossPlace, KeepsClearOfTheWindowRead) {
    using ui::PixelRect;
    const PixelRect work{0, 0, 1600, 1170};  // a 1600 x 1200 screen under a panel
    const PixelRect frame{0, 0, 410, 560};
    const PixelRect mainWindow{0, 0, 663, 610};
    // A client area from 100 to 500 across and 100 to 400 down, which leaves room beside it. The
    // maximised one fills the work area, so there just its scans can be kept clear.
    const ui::ReadPlace small{{100, 100}, 400, 300, {150, 130}};
    const ui::ReadPlace maximised{{0, 0}, 1600, 1170, {800, 500}};
    const struct Case {
        const char* name;
        PixelRect frame;
        PixelRect owner;
        ui::ReadPlace read;
        // The opening cases each expect a place. The others expect one where the frame lies over
        // what must stay clear, unless the window read is the cross window itself.
        bool opening;
        // Nothing means stay. Places may touch the main window: where it starts at row 560 in the
        // bottom-right corner, the top-right place ends at 0 + 560, and where it ends at row 610,
        // the bottom-left place starts there.
        std::optional<PixelRect> place;
    } cases[] = {
        {"opening: the corner farthest from the window read, clear of the main window", frame,
         mainWindow, small, true, PixelRect{1190, 610, 410, 560}},
        {"opening with the main window in that corner",
         frame,
         {937, 560, 663, 610},
         small,
         true,
         PixelRect{1190, 0, 410, 560}},
        {"clear already: stays", {1000, 0, 410, 560}, mainWindow, small, false, std::nullopt},
        {"dragged over the window read: moves away",
         {300, 200, 410, 560},
         {0, 600, 663, 570},
         small,
         false,
         PixelRect{1190, 610, 410, 560}},
        {"no room beside a maximised window: clear of the scans",
         {600, 300, 410, 560},
         mainWindow,
         maximised,
         false,
         PixelRect{0, 610, 410, 560}},
        {"maximised window, scans clear already: stays",
         {1190, 0, 410, 560},
         mainWindow,
         maximised,
         false,
         std::nullopt},
        {"the cross window itself read: stays",
         {300, 200, 410, 560},
         mainWindow,
         {{302, 224}, 406, 534, {150, 130}},
         false,
         std::nullopt},
        {"maximised window, opening: as far from the scans as there is",
         frame,
         mainWindow,
         {{0, 0}, 1600, 1170, {200, 200}},
         true,
         PixelRect{1190, 610, 410, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::ReadArea read = ui::readAreaOf(c.read);
        // The cross window's own client area inside its frame, under a title bar.
        const PixelRect own{c.frame.left + 2, c.frame.top + 24, 406, 534};
        // For the frame at (300, 200), `own` is (302, 224) and 406 x 534, the very area read in
        // the case of the cross window itself, so no move is expected although the two overlap.
        const std::optional<PixelRect> place =
            ui::placeClear(c.frame, own, work, c.owner, read, c.opening);
        EXPECT_EQ(place, c.place);
        if (place) {
            // Holds for each place given, also where the window read cannot be avoided: the scans
            // are the least that must stay uncovered.
            EXPECT_FALSE(overlaps(*place, read.scans));
            EXPECT_TRUE(place->left >= 0 && place->top >= 0 && place->left + 410 <= 1600 &&
                        place->top + 560 <= 1170);
        }
    }
}

// The form with fakes for its surroundings. The screen and the widgets are declared before the
// form, since members are built in that order and the form's initialiser takes both.
struct Form {
    MemoryScreen screen;
    RecordingWidgets widgets;
    ui::FormTarnwick form{widgets, screen};
    FakeCross cross;

    // A window is in the foreground from the start, so a tick with a mode chosen and a point typed
    // has something to read.
    Form() {
        screen.setForeground(screen.addWindow(alternatingColumns()));
        form.setCrossView(&cross);
    }
    // Goes through the form as a user would: the mode first, then both coordinates. A test can
    // type over either text later without choosing the mode again.
    void preset(const std::u16string& x, const std::u16string& y) {
        form.OnChoosePreset();
        widgets.type(ui::ElementId::TextX, x);
        widgets.type(ui::ElementId::TextY, y);
    }
};

// Follows which ticks count as readings. A tick without a mode or with an unusable point changes
// nothing; one that reads moves last() into previous(); one that finds no foreground window does
// so as well, leaving last() empty.
TEST(FormTarnwick, KeepsTheLastTwoReadingsReports) {
    Form f;
    f.form.OnTimerTick();
    EXPECT_FALSE(f.form.lastReports().taken()) << "no mode, no reading";

    f.preset(u"50", u"100");
    f.form.OnTimerTick();
    const ReadingReport columns = reportOf(alternatingColumns(), {50, 100});
    EXPECT_TRUE(f.form.lastReports().taken());
    EXPECT_EQ(f.form.lastReports().last(), columns);
    EXPECT_EQ(f.form.lastReports().previous(), std::nullopt);

    // A reading that does not happen keeps what there is.
    f.widgets.type(ui::ElementId::TextY, u" ");
    f.form.OnTimerTick();
    // Beyond a signed 32-bit integer, whose largest value is 2147483647.
    f.widgets.type(ui::ElementId::TextY, u"3000000000");
    f.form.OnTimerTick();
    // Fits 32 bits itself, but a scan reaching 31 rows further would need row 2147483671, past the
    // largest value, so no reading is expected.
    f.widgets.type(ui::ElementId::TextY, u"2147483640");
    f.form.OnTimerTick();
    EXPECT_EQ(f.form.lastReports().last(), columns);
    EXPECT_EQ(f.form.lastReports().previous(), std::nullopt);

    f.widgets.type(ui::ElementId::TextY, u"10");
    f.form.OnTimerTick();
    EXPECT_EQ(f.form.lastReports().last(), reportOf(alternatingColumns(), {50, 10}));
    // The three failed ticks left no trace: the reading before this one is the last that
    // succeeded.
    EXPECT_EQ(f.form.lastReports().previous(), columns);

    // In mouse mode, at the cursor; then with no window in the foreground.
    f.form.OnChooseMouse();
    f.screen.setCursor({7, 9});
    f.form.OnTimerTick();
    EXPECT_EQ(f.form.lastReports().last(), reportOf(alternatingColumns(), {7, 9}));
    f.screen.setForeground({});
    f.form.OnTimerTick();
    // taken() tells that a reading was made, not that it found a window, so it has to be checked
    // together with last().
    EXPECT_TRUE(f.form.lastReports().taken());
    EXPECT_EQ(f.form.lastReports().last(), std::nullopt);
    EXPECT_EQ(f.form.lastReports().previous(), reportOf(alternatingColumns(), {7, 9}));
    EXPECT_TRUE(allReleased(f.screen));
}

// One tick with the cross window closed gives the widget changes to expect; the same tick with it
// open must give the same list, so the cross window leaves the main window's work as it was. The
// fake's `calls` show what reached the cross window.
TEST(FormTarnwick, TogglesTheCrossWindowAndRedrawsItAfterEveryReading) {
    Form f;
    f.preset(u"50", u"100");
    // Drops the changes made by choosing and typing, so that the list kept below comes from a
    // single tick.
    f.widgets.clearChanges();
    f.form.OnTimerTick();
    EXPECT_EQ(f.cross.calls, std::vector<std::string>{}) << "closed: nothing to redraw";

    const std::vector<std::string> tickChanges = f.widgets.changes();
    f.widgets.clearChanges();
    f.form.OnToggleCross();
    EXPECT_EQ(f.cross.calls, std::vector<std::string>{"open"});
    EXPECT_EQ(f.widgets.changes(), std::vector<std::string>{}) << "the main window is untouched";

    f.form.OnTimerTick();
    EXPECT_EQ(f.widgets.changes(), tickChanges) << "a tick does what it did without the cross";
    // An empty Y gives no reading, so the two ticks since the opening bring one redraw.
    f.widgets.type(ui::ElementId::TextY, u"");
    f.form.OnTimerTick();
    EXPECT_EQ(f.cross.calls, (std::vector<std::string>{"open", "redraw"}))
        << "one reading, one redraw";

    // Closes it again; the reading that follows, with Y back at 100, must not add a redraw.
    f.form.OnToggleCross();
    f.widgets.type(ui::ElementId::TextY, u"100");
    f.form.OnTimerTick();
    EXPECT_EQ(f.cross.calls, (std::vector<std::string>{"open", "redraw", "close"}));

    // Without a view the toggle has nothing to call, so the count stays at the three calls from
    // before.
    f.form.setCrossView(nullptr);
    f.form.OnToggleCross();  // no cross window: nothing happens
    EXPECT_EQ(f.cross.calls.size(), 3u);
}

// The point (50, 100) lets each obstacle meet one scan: the window above ends before row 100 and
// meets the column alone, while the screen's end at column 70 lies right of column 50 and cuts the
// row alone.
TEST(FormTarnwick, AsksWhatCoversTheScansAndWhatIsOffTheScreenOnlyWhileTheCrossWindowIsOpen) {
    Form f;
    f.screen.addWindowAbove({0, 0, 60, 90});           // over column 50 down to row 89
    f.screen.setMonitors({{-1000, -1000, 70, 4000}});  // the screen ends at column 70
    f.preset(u"50", u"100");
    // Counts in the screen's record of calls, so it shows whether the question was put at all,
    // whatever the answer.
    auto asked = [&] {
        return std::count(f.screen.calls().begin(), f.screen.calls().end(), "GetWindowsAbove");
    };
    f.form.OnTimerTick();
    EXPECT_EQ(asked(), 0) << "closed: it costs the screen nothing";
    EXPECT_FALSE(f.form.lastReports().covered().any());
    EXPECT_FALSE(f.form.lastReports().offScreen().any());

    f.form.OnToggleCross();
    // Taken before the tick, so that the comparison at the end shows exactly what this one reading
    // appended.
    const std::vector<std::u16string> log{f.widgets.text(ui::ElementId::TextSigns2)};
    f.form.OnTimerTick();
    EXPECT_EQ(asked(), 1);
    std::vector<std::int32_t> rows;
    // From the scan's first row, 100 - 32 = 68, to the last one under the window, 89.
    for (std::int32_t y = 68; y < 90; ++y) {
        rows.push_back(y);
    }
    EXPECT_EQ(f.form.lastReports().covered().rows, rows);
    EXPECT_TRUE(f.form.lastReports().covered().columns.empty());
    EXPECT_TRUE(f.form.lastReports().offScreen().rows.empty());
    std::vector<std::int32_t> columns;
    // From the screen's end at 70 to the scan's last column, 50 + 31 = 81.
    for (std::int32_t x = 70; x < 82; ++x) {
        columns.push_back(x);
    }
    EXPECT_EQ(f.form.lastReports().offScreen().columns, columns);
    // Ends the test before the next check looks into an empty place.
    ASSERT_TRUE(f.form.lastReports().place());
    EXPECT_EQ(f.form.lastReports().place()->width, 200);
    // The log goes on as without it.
    EXPECT_EQ(f.widgets.text(ui::ElementId::TextSigns2),
              log.front() +
                  lines(50, 100, 200, 200, reportOf(alternatingColumns(), {50, 100}).signs()) +
                  u"\r\n");
    EXPECT_TRUE(allReleased(f.screen));
}

}  // namespace
}  // namespace tarnwick::testing
