#include "reading/module_main.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/checked_arithmetic.h"
#include "reading/off_screen.h"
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
// step i, `read(x, y)` its colour; `report`, when given, records each pixel and digit, and where
// `differs` is given, which pixels the screen showed other than the window's own contents.
using Differs = std::function<bool(std::int32_t x, std::int32_t y)>;

template <class Read, class At>
void scan(const Read& read, const ScanRange& range, At at, std::u16string& signs,
          ScanReport* report, const Differs& differs) {
    COLORREF lastColour = ScanStartColor;
    // At most a group's pixels fall between two reports, so this never leaves -1 ... 4.
    static_assert(GroupSize <= 4);
    std::int16_t counter = -1;
    if (report && range.last >= range.first) {
        report->pixels.reserve(static_cast<std::size_t>(range.last - range.first + 1));
        report->digits.reserve(static_cast<std::size_t>(range.signs()));
    }
    // A range that is not empty lies inside the client area, so within 32 bits.
    for (std::int64_t along = range.first; along <= range.last; ++along) {
        const auto i = static_cast<std::int32_t>(along);
        const POINT pixel = at(i);
        const COLORREF colour = read(pixel.x, pixel.y);
        if (report) {
            report->pixels.push_back({pixel.x, pixel.y, colour});
            if (differs && differs(pixel.x, pixel.y)) {
                report->differs.push_back(i);
            }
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
template <class Read>
void scanBoth(const Read& read, const ScanRanges& ranges, std::u16string& signs,
              ReadingReport& report, bool recorded, const Differs& differs = {}) {
    const std::int32_t px = report.x;
    const std::int32_t py = report.y;
    scan(
        read, ranges.rows,
        [&](std::int32_t y) {
            return POINT{px, y};
        },
        signs, recorded ? &report.vertical : nullptr, differs);
    scan(
        read, ranges.columns,
        [&](std::int32_t x) {
            return POINT{x, py};
        },
        signs, recorded ? &report.horizontal : nullptr, differs);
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
        const bool down = scan == Scan::Vertical;
        const ScanReport& report = down ? vertical : horizontal;
        if (index < report.digits.size()) {
            const PixelRead& first = report.pixels.front();
            const std::int32_t start =
                index == 0 ? (down ? first.y : first.x) : report.digits[index - 1].at + 1;
            return SignPlace{scan, down ? x : y, static_cast<std::int32_t>(index + 1), start,
                             report.digits[index].at};
        }
        index -= report.digits.size();
    }
    return {};
}

namespace {

// The verdict on a reading of a window, from the screen's account of its last copy.
Verdict judge(Screen& screen, const ReadingReport& report, bool pointInside) {
    if (screen.lostConnection()) {
        return Verdict::LostConnection;
    }
    const ReadingMoment moment = screen.lastReadingMoment();
    if (moment.known && moment.gone) {
        return Verdict::Gone;
    }
    if (moment.known && moment.hidden) {
        return Verdict::Hidden;
    }
    if (report.width <= 0 || report.height <= 0) {
        return Verdict::Empty;
    }
    if (moment.known && moment.changed) {
        return Verdict::Changing;
    }
    if (moment.known && moment.reads > 0 && moment.readsOnScreen == 0) {
        return Verdict::OffScreen;
    }
    if (pointInside &&
        (report.x < 0 || report.y < 0 || report.x >= report.width || report.y >= report.height)) {
        return Verdict::PointOutside;
    }
    return Verdict::Whole;
}

// Whether the window moved, was resized or went while its pixels were taken. One gone before it
// was measured reads as 0 x 0 and changed nothing under the reading.
bool changedDuring(Screen& screen, const ReadingReport& report) {
    const ReadingMoment moment = screen.lastReadingMoment();
    const bool wentDuring = (moment.gone || moment.hidden) && report.width > 0 && report.height > 0;
    return moment.known && (moment.changed || wentDuring);
}

// One reading of the window, unjudged.
void readOnce(Screen& screen, const WindowRequest& request, WindowReading& reading, bool recorded) {
    const HWND window = request.window;
    RECT client;
    reading.measured = screen.GetClientRect(window, client);
    const std::int32_t clientWidth = client.right;
    const std::int32_t clientHeight = client.bottom;
    POINT origin;
    reading.origin.reset();
    if (screen.ClientToScreen(window, origin)) {
        reading.origin = origin;
    }
    POINT cursor;
    if (!request.at || request.askCursor) {
        screen.GetCursorPos(cursor);
    }

    std::int32_t px = request.at ? request.at->x : 0;
    std::int32_t py = request.at ? request.at->y : 0;
    if (!request.at) {
        py = checked::sub(cursor.y, origin.y);
        px = checked::sub(cursor.x, origin.x);
    }

    if (request.covered && recorded) {
        screen.CompareNextCopyWithWindow();
    }
    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, clientWidth, clientHeight);
    MemoryDC memory(screen, HDC{});
    SelectedBitmap selected(screen, memory.get(), HBITMAP{image.Handle()});

    const ScanRanges ranges = rangesThrough(px, py, clientWidth, clientHeight);

    reading.width = clientWidth;
    reading.height = clientHeight;

    std::u16string signs;
    ReadingReport& report = reading.report;
    report = {};
    report.x = px;
    report.y = py;
    report.width = clientWidth;
    report.height = clientHeight;
    const HDC dc = memory.get();
    // Compared only where the screen took the window's own contents with the copy.
    Differs differs;
    if (recorded && screen.ComparesWithWindow(dc)) {
        differs = [&](std::int32_t x, std::int32_t y) {
            return screen.PixelDiffersFromWindow(dc, x, y);
        };
    }
    scanBoth([&](std::int32_t x, std::int32_t y) { return screen.GetPixel(dc, x, y); }, ranges,
             signs, report, recorded, differs);

    // The bitmap must be out of the context before the image lets it go.
    selected.restore();
    memory.reset();

    const rules::RuleLine visual{
        rules::Kind::Visual, {px, py}, 0, 0, std::string(signs.begin(), signs.end())};
    rules::RuleLine sized = visual;
    sized.kind = rules::Kind::VisualForcingSizing;
    sized.width = clientWidth;
    sized.height = clientHeight;
    reading.lines = format(visual) + u"\r\n" + format(sized);
    report.windowChanged = changedDuring(screen, report);
}

// ReadWindow; the report holds the scans' pixels and digits only when `recorded`.
WindowReading readWindow(Screen& screen, const WindowRequest& request, bool recorded) {
    WindowReading reading;
    if (!request.window) {
        reading.verdict = screen.lostConnection() ? Verdict::LostConnection : Verdict::NoWindow;
        return reading;
    }
    for (int attempt = 0; attempt < std::max(request.attempts, 1); ++attempt) {
        readOnce(screen, request, reading, recorded);
        reading.verdict = judge(screen, reading.report, request.pointInside);
        if (reading.verdict != Verdict::Changing) {
            break;
        }
    }
    // What lies over a window that was there and shown, read whole or caught changing; over
    // anything else there is nothing to tell of.
    const bool shown = reading.measured &&
                       (reading.verdict == Verdict::Whole || reading.verdict == Verdict::Changing);
    std::vector<RECT> above;
    if (request.covered && shown && screen.GetWindowsAbove(request.window, above)) {
        reading.covered = reading::coveredScans(reading.report, above);
    }
    std::vector<RECT> monitors;
    if (request.covered && shown && reading.origin && screen.GetMonitorRects(monitors)) {
        reading.offScreen = reading::coveredScans(
            reading.report,
            reading::offScreen(monitors, *reading.origin, {0, 0, reading.width, reading.height}));
    }
    return reading;
}

}  // namespace

WindowReading ReadWindow(Screen& screen, const WindowRequest& request) {
    return readWindow(screen, request, true);
}

std::u16string TakeReading(Screen& screen, const std::int16_t& fixedPoint, std::int32_t presetX,
                           std::int32_t presetY, std::int32_t& width, std::int32_t& height,
                           ReadingObserver* observer) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }
    WindowRequest request;
    request.window = window;
    if (fixedPoint != 0) {
        request.at = POINT{presetX, presetY};
    }
    request.askCursor = true;
    request.covered = observer != nullptr && observer->wantsCovered();
    // Without an observer nobody looks at the scans' pixels, so they are not kept.
    WindowReading reading = readWindow(screen, request, observer != nullptr);
    width = reading.width;
    height = reading.height;
    if (observer) {
        observer->read(reading);
    }
    return std::move(reading.lines);
}

namespace {

// So many points' pixels are asked for at once: few enough that what is held for them stays
// small whatever the book, many enough that a book of the usual size takes one request.
constexpr std::size_t PointsAtOnce = 4096;

// Reads the window at each point from one capture of its client area and hands each point's
// report to `each`, reusing one report from point to point. Gives whether the window answered for
// its client size, and that size in `client`; with `origin`, also where its client area lies.
bool readAt(Screen& screen, HWND window, std::span<const POINT> points, const ReportSink& each,
            RECT& client, std::optional<POINT>* origin = nullptr, bool compared = false) {
    client = {};
    const bool measured = screen.GetClientRect(window, client);
    if (origin != nullptr) {
        POINT at;
        *origin = screen.ClientToScreen(window, at) ? std::optional(at) : std::nullopt;
    }
    // Every point must be readable before anything is captured.
    for (const POINT point : points) {
        rangesThrough(point.x, point.y, client.right, client.bottom);
    }

    if (compared) {
        screen.CompareNextCopyWithWindow();
    }
    const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
        screen, window, -1, 0, 0, client.right, client.bottom);
    MemoryDC memory(screen, HDC{});
    const HBITMAP bitmap{image.Handle()};
    ReadingReport report;
    Differs differs;
    // Reads point i with `read(x, y)` giving its pixels.
    const auto readPoint = [&](std::size_t i, const auto& read) {
        report.x = points[i].x;
        report.y = points[i].y;
        report.width = client.right;
        report.height = client.bottom;
        for (ScanReport* scanned : {&report.vertical, &report.horizontal}) {
            scanned->pixels.clear();
            scanned->digits.clear();
            scanned->differs.clear();
        }
        std::u16string signs;
        scanBoth(read, rangesThrough(report.x, report.y, client.right, client.bottom), signs,
                 report, true, differs);
        each(i, report);
    };

    // Read area by area, a screen fetches only the pixels of the scans and turns only those into
    // colours; a copy of the whole area in one call turns every pixel. So the copy is taken only
    // when the area holds no more pixels than the scans read.
    const std::int64_t area = std::int64_t{client.right} * client.bottom;
    const std::int64_t around =
        std::int64_t{2} * reading::ScanLength * static_cast<std::int64_t>(points.size());
    std::vector<COLORREF> copy;
    if (area > 0 && area <= around) {
        try {
            copy.resize(static_cast<std::size_t>(area));
        } catch (const std::bad_alloc&) {
            copy.clear();
        }
        if (!copy.empty() && screen.GetDIBits(memory.get(), bitmap, client.right, 0, client.bottom,
                                              copy.data()) != client.bottom) {
            copy.clear();
        }
    }
    if (!copy.empty()) {
        const auto fromCopy = [&](std::int32_t x, std::int32_t y) {
            return x < 0 || y < 0 || x >= client.right || y >= client.bottom
                       ? CLR_INVALID
                       : copy[static_cast<std::size_t>(y) * static_cast<std::size_t>(client.right) +
                              static_cast<std::size_t>(x)];
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            readPoint(i, fromCopy);
        }
        memory.reset();
        return measured;
    }

    SelectedBitmap selected(screen, memory.get(), bitmap);
    const HDC dc = memory.get();
    if (screen.ComparesWithWindow(dc)) {
        differs = [&](std::int32_t x, std::int32_t y) {
            return screen.PixelDiffersFromWindow(dc, x, y);
        };
    }
    // Each point's scans are a column and a row of pixels: only those are asked for, not the
    // square around them, so a large book brings a few KiB from the server.
    struct Strip {
        RECT area;
        std::size_t start;  // of its pixels in `colours`

        bool holds(std::int32_t x, std::int32_t y) const {
            return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        }
        std::size_t at(std::int32_t x, std::int32_t y) const {
            return start +
                   static_cast<std::size_t>(y - area.top) *
                       static_cast<std::size_t>(area.right - area.left) +
                   static_cast<std::size_t>(x - area.left);
        }
    };
    std::vector<RECT> areas;
    std::vector<std::array<std::optional<Strip>, 2>> strips;
    std::vector<COLORREF> colours;
    std::size_t pixels = 0;
    const auto strip = [&](std::int64_t left, std::int64_t top, std::int64_t right,
                           std::int64_t bottom) -> std::optional<Strip> {
        const auto clip = [](std::int64_t value, std::int64_t end) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, end));
        };
        const RECT clipped{clip(left, client.right), clip(top, client.bottom),
                           clip(right, client.right), clip(bottom, client.bottom)};
        if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
            return {};
        }
        areas.push_back(clipped);
        const Strip made{clipped, pixels};
        pixels += static_cast<std::size_t>(clipped.right - clipped.left) *
                  static_cast<std::size_t>(clipped.bottom - clipped.top);
        return made;
    };
    for (std::size_t start = 0; start < points.size(); start += PointsAtOnce) {
        const std::size_t end = std::min(points.size(), start + PointsAtOnce);
        areas.clear();
        strips.clear();
        pixels = 0;
        for (std::size_t i = start; i < end; ++i) {
            const POINT point = points[i];
            const ScanRanges ranges = rangesThrough(point.x, point.y, client.right, client.bottom);
            strips.push_back(
                {strip(point.x, ranges.rows.first, std::int64_t{point.x} + 1, ranges.rows.last + 1),
                 strip(ranges.columns.first, point.y, ranges.columns.last + 1,
                       std::int64_t{point.y} + 1)});
        }
        colours.resize(pixels);
        screen.GetPixels(dc, areas.data(), areas.size(), colours.data());
        for (std::size_t i = start; i < end; ++i) {
            readPoint(i, [&, held = strips[i - start]](std::int32_t x, std::int32_t y) {
                for (const std::optional<Strip>& part : held) {
                    if (part && part->holds(x, y)) {
                        return colours[part->at(x, y)];
                    }
                }
                // Outside the client area: what the bitmap gives there.
                return screen.GetPixel(dc, x, y);
            });
        }
    }
    // The bitmap must be out of the context before the image lets it go.
    selected.restore();
    memory.reset();
    return measured;
}

}  // namespace

WindowLook ReadWindowAtEach(Screen& screen, HWND window, std::span<const POINT> points,
                            const ReportSink& each, int attempts, bool placed, bool compared) {
    WindowLook look;
    if (!window) {
        look.verdict = screen.lostConnection() ? Verdict::LostConnection : Verdict::NoWindow;
        return look;
    }
    for (int attempt = 0; attempt < std::max(attempts, 1); ++attempt) {
        RECT client;
        look.measured =
            readAt(screen, window, points, each, client, placed ? &look.origin : nullptr, compared);
        look.width = client.right;
        look.height = client.bottom;
        if (points.empty()) {
            look.verdict = screen.lostConnection() ? Verdict::LostConnection : Verdict::Whole;
            break;
        }
        // All points come from one copy: the first one's stands for them all.
        ReadingReport first;
        first.x = points.front().x;
        first.y = points.front().y;
        first.width = client.right;
        first.height = client.bottom;
        look.windowChanged = changedDuring(screen, first);
        look.verdict = judge(screen, first, false);
        if (look.verdict != Verdict::Changing) {
            break;
        }
    }
    return look;
}

WindowReadings ReadWindowAt(Screen& screen, HWND window, std::span<const POINT> points,
                            int attempts) {
    WindowReadings readings;
    readings.reports.resize(points.size());
    const WindowLook look = ReadWindowAtEach(
        screen, window, points,
        [&](std::size_t i, const ReadingReport& report) { readings.reports[i] = report; },
        attempts);
    if (!window) {
        readings.reports.clear();
    }
    for (ReadingReport& report : readings.reports) {
        report.windowChanged = look.windowChanged;
    }
    readings.verdict = look.verdict;
    readings.measured = look.measured;
    return readings;
}

std::optional<std::vector<ReadingReport>> TakeReadingsAt(Screen& screen,
                                                         std::span<const POINT> points) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }
    std::vector<ReadingReport> reports(points.size());
    RECT client;
    readAt(
        screen, window, points,
        [&](std::size_t i, const ReadingReport& report) { reports[i] = report; }, client);
    return reports;
}

}  // namespace tarnwick::ModuleMain
