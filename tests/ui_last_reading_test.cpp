/*
 * Tests how the newest finished reading is picked out of a free-text log, where a reading is an
 * IfVisual line directly followed by its IfVisualForcingSizing line, each ended by CR LF. A table
 * of hand-built logs covers cut, edited and annotated text. A second test grows a log through
 * appendToLog past its limit and asks for the latest reading back after each append. The expected
 * pair keeps its inner break but not the final one.
 */
#include "ui/last_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reading/text.h"
#include "support/readings.h"
#include "support/screen_assertions.h"
#include "ui/form_texts.h"

namespace tarnwick::testing {
namespace {

using ui::newestCompletePair;

const std::u16string First = lines(50, 100, 200, 150, u"0000000000000000244");
// A negative x and a slash among the signs are both valid in a reading, unlike the negative size
// and the sign 5 that the table expects to be refused.
const std::u16string Second = lines(-3, 7, 640, 480, u"/0012");
const std::u16string Empty = lines(900, 900, 20, 10, u"");  // a point outside: no signs
constexpr std::u16string_view CrLf = u"\r\n";

std::u16string logged(std::initializer_list<std::u16string> readings) {
    std::u16string log;
    for (const std::u16string& reading : readings) {
        // lines() leaves off the final break, so it is added here; without it the sizing line
        // counts as unfinished and the pair is passed over.
        log += reading + u"\r\n";
    }
    return log;
}

TEST(NewestCompletePair, FindsTheLastWholeAdjacentPair) {
    const std::u16string visualOnly = First.substr(0, First.find(CrLf));
    // The + 2 skips CR and LF, so this half starts at its own name and visualOnly, CR LF and
    // sizingOnly joined give First again.
    const std::u16string sizingOnly = First.substr(First.find(CrLf) + 2);
    struct Case {
        const char* name;
        std::u16string log;
        std::optional<std::u16string> pair;
    };
    // Where a whole pair stands before a damaged one, the older pair must come back; First and
    // Second differ so that the result shows which was picked.
    const Case cases[] = {
        {"empty", u"", std::nullopt},
        {"one reading", logged({First}), First},
        {"the newest of several", logged({First, Second, First, Second}), Second},
        {"no signs", logged({First, Empty}), Empty},
        {"a reading that found no window after it", logged({First}) + u"\r\n\r\n", First},
        {"operator notes after it", logged({First}) + u"my notes\r\nmore\r\n", First},
        {"operator notes before it", u"notes\r\n" + logged({Second}), Second},

        // The 1024 cut may start the log anywhere in a line.
        {"cut in the first line of a pair", First.substr(5) + u"\r\n", std::nullopt},
        {"cut in the second line of a pair", sizingOnly.substr(3) + u"\r\n", std::nullopt},
        {"cut before a whole pair", First.substr(30) + u"\r\n" + logged({Second}), Second},
        {"cut between the two halves of a break", u"\n" + logged({First}), First},

        // Only one line of a pair.
        {"only the IfVisual line", visualOnly + u"\r\n", std::nullopt},
        {"only the sizing line", sizingOnly + u"\r\n", std::nullopt},
        {"the newest lost its sizing line", logged({First}) + visualOnly + u"\r\n", First},
        {"the newest lost its IfVisual line", logged({Second}) + sizingOnly + u"\r\n", Second},
        {"the lines the wrong way round", sizingOnly + u"\r\n" + visualOnly + u"\r\n",
         std::nullopt},
        {"an empty line between them", visualOnly + u"\r\n\r\n" + sizingOnly + u"\r\n",
         std::nullopt},
        {"a note between them", visualOnly + u"\r\nnote\r\n" + sizingOnly + u"\r\n", std::nullopt},

        // Edited by hand.
        {"the final break deleted", logged({Second}) + First, Second},
        {"a word typed after the sizing line", logged({Second}) + First + u" ok\r\n", Second},
        {"a sign changed by hand", logged({First, lines(1, 2, 3, 4, u"0440")}),
         lines(1, 2, 3, 4, u"0440")},
        {"a sign that no reading writes", logged({Second, lines(1, 2, 3, 4, u"0450")}), Second},
        {"a number deleted",
         logged({Second}) + u"IfVisual:,100,00\r\nIfVisualForcingSizing:,100,1,2,00\r\n", Second},
        {"a negative size", logged({Second, lines(1, 2, -3, 4, u"00")}), Second},
        {"a blank inside a line", logged({Second, lines(1, 2, 3, 4, u"0 0")}), Second},
        {"line feeds only", u"IfVisual:1,2,00\nIfVisualForcingSizing:1,2,3,4,00\n", std::nullopt},
        {"a carriage return before the break", logged({Second}) + First + u"\r\r\n", Second},
        {"lower case", logged({Second}) + u"ifvisual:1,2,0\r\nifvisualforcingsizing:1,2,3,4,0\r\n",
         Second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(newestCompletePair(c.log), c.pair);
    }
}

TEST(NewestCompletePair, InALogAtItsLimit) {
    // Readings appended as the tick appends them until the log has been cut many times over, at
    // every offset a cut can fall on.
    std::u16string log;
    for (int i = 0; i < 200; ++i) {
        // i % 33 gives 0 to 32 signs, so the lengths shift and the cut moves along the lines. The
        // coordinates change with i, so an older reading can't pass for the newest.
        const std::u16string reading = lines(i, i * 3, 200, 150, repeat(u'4', i % 33));
        log = ui::appendToLog(log, reading);
        ASSERT_EQ(newestCompletePair(log), reading) << i;
    }
    // Proves that the cut took place: 200 readings of over 50 units come to more than 10,000. The
    // size is exact because the text holds no surrogate pair, whose split would cost one unit
    // more.
    ASSERT_EQ(log.size(), ui::LogLimit);
}

}  // namespace
}  // namespace tarnwick::testing
