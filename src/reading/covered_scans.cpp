#include "reading/covered_scans.h"
#include "platform/messages.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarnwick::reading {

namespace {

bool inside(const platform::RECT& box, std::int32_t x, std::int32_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

std::vector<std::int32_t> coveredOf(const ModuleMain::ScanReport& scan, Scan along,
                                    const ModuleMain::ReadingReport& report,
                                    std::span<const platform::RECT> above) {
    std::vector<std::int32_t> covered;
    for (const ModuleMain::PixelRead& pixel : scan.pixels) {
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= report.width || pixel.y >= report.height) {
            continue;
        }
        if (std::any_of(above.begin(), above.end(),
                        [&](const platform::RECT& box) { return inside(box, pixel.x, pixel.y); })) {
            covered.push_back(along == Scan::Vertical ? pixel.y : pixel.x);
        }
    }
    return covered;
}

// One scan's covered range, from a pattern for one pixel and one for several: %1 is the scan's
// column or row, %2 the first covered coordinate and %3 the last.
std::string range(std::string_view one, std::string_view many, std::int32_t line,
                  const std::vector<std::int32_t>& at) {
    if (at.front() == at.back()) {
        return platform::fill(platform::translate(one),
                              {std::to_string(line), std::to_string(at.front())});
    }
    return platform::fill(
        platform::translate(many),
        {std::to_string(line), std::to_string(at.front()), std::to_string(at.back())});
}

}  // namespace

CoveredScans coveredScans(const ModuleMain::ReadingReport& report,
                          std::span<const platform::RECT> above) {
    return CoveredScans{report.x, report.y,
                        coveredOf(report.vertical, Scan::Vertical, report, above),
                        coveredOf(report.horizontal, Scan::Horizontal, report, above)};
}

CoveredScans coveredScansAt(platform::POINT point, std::int32_t width, std::int32_t height,
                            std::span<const platform::RECT> above) {
    CoveredScans scans{point.x, point.y, {}, {}};
    const auto along = [&](std::int32_t at, std::int32_t extent, auto pixel,
                           std::vector<std::int32_t>& covered) {
        const ScanRange range = ScanRange::through(at, extent);
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            const std::pair<std::int32_t, std::int32_t> place = pixel(static_cast<std::int32_t>(i));
            if (std::any_of(above.begin(), above.end(), [&](const platform::RECT& box) {
                    return inside(box, place.first, place.second);
                })) {
                covered.push_back(static_cast<std::int32_t>(i));
            }
        }
    };
    // A scan whose line lies outside the client area has no pixel inside it.
    if (point.x >= 0 && point.x < width) {
        along(
            point.y, height, [&](std::int32_t y) { return std::pair(point.x, y); }, scans.rows);
    }
    if (point.y >= 0 && point.y < height) {
        along(
            point.x, width, [&](std::int32_t x) { return std::pair(x, point.y); }, scans.columns);
    }
    return scans;
}

CoveredScans differingScans(const ModuleMain::ReadingReport& report, const CoveredScans& covered) {
    // Both lists are in reading order, which is ascending.
    const auto without = [](const std::vector<std::int32_t>& all,
                            const std::vector<std::int32_t>& left) {
        std::vector<std::int32_t> kept;
        std::set_difference(all.begin(), all.end(), left.begin(), left.end(),
                            std::back_inserter(kept));
        return kept;
    };
    return CoveredScans{report.x, report.y, without(report.vertical.differs, covered.rows),
                        without(report.horizontal.differs, covered.columns)};
}

std::string describeCovered(const CoveredScans& covered) {
    using platform::translatable;
    std::string text;
    if (!covered.rows.empty()) {
        text = range(translatable("column %1 row %2"), translatable("column %1 rows %2-%3"),
                     covered.x, covered.rows);
    }
    if (!covered.columns.empty()) {
        text += (text.empty() ? "" : ", ") + range(translatable("row %1 column %2"),
                                                   translatable("row %1 columns %2-%3"), covered.y,
                                                   covered.columns);
    }
    return text;
}

}  // namespace tarnwick::reading
