#include "reading/module_main.h"

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/checked_arithmetic.h"
#include "reading/text.h"

namespace tarnwick::ModuleMain {

using namespace platform;

namespace {

// Counts colour changes from `first` to `last` along one line through the point and appends one
// digit at every coordinate that is a multiple of 4 (the absolute coordinate, not the position in
// the scan), standing for the changes seen since the previous one. `at(i)` is the pixel read at
// step i; `report`, when given, records each pixel and digit.
template <class At>
void scan(platform::Screen& screen, platform::HDC dc, std::int32_t first, std::int32_t last, At at,
          std::u16string& signs, ScanReport* report) {
    COLORREF lastColour = ScanStartColor;
    // At most four pixels fall between two reports, so this never leaves -1 ... 4.
    std::int16_t counter = -1;
    for (std::int32_t i = first; i <= last; ++i) {
        const POINT pixel = at(i);
        const COLORREF colour = screen.GetPixel(dc, pixel.x, pixel.y);
        if (report) {
            report->pixels.push_back({pixel.x, pixel.y, colour});
        }
        if (colour != lastColour) {
            lastColour = colour;
            ++counter;
        }
        if (i % 4 == 0) {
            const auto digit = static_cast<char16_t>(u'0' + counter);
            signs += digit;
            if (report) {
                report->digits.push_back({i, digit});
            }
            counter = 0;
        }
    }
}

// Where the two scans through (px, py) run in a width x height client area: 32 before the point
// and 31 after it, clamped to the client area, in checked arithmetic.
struct ScanBounds {
    std::int32_t rowFirst;
    std::int32_t rowLast;
    std::int32_t columnFirst;
    std::int32_t columnLast;

    ScanBounds(std::int32_t px, std::int32_t py, std::int32_t width, std::int32_t height)
        : rowFirst(checked::sub(py, 32)),
          rowLast(checked::add(py, 31)),
          columnFirst(checked::sub(px, 32)),
          columnLast(checked::add(px, 31)) {
        if (rowFirst < 0) {
            rowFirst = 0;
        }
        if (rowLast >= height) {
            rowLast = checked::sub(height, 1);
        }
        if (columnFirst < 0) {
            columnFirst = 0;
        }
        if (columnLast >= width) {
            columnLast = checked::sub(width, 1);
        }
    }
};

// Down column report.x, then along row report.y, appending to `signs`; the report records the
// pixels and digits only when `recorded`.
void scanBoth(Screen& screen, HDC dc, const ScanBounds& bounds, ReadingReport& report,
              std::u16string& signs, bool recorded) {
    const std::int32_t px = report.x;
    const std::int32_t py = report.y;
    scan(
        screen, dc, bounds.rowFirst, bounds.rowLast,
        [&](std::int32_t y) {
            return POINT{px, y};
        },
        signs, recorded ? &report.vertical : nullptr);
    scan(
        screen, dc, bounds.columnFirst, bounds.columnLast,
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

    std::u16string result = u"IfVisual:" + toText(px) + u"," + toText(py) + u",";

    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, clientWidth, clientHeight);
    MemoryDC memory(screen, HDC{});
    SelectedBitmap selected(screen, memory.get(), HBITMAP{image.Handle()});

    const ScanBounds bounds(px, py, clientWidth, clientHeight);

    width = clientWidth;
    height = clientHeight;

    std::u16string signs;
    ReadingReport report;
    report.x = px;
    report.y = py;
    report.width = clientWidth;
    report.height = clientHeight;
    scanBoth(screen, memory.get(), bounds, report, signs, observer != nullptr);

    // The bitmap must be out of the context before the image lets it go.
    selected.restore();
    memory.reset();

    result += signs + u"\r\n" + u"IfVisualForcingSizing:" + toText(px) + u"," + toText(py) + u"," +
              toText(clientWidth) + u"," + toText(clientHeight) + u"," + signs;
    if (observer) {
        observer->read(report);
    }
    return result;
}

std::optional<std::vector<ReadingReport>> TakeReadingsAt(Screen& screen,
                                                         std::span<const POINT> points) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }
    RECT client;
    screen.GetClientRect(window, client);
    std::vector<ScanBounds> bounds;
    bounds.reserve(points.size());
    for (const POINT point : points) {
        bounds.emplace_back(point.x, point.y, client.right, client.bottom);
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
        scanBoth(screen, memory.get(), bounds[i], report, signs, true);
    }
    selected.restore();
    memory.reset();
    return reports;
}

}  // namespace tarnwick::ModuleMain
