/*
 * Checks the way of a rule line from text to values and back, and from there to a comparison with
 * a window's line. Parsing is tested from the single number up to the whole line, with the wording
 * of each problem, and against the text of a reading taken over an in-memory screen. The place of
 * a sign, found from the point, the client size and the index, is held against real readings too.
 * The comparison then uses such places to say which pixels the first differing sign stands for.
 */
#include "reading/rule_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "cli/wording.h"
#include "reading/module_main.h"
#include "reading/scan_geometry.h"
#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/readings.h"

namespace tarnwick::testing {
namespace {

using platform::POINT;
using reading::Scan;
using reading::SignPlace;
using rules::Difference;
using rules::Kind;
using rules::RuleLine;

// Parentheses matter here: with braces this would be a string of two characters, the one with code
// 32 and '0'. A reading whose scans are not clipped has 32 signs, 16 down and then 16 along.
const std::string Zeros32(32, '0');

TEST(WholeNumber, ReadsOnlyPlainDecimalsInThe32BitRange) {
    struct Case {
        const char* text;
        std::int32_t value;
        const char* problem;
    };
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // before the minus is applied. Digits that run past the range get another problem than text
    // that is no number, however many digits there are.
    const Case cases[] = {
        {"0", 0, ""},
        {"50", 50, ""},
        {"-40", -40, ""},
        {"007", 7, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483647 - 1, ""},
        {"2147483648", 0, "is out of the 32-bit range"},
        {"-2147483649", 0, "is out of the 32-bit range"},
        {"99999999999999999999999", 0, "is out of the 32-bit range"},
        {"", 0, "is not a whole number"},
        {"-", 0, "is not a whole number"},
        {"+5", 0, "is not a whole number"},
        {" 5", 0, "is not a whole number"},
        {"5 ", 0, "is not a whole number"},
        {"5.0", 0, "is not a whole number"},
        {"0x10", 0, "is not a whole number"},
        {"--5", 0, "is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const rules::WholeNumber number = rules::parseWholeNumber(c.text);
        EXPECT_EQ(cli::wording(number.problem), c.problem);
        // The value is checked for refused texts as well: it must then be 0, not a partly read
        // number such as the 5 of "5.0".
        EXPECT_EQ(number.value, c.value);
    }
}

TEST(ParseRuleLine, ReadsBothKindsAsTarnwickWritesThem) {
    struct Case {
        std::string line;
        RuleLine rule;
    };
    // An IfVisual line carries no size, so its rule has width and height 0. Empty signs are valid
    // as long as the last comma is there: at 150,150 in a client area of 100 by 100 both scans lie
    // wholly outside and yield none.
    const Case cases[] = {
        {"IfVisual:50,100," + Zeros32, {Kind::Visual, {50, 100}, 0, 0, Zeros32}},
        {"IfVisualForcingSizing:50,100,640,480," + Zeros32,
         {Kind::VisualForcingSizing, {50, 100}, 640, 480, Zeros32}},
        {"IfVisual:-40,10,00000000000", {Kind::Visual, {-40, 10}, 0, 0, "00000000000"}},
        {"IfVisual:5,5,/000000000/000000000", {Kind::Visual, {5, 5}, 0, 0, "/000000000/000000000"}},
        {"IfVisualForcingSizing:150,150,100,100,",
         {Kind::VisualForcingSizing, {150, 150}, 100, 100, ""}},
        {"IfVisualForcingSizing:0,0,0,0,", {Kind::VisualForcingSizing, {0, 0}, 0, 0, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const rules::ParsedRule parsed = rules::parseRuleLine(c.line);
        EXPECT_TRUE(parsed.problem.empty());
        EXPECT_EQ(parsed.rule, std::optional<RuleLine>(c.rule));
        // Formatting must give the very line that was parsed, so these cases hold only lines in
        // the form that format itself writes; "007" as a coordinate would not come back.
        EXPECT_EQ(rules::format(c.rule), fromAscii(c.line));
    }
}

// What TakeReading writes reads back as the reading it came from.
TEST(ParseRuleLine, ReadsBackTheLinesOfAReading) {
    MemoryScreen screen;
    // The pattern changes colour every 3 columns and every 2 rows, so both scans cross many
    // changes and the signs are not all zeros.
    FakeWindow window = FakeWindow::painted(
        120, 90, [](std::int32_t x, std::int32_t y) { return (x / 3 + y / 2) % 2 ? 1u : 2u; });
    screen.setForeground(screen.addWindow(window));
    const Reading reading = read(screen, Preset, {17, 80});
    // Copying UTF-16 units into chars one by one is enough because rule lines are plain ASCII.
    const std::string text(reading.text.begin(), reading.text.end());
    const std::size_t lineBreak = text.find("\r\n");
    // Taken after the last comma of the whole text, so these are the signs of the second line. The
    // first line is compared with them too, which requires both lines to carry the same signs.
    const std::string signs = text.substr(text.rfind(',') + 1);
    // Without this, a reading that gave no signs would still pass, as a line with empty signs can
    // parse.
    ASSERT_FALSE(signs.empty());
    EXPECT_EQ(rules::parseRuleLine(text.substr(0, lineBreak)).rule,
              std::optional<RuleLine>({Kind::Visual, {17, 80}, 0, 0, signs}));
    // The 2 steps over "\r\n". The size expected here is the window's own 120 by 90, which the
    // IfVisual line leaves out.
    EXPECT_EQ(rules::parseRuleLine(text.substr(lineBreak + 2)).rule,
              std::optional<RuleLine>({Kind::VisualForcingSizing, {17, 80}, 120, 90, signs}));
}

TEST(ParseRuleLine, NamesWhatIsWrong) {
    struct Case {
        std::string line;
        const char* problem;
    };
    // The prefix is matched exactly, so neither another case nor a leading space is forgiven.
    // Problems in a part name that part and quote it, even when it is empty, as in "50,,0". A
    // height of -4 is a valid whole number and is refused only as a size. Unprintable characters
    // are told as hex codes, so a stray "\r" can be seen.
    const Case cases[] = {
        {"", "\"\" does not begin with IfVisual: or IfVisualForcingSizing:"},
        {"ifvisual:1,2,0",
         "\"ifvisual:1,2,0\" does not begin with IfVisual: or "
         "IfVisualForcingSizing:"},
        {" IfVisual:1,2,0",
         "\" IfVisual:1,2,0\" does not begin with IfVisual: or "
         "IfVisualForcingSizing:"},
        {"IfVisual:50,100",
         "IfVisual: is followed by X,Y,SIGNS, 3 parts separated by commas, not 2"},
        {"IfVisual:50,100,640,480,0",
         "IfVisual: is followed by X,Y,SIGNS, 3 parts separated by commas, not 5"},
        {"IfVisualForcingSizing:50,100,0",
         "IfVisualForcingSizing: is followed by X,Y,WIDTH,HEIGHT,SIGNS, 5 parts separated by "
         "commas, not 3"},
        {"IfVisual:5a,100,0", "X \"5a\" is not a whole number"},
        {"IfVisual:50,,0", "Y \"\" is not a whole number"},
        {"IfVisual:50,+100,0", "Y \"+100\" is not a whole number"},
        {"IfVisual:3000000000,1,0", "X \"3000000000\" is out of the 32-bit range"},
        {"IfVisualForcingSizing:1,2,x,4,0", "WIDTH \"x\" is not a whole number"},
        {"IfVisualForcingSizing:1,2,3,-4,0", "HEIGHT \"-4\" is negative; a client size never is"},
        {"IfVisual:1,2,0005", "SIGNS \"0005\" hold \"5\", which is not a sign (/ or 0 to 4)"},
        {"IfVisual:1,2,00 ", "SIGNS \"00 \" hold \" \", which is not a sign (/ or 0 to 4)"},
        // A line copied with its Windows line end.
        {"IfVisual:1,2,00\r",
         "SIGNS \"00\\x0d\" hold \"\\x0d\", which is not a sign (/ or 0 to 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const rules::ParsedRule parsed = rules::parseRuleLine(c.line);
        // A line with a problem must give no rule at all, not one filled in up to the bad part.
        EXPECT_EQ(parsed.rule, std::nullopt);
        EXPECT_EQ(cli::wording(parsed.problem), c.problem);
    }
}

// The pixels of each sign, by the reading's own rules: the same as a reading's report gives, and
// checked against readings over the in-memory screen where one pixel of the group differs from
// the rest of the window.
TEST(PlaceOfSign, NamesTheGroupAndItsPixels) {
    // The index counts from 0 through both scans, down first, while the group in a SignPlace
    // counts from 1 within its own scan. The place also holds the fixed column or row of the scan,
    // then its first and last pixel, both included.
    struct Case {
        const char* name;
        POINT point;
        std::int32_t width;
        std::int32_t height;
        std::size_t index;
        std::optional<SignPlace> place;
    };
    // Groups end at coordinates divisible by 4. The rows 68 to 131 thus give 68 alone, then 69-72
    // and so on to 125-128, and rows 129 to 131 belong to no sign. Clipping shortens the scan
    // first: at 5,5 the rows 0 to 36 give 10 signs, so index 10 is already the first one along.
    // The last point is 31 below the 32-bit maximum, so a scan reaching 31 pixels further just
    // fits.
    const Case cases[] = {
        {"first group down: the scan's first row alone",
         {50, 100},
         200,
         200,
         0,
         SignPlace{Scan::Vertical, 50, 1, 68, 68}},
        {"second group down", {50, 100}, 200, 200, 1, SignPlace{Scan::Vertical, 50, 2, 69, 72}},
        {"last group down", {50, 100}, 200, 200, 15, SignPlace{Scan::Vertical, 50, 16, 125, 128}},
        {"first group along: from the scan's first column",
         {50, 100},
         200,
         200,
         16,
         SignPlace{Scan::Horizontal, 100, 1, 18, 20}},
        {"last group along", {50, 100}, 200, 200, 31, SignPlace{Scan::Horizontal, 100, 16, 77, 80}},
        {"no 33rd sign", {50, 100}, 200, 200, 32, std::nullopt},
        {"clipped at the top", {5, 5}, 200, 200, 0, SignPlace{Scan::Vertical, 5, 1, 0, 0}},
        {"clipped at the top, last", {5, 5}, 200, 200, 9, SignPlace{Scan::Vertical, 5, 10, 33, 36}},
        {"clipped at the left", {5, 5}, 200, 200, 10, SignPlace{Scan::Horizontal, 5, 1, 0, 0}},
        {"clipped at the far edges",
         {90, 90},
         100,
         100,
         9,
         SignPlace{Scan::Vertical, 90, 10, 93, 96}},
        {"along after a clipped column",
         {90, 90},
         100,
         100,
         10,
         SignPlace{Scan::Horizontal, 90, 1, 58, 60}},
        {"left of the client area: down only",
         {-40, 10},
         200,
         200,
         10,
         SignPlace{Scan::Vertical, -40, 11, 37, 40}},
        {"left of the client area: nothing along", {-40, 10}, 200, 200, 11, std::nullopt},
        {"beyond the client area", {150, 150}, 100, 100, 0, std::nullopt},
        {"empty client area", {0, 0}, 0, 0, 0, std::nullopt},
        {"at the end of the 32-bit range", {2147483616, 2147483616}, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reading::placeOfSign(c.point, c.width, c.height, c.index), c.place);
        // The cases with an empty client area are checked by the calculation alone, with no window
        // built for them.
        if (c.width > 0) {
            const ModuleMain::ReadingReport report =
                reportOf(FakeWindow::filled(c.width, c.height, 7), c.point);
            EXPECT_EQ(report.placeOfSign(c.index), c.place);
        }
    }

    // A change of colour at a pixel of a place lifts exactly the sign of that place. (The scan's
    // first pixel is never counted as a change.)
    const POINT point{50, 100};
    // At this point in a 200 by 200 window neither scan is clipped, so all 32 indexes have a place
    // and the optional can be dereferenced.
    for (std::size_t index = 0; index < 32; ++index) {
        const SignPlace place = *reading::placeOfSign(point, 200, 200, index);
        const bool down = place.scan == Scan::Vertical;
        // Trying both ends pins down the borders of a group: were it off by one pixel, the change
        // would be counted in a neighbouring sign.
        for (const std::int32_t at : {place.first, place.last}) {
            // Group 1 down is row 68 alone, so index 0 gets no reading at all, and index 16 is
            // tried only at column 20.
            if (place.group == 1 && at == place.first) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "sign " << index << ", pixel " << at);
            MemoryScreen screen;
            screen.setForeground(
                screen.addWindow(FakeWindow::painted(200, 200, [&](std::int32_t x, std::int32_t y) {
                    // The window is split into two plain areas across the scan under test, with
                    // the new colour starting exactly at the pixel. The other scan runs parallel
                    // to the split and meets a single colour, so its signs must stay 0.
                    return (down ? y : x) >= at ? 7u : 9u;
                })));
            const Reading reading = read(screen, Preset, point);
            const std::u16string signs = reading.text.substr(reading.text.rfind(u',') + 1);
            ASSERT_EQ(signs.size(), 32u);
            for (std::size_t i = 0; i < signs.size(); ++i) {
                EXPECT_EQ(signs[i], i == index ? u'1' : u'0') << "sign " << i;
            }
        }
    }
}

TEST(Compare, FindsTheFirstDifference) {
    // The signs are 16 zeros down, then a 2 and 15 fours along. This makes the first sign along,
    // index 16, differ from both of its neighbours.
    const RuleLine window{Kind::VisualForcingSizing,
                          {50, 100},
                          200,
                          150,
                          std::string(16, '0') + "2" + std::string(15, '4')};
    // Size 0 by 0 differs from the window's 200 by 150, so a match in these cases shows that the
    // size of an IfVisual rule is not compared.
    auto visual = [](std::string signs) {
        return RuleLine{Kind::Visual, {50, 100}, 0, 0, std::move(signs)};
    };
    auto sized = [](std::int32_t width, std::int32_t height, std::string signs) {
        return RuleLine{Kind::VisualForcingSizing, {50, 100}, width, height, std::move(signs)};
    };
    // Builds the expected result for two signs that differ. The members it does not set keep their
    // defaults, and the comparison must leave them so as well.
    auto sign = [](std::size_t index, char ruleSign, char windowSign,
                   std::optional<SignPlace> place) {
        Difference difference;
        difference.kind = Difference::Kind::Sign;
        difference.index = index;
        difference.ruleSign = ruleSign;
        difference.windowSign = windowSign;
        difference.place = place;
        return difference;
    };
    // For results that name no sign. With SignCount the index is the length of the shorter line,
    // the first position where only one of the two has a sign.
    auto kind = [](Difference::Kind differenceKind, std::size_t index = 0) {
        Difference difference;
        difference.kind = differenceKind;
        difference.index = index;
        return difference;
    };
    struct Case {
        const char* name;
        RuleLine rule;
        Difference difference;
    };
    // The order of the checks shows in these cases: a size that differs wins over signs that
    // differ, and of several differing signs the first counts. With 18 zeros and 14 threes,
    // indexes 16 and 17 both differ and 16 is told.
    const Case cases[] = {
        {"IfVisual: the same signs", visual(window.signs), Difference{}},
        {"IfVisualForcingSizing: the same size and signs", sized(200, 150, window.signs),
         Difference{}},
        {"IfVisual: any size", visual(window.signs), Difference{}},
        {"another width", sized(201, 150, window.signs), kind(Difference::Kind::Size)},
        {"another height, other signs too: the size counts", sized(200, 149, std::string(32, '1')),
         kind(Difference::Kind::Size)},
        {"first sign down", visual("1" + window.signs.substr(1)),
         sign(0, '1', '0', SignPlace{Scan::Vertical, 50, 1, 68, 68})},
        {"first sign along", visual(std::string(17, '0') + std::string(15, '4')),
         sign(16, '0', '2', SignPlace{Scan::Horizontal, 100, 1, 18, 20})},
        {"only the first of two differences", visual(std::string(18, '0') + std::string(14, '3')),
         sign(16, '0', '2', SignPlace{Scan::Horizontal, 100, 1, 18, 20})},
        {"last sign", sized(200, 150, window.signs.substr(0, 31) + "/"),
         sign(31, '/', '4', SignPlace{Scan::Horizontal, 100, 16, 77, 80})},
        {"the rule goes on", visual(window.signs + "0"), kind(Difference::Kind::SignCount, 32)},
        {"the rule stops short", visual(window.signs.substr(0, 20)),
         kind(Difference::Kind::SignCount, 20)},
        {"no signs", visual(""), kind(Difference::Kind::SignCount, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules::compare(c.rule, window), c.difference);
    }

    // A window line with signs its size cannot give names no pixels.
    const RuleLine odd{Kind::VisualForcingSizing, {50, 100}, 10, 10, "00000000000000000000"};
    EXPECT_EQ(rules::compare(visual("0000000000000000000001"), odd),
              kind(Difference::Kind::SignCount, 20));
    // Differing signs are still told with their index and both characters; only the place stays
    // empty.
    EXPECT_EQ(rules::compare(visual("00000000000000000001"), odd),
              sign(19, '1', '0', std::nullopt));
}

}  // namespace
}  // namespace tarnwick::testing
