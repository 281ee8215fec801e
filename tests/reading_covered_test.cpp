// Which pixels of a reading's scans lay under other windows, and how that is said.

#include "reading/covered_scans.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/readings.h"

namespace tarnwick::testing {
namespace {

using platform::RECT;
using reading::CoveredScans;

// Both ends are included, unlike the right and bottom of a RECT: the window {45, 80, 55, 90} over
// the column is answered by from(80, 89), ten rows.
std::vector<std::int32_t> from(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> at;
    for (std::int32_t i = first; i <= last; ++i) {
        at.push_back(i);
    }
    return at;
}

TEST(CoveredScans, OfTheScansOnly) {
    // Down column 50 over rows 68 ... 131, along row 100 over columns 18 ... 81.
    const ModuleMain::ReadingReport inside = reportOf(alternatingColumns(), {50, 100});
    // In each case rows are the covered pixels of the scan down the column and columns those of
    // the scan along the row. The right and bottom edges lie outside a RECT, so {0, 0, 50, 99}
    // ends just short of both column 50 and row 100, and {81, 100, 82, 101} holds one pixel, the
    // last of the row's scan.
    const struct Case {
        const char* name;
        ModuleMain::ReadingReport report;
        std::vector<RECT> above;
        std::vector<std::int32_t> rows;
        std::vector<std::int32_t> columns;
        const char* said;
    } cases[] = {
        {"nothing above", inside, {}, {}, {}, ""},
        {"beside the scans", inside, {{100, 0, 150, 60}, {0, 0, 50, 99}}, {}, {}, ""},
        {"over part of the column",
         inside,
         {{45, 80, 55, 90}},
         from(80, 89),
         {},
         "column 50 rows 80-89"},
        {"over the crossing",
         inside,
         {{40, 95, 60, 105}},
         from(95, 104),
         from(40, 59),
         "column 50 rows 95-104, row 100 columns 40-59"},
        {"one pixel of the row", inside, {{81, 100, 82, 101}}, {}, {81}, "row 100 column 81"},
        {"two windows: the first and the last covered row",
         inside,
         {{45, 70, 55, 72}, {45, 120, 55, 125}},
         {70, 71, 120, 121, 122, 123, 124},
         {},
         "column 50 rows 70-124"},
        {"over the part of a scan outside the client area, which reads the same anyway",
         reportOf(alternatingColumns(), {-10, 100}),
         {{-20, 0, 0, 200}},
         {},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoveredScans covered = reading::coveredScans(c.report, c.above);
        EXPECT_EQ(covered.rows, c.rows);
        EXPECT_EQ(covered.columns, c.columns);
        EXPECT_EQ(covered.any(), !c.rows.empty() || !c.columns.empty());
        // The text gives only the first and last covered pixel of a scan: rows 70, 71 and 120 to
        // 124 are told as 70-124, though 72 to 119 are free. A single pixel is told without a
        // range.
        EXPECT_EQ(reading::describeCovered(covered), c.said);
        // Told from where the scans lie alone, it is the same.
        EXPECT_EQ(reading::coveredScansAt({c.report.x, c.report.y}, c.report.width, c.report.height,
                                          c.above),
                  covered);
    }
}

}  // namespace
}  // namespace tarnwick::testing
