#pragma once

// Which pixels of a reading's two scans lay under another window. A reading copies what the screen
// shows, so such a pixel gave the other window's colour and the rule holds for that sight only.
// The reading itself never changes for it: this is told alongside.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/reading_report.h"
#include "reading/scan_geometry.h"

namespace tarnwick::reading {

struct CoveredScans {
    std::int32_t x = 0;                 // the column of the vertical scan
    std::int32_t y = 0;                 // the row of the horizontal scan
    std::vector<std::int32_t> rows;     // covered pixels of the vertical scan, in reading order
    std::vector<std::int32_t> columns;  // covered pixels of the horizontal scan

    bool any() const { return !rows.empty() || !columns.empty(); }
    friend bool operator==(const CoveredScans&, const CoveredScans&) = default;
};

// The pixels of `report`'s scans inside any of the rectangles `above` (client coordinates, right
// and bottom edges outside). A pixel outside the client area reads the same whatever lies over it
// and never counts.
CoveredScans coveredScans(const ModuleMain::ReadingReport& report,
                          std::span<const platform::RECT> above);

// The same for a reading at `point` of a client area `width` x `height`, from where its scans lie
// alone: for many points, no report need be kept to tell it later.
CoveredScans coveredScansAt(platform::POINT point, std::int32_t width, std::int32_t height,
                            std::span<const platform::RECT> above);

// The pixels of `report`'s scans where the screen showed other than the window's own contents,
// as the scans marked them: a compositor's shadow or a fading window lay there. Those of
// `covered` are left out: a window over them is reason enough.
CoveredScans differingScans(const ModuleMain::ReadingReport& report,
                            const CoveredScans& covered = {});

// Which scan and the first and last covered coordinate, e.g. "column 50 rows 68-90, row 100
// columns 18-81"; empty when nothing is covered.
std::string describeCovered(const CoveredScans& covered);

}  // namespace tarnwick::reading
