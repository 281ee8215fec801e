#include "reading/module_main.h"

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/checked_arithmetic.h"
#include "reading/rule_line.h"
#include "reading/scan_geometry.h"

namespace tarnwick::ModuleMain {

using namespace platform;
using reading::GroupSize;
using reading::Scan;
using reading::ScanRange;
using reading::SignPlace;

namespace {

// Counts colour changes over `range` along one line through the point and appends one
// digit at every coordinate that ends a group, standing for the changes seen since the previous
// one. `at(i)` is the pixel read at
// step i; `report`, when given, records each pixel and digit.
template <class At>
void scan(platform::Screen& screen, platform::HDC dc, const ScanRange& range, At at,
          std::u16string& signs, ScanReport* report) {
    COLORREF lastColour = ScanStartColor;
    // At most a group's pixels fall between two reports, so this never leaves -1 ... 4.
    static_assert(GroupSize <= 4);
    std::int16_t counter = -1;
    // A range that is not empty lies inside the client area, so within 32 bits.
    for (std::int64_t along = range.first; along <= range.last; ++along) {
        const auto i = static_cast<std::int32_t>(along);
        const POINT pixel = at(i);
        const COLORREF colour = screen.GetPixel(dc, pixel.x, pixel.y);
        if (report) {
            report->pixels.push_back({pixel.x, pixel.y, colour});
        }
        if (colour != lastColour) {
            lastColour = colour;
            ++counter;
        }
        if (reading::endsGroup(i)) {
            const auto digit = static_cast<char16_t>(u'0' + counter);
            signs += digit;
            if (report) {
                report->digits.push_back({i, digit});
            }
            counter = 0;
        }
    }
}

struct ScanRanges {
    ScanRange rows;
    ScanRange columns;
};

// The two scans through (px, py) in a width x height client area. Both scans' ends must be 32-bit
// coordinates, rows first.
ScanRanges rangesThrough(std::int32_t px, std::int32_t py, std::int32_t width,
                         std::int32_t height) {
    checked::sub(py, reading::ScanBefore);
    checked::add(py, reading::ScanAfter);
    checked::sub(px, reading::ScanBefore);
    checked::add(px, reading::ScanAfter);
    return {ScanRange::through(py, height), ScanRange::through(px, width)};
}

// Down column report.x, then along row report.y, appending to `signs`; the report records the
// pixels and digits only when `recorded`.
void scanBoth(Screen& screen, HDC dc, const ScanRanges& ranges, std::u16string& signs,
              ReadingReport& report, bool recorded) {
    const std::int32_t px = report.x;
    const std::int32_t py = report.y;
    scan(
        screen, dc, ranges.rows,
        [&](std::int32_t y) {
            return POINT{px, y};
        },
        signs, recorded ? &report.vertical : nullptr);
    scan(
        screen, dc, ranges.columns,
        [&](std::int32_t x) {
            return POINT{x, py};
        },
        signs, recorded ? &report.horizontal : nullptr);
}

}  // namespace

std::u16string ScanReport::signs() const {
    std::u16string signs;
    for (const DigitWritten& written : digits) {
        signs += written.digit;
    }
    return signs;
}

std::optional<SignPlace> ReadingReport::placeOfSign(std::size_t index) const {
    for (const Scan scan : {Scan::Vertical, Scan::Horizontal}) {
        const bool vertical = scan == Scan::Vertical;
        const ScanReport& report = vertical ? this->vertical : horizontal;
        if (index < report.digits.size()) {
            const PixelRead& first = report.pixels.front();
            const std::int32_t start =
                index == 0 ? (vertical ? first.y : first.x) : report.digits[index - 1].at + 1;
            return SignPlace{scan, vertical ? x : y, static_cast<std::int32_t>(index + 1), start,
                             report.digits[index].at};
        }
        index -= report.digits.size();
    }
    return {};
}

std::u16string TakeReading(Screen& screen, const std::int16_t& fixedPoint, std::int32_t presetX,
                           std::int32_t presetY, std::int32_t& width, std::int32_t& height,
                           ReadingObserver* observer) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }

    RECT client;
    screen.GetClientRect(window, client);
    const std::int32_t clientWidth = client.right;
    const std::int32_t clientHeight = client.bottom;
    POINT origin;
    screen.ClientToScreen(window, origin);
    POINT cursor;
    screen.GetCursorPos(cursor);

    std::int32_t px = presetX;
    std::int32_t py = presetY;
    if (fixedPoint == 0) {
        py = checked::sub(cursor.y, origin.y);
        px = checked::sub(cursor.x, origin.x);
    }

    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, clientWidth, clientHeight);
    MemoryDC memory(screen, HDC{});
    SelectedBitmap selected(screen, memory.get(), HBITMAP{image.Handle()});

    const ScanRanges ranges = rangesThrough(px, py, clientWidth, clientHeight);

    width = clientWidth;
    height = clientHeight;

    std::u16string signs;
    ReadingReport report;
    report.x = px;
    report.y = py;
    report.width = clientWidth;
    report.height = clientHeight;
    scanBoth(screen, memory.get(), ranges, signs, report, observer != nullptr);

    // The bitmap must be out of the context before the image lets it go.
    selected.restore();
    memory.reset();

    const rules::RuleLine visual{
        rules::Kind::Visual, {px, py}, 0, 0, std::string(signs.begin(), signs.end())};
    rules::RuleLine sized = visual;
    sized.kind = rules::Kind::VisualForcingSizing;
    sized.width = clientWidth;
    sized.height = clientHeight;
    if (observer) {
        observer->read(report);
    }
    return format(visual) + u"\r\n" + format(sized);
}

std::optional<std::vector<ReadingReport>> TakeReadingsAt(Screen& screen,
                                                         std::span<const POINT> points) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }
    RECT client;
    screen.GetClientRect(window, client);
    std::vector<ScanRanges> ranges;
    ranges.reserve(points.size());
    for (const POINT point : points) {
        ranges.push_back(rangesThrough(point.x, point.y, client.right, client.bottom));
    }

    const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
        screen, window, -1, 0, 0, client.right, client.bottom);
    MemoryDC memory(screen, HDC{});
    SelectedBitmap selected(screen, memory.get(), HBITMAP{image.Handle()});
    std::vector<ReadingReport> reports(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ReadingReport& report = reports[i];
        report.x = points[i].x;
        report.y = points[i].y;
        report.width = client.right;
        report.height = client.bottom;
        std::u16string signs;
        scanBoth(screen, memory.get(), ranges[i], signs, report, true);
    }
    selected.restore();
    memory.reset();
    return reports;
}

}  // namespace tarnwick::ModuleMain
