#pragma once

// Edits of a log box to compare with replacing its whole text, for each front end's test.

#include <cstddef>
#include <string>
#include <vector>

#include "ui/form_texts.h"

namespace tarnwick::testing {

struct LogEditCase {
    std::u16string old;
    std::size_t cut;
    std::u16string added;
};

// `reading` is one reading's lines with their CR LF, as the tick appends them.
inline std::vector<LogEditCase> logEditCases(const std::u16string& reading) {
    std::u16string full;
    while (full.size() + reading.size() <= ui::LogLimit) {
        full += reading;
    }
    // More lines than the box shows, so that it scrolls.
    std::u16string tall;
    for (int i = 0; i < 300; ++i) {
        tall += u"x\r\n";
    }
    return {
        {u"", 0, reading},
        {full, 100, reading},  // from the middle of a line
        {tall, 100, reading},
        {full, reading.size() - 2, reading},        // just before a line break
        {full, reading.size() - 1, reading},        // between its CR and its LF
        {u"0123456789\r\nabc", 12, u"x"},           // just after it
        {u"ab\r", 0, u"\ncd\r\n"},                  // CR and LF meet: one break
        {u"ab\r\n", 4, u"\u2029x\uFDD0y\r\r\n\n"},  // all of it, and every kind of break
        {u"\nIfVisual:1,2,\r\n", 1, u"z"},          // a lone LF at the start
        {u"a\u00A0b\u2028c", 2, u""},
        {u"\U0001F600a\r\n\U0001F600b", 3, u"\U0001F600\r\n"},  // pairs whole on both sides
        {u"\r", 0, u"\nx"},            // a CR alone on the first line meets the LF
        {u"ab\r\n", 4, u""},           // nothing left
        {u"IfVisual:1,2,", 0, u"\n"},  // ending in a lone LF, which undo must bring back
    };
}

}  // namespace tarnwick::testing
