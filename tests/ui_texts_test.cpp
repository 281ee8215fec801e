/*
 * Tables of inputs and exact results for the form's text functions: writing a float, reading a
 * number, rounding it to 32 bits, appending to the log and telling blank text. Reading and
 * rounding both answer nullopt for a value out of range, while text without a number reads as 0.
 * The rows sit mostly at the edges, where a small change in the code would alter the result.
 */
#include "ui/form_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "support/screen_assertions.h"

namespace tarnwick::testing {
namespace {

using ui::appendToLog;
using ui::readNumber;
using ui::roundToInt32;
using ui::singleToText;

// Cuts each unit down to one char, which is exact for ASCII only. That suffices for singleToText;
// in the readNumber messages U+0661 would show up as the letter a, its low byte 0x61.
std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(FormTexts, SingleToText) {
    struct Row {
        float value;
        const char* text;
    };
    // Seven significant digits, trailing zeros dropped: 1440 / 110 = 13.090909... gives 13.09091.
    // The exponent form starts below 0.0001 and above seven whole digits, so 1234567 stays plain
    // but 15000000 becomes 1.5E+07. Negative zero loses its sign.
    const Row rows[] = {
        {15, "15"},
        {7.5f, "7.5"},
        {1440.0f / 110, "13.09091"},
        {1440.0f / 96, "15"},
        {1440.0f / 120, "12"},
        {1440.0f / 144, "10"},
        {1440.0f / 72, "20"},
        {1440.0f / 192, "7.5"},
        {1440.0f / 7, "205.7143"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {-2.25f, "-2.25"},
        {1440, "1440"},
        {1234567, "1234567"},
        {15000000, "1.5E+07"},
        {3.4e38f, "3.4E+38"},
        {0, "0"},
        {-0.0f, "0"},
        {1.0f / 3, "0.3333333"},
        {100, "100"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(narrow(singleToText(row.value)), row.text) << row.value;
    }
}

TEST(FormTexts, LinesOfTheWindow) {
    // The twips lines begin with a space and the size line does not.
    EXPECT_EQ(ui::twipsLineX(15), u" Twips Per Pixel X: 15");
    EXPECT_EQ(ui::twipsLineY(7.5f), u" Twips Per Pixel Y: 7.5");
    EXPECT_EQ(ui::clientSizeLine(640, 480), u"WndWidth=640, WndHeight=480");
    EXPECT_EQ(ui::clientSizeLine(0, -3), u"WndWidth=0, WndHeight=-3");
}

TEST(FormTexts, ReadNumber) {
    struct Row {
        std::u16string text;
        std::optional<double> value;
    };
    const double Huge = std::numeric_limits<double>::max();
    // Blanks, tabs and line feeds are skipped even between digits, but a carriage return or comma
    // ends the number. Range is judged on the whole value, not the exponent: 0.01e310 is 1e308 and
    // fits, 100e307 is 1e309 and doesn't. Hex up to four digits is taken as signed 16 bits, so
    // &HFFFF is -1, while a closing & makes it 65535.
    const Row rows[] = {
        {u"", 0},
        {u"12abc", 12},
        {u"abc", 0},
        {u" 7.6", 7.6},
        {u".5", 0.5},
        {u"-.5", -0.5},
        {u"+3", 3},
        {u"1,5", 1},
        {u"1 2", 12},
        {u"\t1\n2 . 5", 12.5},
        {u"- 4", -4},
        {u"1\r2", 1},
        {u"1.2.3", 1.2},
        {u".", 0},
        {u"-", 0},
        {u"e5", 0},
        {u"1e2", 100},
        {u"1E+2", 100},
        {u"25e-1", 2.5},
        {u"1D3", 1000},
        {u"1d-1", 0.1},
        {u"1e", 1},
        {u"1e+", 1},
        {u"1ex", 1},
        {u"1e400", std::nullopt},
        {u"-1e400", std::nullopt},
        {u"1e-400", 0},
        {u"0e999999999999999999999", 0},
        {u"1e99999999999999999999", std::nullopt},
        {u"100e307", std::nullopt},
        {u"0.01e310", 1e308},
        {u"1000000000000000000000e-330", 1e-309},
        {u"1.7976931348623157e308", Huge},
        {u"&H10", 16},
        {u"&h1f", 31},
        {u"&HFFFF", -1},
        {u"&H8000", -32768},
        {u"&HFFFF&", 65535},
        {u"&H10000", 65536},
        {u"&HFFFFFFFF", -1},
        {u"&H80000000", -2147483648.0},
        {u"&H100000000", std::nullopt},
        {u"&HG", 0},
        {u"&H", 0},
        {u"&O17", 15},
        {u"&o19", 1},
        {u"&", 0},
        {u"&X1", 0},
        {u"\u0661", 0},  // digits of other scripts are not digits here
        {u"٣", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(readNumber(row.text), row.value) << narrow(row.text);
    }
}

TEST(FormTexts, RoundToInt32TiesToEven) {
    struct Row {
        double value;
        std::optional<std::int32_t> rounded;
    };
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Infinity = std::numeric_limits<double>::infinity();
    // Ties go to the even neighbour, which decides the limits too: 2147483647.5 would become
    // 2147483648 and is refused, while -2147483648.5 becomes -2147483648 and fits.
    // 0.49999999999999994 catches rounding done by adding 0.5, since that sum is already 1.0 as a
    // double.
    const Row rows[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {7.6, 8},
        {7.4, 7},
        {-7.6, -8},
        {0.49999999999999994, 0},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.5, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.6, std::nullopt},
        {1e300, std::nullopt},
        {Infinity, std::nullopt},
        {-Infinity, std::nullopt},
        {Nan, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(roundToInt32(row.value), row.rounded) << row.value;
    }
}

TEST(FormTexts, AppendToLogKeepsTheLast1024Units) {
    struct Row {
        const char* name;
        std::u16string log;
        std::u16string lines;
        std::u16string result;
    };
    const std::u16string x1000 = repeat(u'x', 1000);
    const std::u16string r100 = repeat(u'r', 100);
    const std::u16string pair = u"\U0001F600";  // one character, two units
    // The break counts towards the 1024 units: 1000 + 100 + 2 is 1102, so 78 x go and 922 stay. If
    // the cut splits a surrogate pair, its second half goes too, leaving 1023. A low surrogate
    // that had no high one before it is kept.
    const Row rows[] = {
        {"empty", u"", u"", u"\r\n"},
        {"short", u"old", u"new", u"oldnew\r\n"},
        {"1000 + 100 + CR LF", x1000, r100, repeat(u'x', 922) + r100 + u"\r\n"},
        {"exactly full", repeat(u'x', 1022), u"", repeat(u'x', 1022) + u"\r\n"},
        {"one over", repeat(u'x', 1023), u"", repeat(u'x', 1022) + u"\r\n"},
        {"lines longer than the limit", u"old", repeat(u'r', 2000), repeat(u'r', 1022) + u"\r\n"},
        {"cut between CR and LF", u"", u"a\r" + repeat(u'r', 1021),
         u"\r" + repeat(u'r', 1021) + u"\r\n"},
        {"a whole pair at the start stays", pair + repeat(u'x', 1020), u"",
         pair + repeat(u'x', 1020) + u"\r\n"},
        {"half a pair at the start goes", u"a" + pair + repeat(u'x', 1021), u"",
         repeat(u'x', 1021) + u"\r\n"},
        {"half a pair inside the lines goes", u"", pair + repeat(u'r', 1021),
         repeat(u'r', 1021) + u"\r\n"},
        {"a lone low surrogate at the start stays", u"a\xDC00" + repeat(u'x', 1021), u"",
         u"\xDC00" + repeat(u'x', 1021) + u"\r\n"},
    };
    for (const Row& row : rows) {
        const std::u16string result = appendToLog(row.log, row.lines);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_LE(result.size(), ui::LogLimit) << row.name;
    }
}

TEST(FormTexts, IsBlank) {
    EXPECT_TRUE(ui::isBlank(u""));
    EXPECT_TRUE(ui::isBlank(u"   "));
    // Only spaces count as blank; a tab does not, although readNumber skips it.
    EXPECT_FALSE(ui::isBlank(u" \t "));
    EXPECT_FALSE(ui::isBlank(u" 0 "));
}

}  // namespace
}  // namespace tarnwick::testing
