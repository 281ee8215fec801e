#include "reading/module_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/screen_assertions.h"
#include "support/x11/forwarding_screen.h"

namespace tarnwick::testing {
namespace {

using ModuleMain::DigitWritten;
using ModuleMain::PixelRead;
using ModuleMain::ReadingReport;
using ModuleMain::ScanReport;
using ModuleMain::ScanStartColor;
using ModuleMain::TakeReading;
using platform::CLR_INVALID;
using platform::HWND;
using platform::POINT;

// Neither coordinate is zero and the two differ, so mixing up screen and client coordinates, or x
// and y, changes the result. A cursor at (350, 500) means the client point (50, 100).
constexpr POINT Origin{300, 400};

FakeWindow withOrigin(FakeWindow window) {
    window.origin = Origin;
    return window;
}

struct WorkedCase {
    const char* name;
    FakeWindow window;
    bool mouse;  // the point is given by the cursor, relative to the client origin
    POINT point;
    // Signs of the scan down, followed directly by those of the scan along, with no mark between
    // them.
    std::u16string signs;
};

// The worked readings: the point in client coordinates and the signs they must give.
std::vector<WorkedCase> workedCases() {
    const FakeWindow grey = FakeWindow::filled(200, 200, Grey);
    // A sign counts the colour changes in its group, and each scan starts by comparing with
    // ScanStartColor without letting an ordinary first pixel count. A first pixel of that very
    // colour gives "/", the character just before "0". Near the edges there are fewer groups: (5,
    // 5) scans 0 to 36 both ways, 10 signs each, while (-40, 10) scans rows 0 to 41 for 11 signs
    // and has no columns to scan.
    return {
        {"one colour", grey, false, {50, 100}, repeat(u'0', 32)},
        {"start colour throughout",
         FakeWindow::filled(200, 200, ScanStartColor),
         false,
         {50, 100},
         u"/" + repeat(u'0', 15) + u"/" + repeat(u'0', 15)},
        {"alternating columns",
         alternatingColumns(),
         false,
         {50, 100},
         repeat(u'0', 16) + u"2" + repeat(u'4', 15)},
        {"alternating rows",
         FakeWindow::painted(200, 200, [](auto, auto y) { return y % 2 ? Blue : Red; }),
         false,
         {50, 100},
         u"0" + repeat(u'4', 15) + repeat(u'0', 16)},
        {"near the top-left corner", grey, false, {5, 5}, repeat(u'0', 20)},
        {"cursor left of the client area", grey, true, {-40, 10}, repeat(u'0', 11)},
        {"cursor inside", grey, true, {50, 100}, repeat(u'0', 32)},
        {"near the far edges",
         FakeWindow::filled(100, 100, Grey),
         false,
         {90, 90},
         repeat(u'0', 20)},
        {"beyond the far edges", FakeWindow::filled(100, 100, Grey), false, {150, 150}, u""},
    };
}

// A screen with the case's window in the foreground and the cursor where the case wants it.
void setUp(MemoryScreen& screen, const WorkedCase& c) {
    screen.setForeground(screen.addWindow(withOrigin(c.window)));
    if (c.mouse) {
        screen.setCursor({Origin.x + c.point.x, Origin.y + c.point.y});
    } else {
        screen.setCursor({1, 1});  // must not matter
    }
}

Reading read(platform::Screen& screen, const WorkedCase& c,
             ModuleMain::ReadingObserver* observer = nullptr) {
    Reading reading;
    // In mouse mode the coordinates are passed as 0, so the expected point can only have come from
    // the cursor.
    reading.text = TakeReading(screen, c.mouse ? Mouse : Preset, c.mouse ? 0 : c.point.x,
                               c.mouse ? 0 : c.point.y, reading.width, reading.height, observer);
    return reading;
}

TEST(TakeReading, WorkedCases) {
    for (const WorkedCase& c : workedCases()) {
        SCOPED_TRACE(c.name);
        MemoryScreen screen;
        setUp(screen, c);
        const Reading reading = read(screen, c);
        EXPECT_EQ(reading.text,
                  lines(c.point.x, c.point.y, c.window.width, c.window.height, c.signs));
        EXPECT_EQ(reading.width, c.window.width);
        EXPECT_EQ(reading.height, c.window.height);
        EXPECT_EQ(screen.cursorQueries(), 1) << "the cursor is asked for in both modes";
        EXPECT_TRUE(allReleased(screen));
    }
}

// Keeps every report it is told of.
struct Reports : ModuleMain::ReadingObserver {
    std::vector<ReadingReport> told;
    void read(const ModuleMain::WindowReading& reading) override { told.push_back(reading.report); }
};

// Every pixel read, with what it gave, in the order of the reads.
class PixelLog : public x11::ForwardingScreen {
  public:
    using ForwardingScreen::ForwardingScreen;
    // Noted after the call is forwarded, so the log holds the colour the caller received,
    // CLR_INVALID included.
    COLORREF GetPixel(platform::HDC dc, std::int32_t x, std::int32_t y) override {
        const COLORREF colour = ForwardingScreen::GetPixel(dc, x, y);
        reads.push_back({x, y, colour});
        return colour;
    }
    std::vector<PixelRead> reads;
};

// What a scan from `first` to `last` must report: the pixels that `at` names, each with its
// colour in the window or CLR_INVALID outside it, and one digit of `signs` (from its start) at
// every multiple of 4.
ScanReport expectedScan(const FakeWindow& window, std::int32_t first, std::int32_t last,
                        const std::function<platform::POINT(std::int32_t)>& at,
                        std::u16string_view signs) {
    ScanReport scan;
    // When the window ends before the scan would begin, first is greater than last and the report
    // stays empty: the point 150 in a 100-pixel window gives 118 to 99.
    for (std::int32_t i = first; i <= last; ++i) {
        const platform::POINT p = at(i);
        // The scan is clipped only along its own direction, so the fixed coordinate can still lie
        // outside the window. With the cursor at x = -40 rows 0 to 41 are all read, and each gives
        // CLR_INVALID.
        const bool inside = p.x >= 0 && p.y >= 0 && p.x < window.width && p.y < window.height;
        scan.pixels.push_back(
            {p.x, p.y,
             inside ? window.pixels[static_cast<std::size_t>(p.y) * window.width + p.x]
                    : CLR_INVALID});
        if (i % 4 == 0) {
            // The number of digits so far is the index of the next sign. at() throws if the worked
            // signs are too few, so a wrong table entry does not pass unnoticed.
            scan.digits.push_back({i, signs.at(scan.digits.size())});
        }
    }
    return scan;
}

TEST(TakeReading, ObserverIsToldWhatEachScanRead) {
    for (const WorkedCase& c : workedCases()) {
        SCOPED_TRACE(c.name);
        const std::int32_t px = c.point.x;
        const std::int32_t py = c.point.y;
        const std::int32_t w = c.window.width;
        const std::int32_t h = c.window.height;
        // Built before the horizontal report, because its number of digits tells where in the
        // case's signs the second scan begins.
        const ScanReport vertical = expectedScan(
            c.window, std::max(py - 32, 0), std::min(py + 31, h - 1),
            [&](std::int32_t y) {
                return platform::POINT{px, y};
            },
            c.signs);
        const ScanReport horizontal = expectedScan(
            c.window, std::max(px - 32, 0), std::min(px + 31, w - 1),
            [&](std::int32_t x) {
                return platform::POINT{x, py};
            },
            std::u16string_view(c.signs).substr(vertical.digits.size()));
        const ReadingReport expected{px, py, w, h, vertical, horizontal};

        // Each run gets its own screen, so the two call records start empty and can be compared
        // whole.
        MemoryScreen plain;
        setUp(plain, c);
        PixelLog plainLog(plain);
        const Reading without = read(plainLog, c);

        MemoryScreen observed;
        setUp(observed, c);
        PixelLog observedLog(observed);
        Reports reports;
        const Reading with = read(observedLog, c, &reports);

        ASSERT_EQ(reports.told.size(), 1u);
        const ReadingReport& report = reports.told.front();
        EXPECT_EQ(report, expected);
        EXPECT_EQ(report.signs(), c.signs);
        // The same reading, through the same calls, as without an observer.
        EXPECT_EQ(with, without);
        EXPECT_EQ(observed.calls(), plain.calls());
        EXPECT_EQ(observedLog.reads, plainLog.reads);
        // Joined with the vertical scan first, since that is the order of the reads; swapping the
        // scans would keep both reports equal to the expected ones but fail here.
        std::vector<PixelRead> reported = report.vertical.pixels;
        reported.insert(reported.end(), report.horizontal.pixels.begin(),
                        report.horizontal.pixels.end());
        EXPECT_EQ(reported, observedLog.reads) << "the pixels in the order they were read";
        EXPECT_TRUE(allReleased(observed));
    }
}

TEST(TakeReading, ObserverOfAlternatingColumnsSeesEveryColourAndGroup) {
    MemoryScreen screen;
    screen.setForeground(screen.addWindow(alternatingColumns()));
    Reports reports;
    Reading reading;
    TakeReading(screen, Preset, 50, 100, reading.width, reading.height, &reports);
    ASSERT_EQ(reports.told.size(), 1u);
    const ReadingReport& report = reports.told.front();
    // Down column 50: rows 68 ... 131, all red; a digit at rows 68, 72, ... 128.
    ASSERT_EQ(report.vertical.pixels.size(), 64u);
    EXPECT_EQ(report.vertical.pixels.front(), (PixelRead{50, 68, Red}));
    // Rows 129 to 131 come after the last multiple of 4, so they are read and reported although no
    // digit covers them.
    EXPECT_EQ(report.vertical.pixels.back(), (PixelRead{50, 131, Red}));
    ASSERT_EQ(report.vertical.digits.size(), 16u);
    EXPECT_EQ(report.vertical.digits.front(), (DigitWritten{68, u'0'}));
    EXPECT_EQ(report.vertical.digits.back(), (DigitWritten{128, u'0'}));
    // Along row 100: columns 18 ... 81, red on even columns; the first digit at 20 counts two
    // changes, every later one four.
    ASSERT_EQ(report.horizontal.pixels.size(), 64u);
    EXPECT_EQ(report.horizontal.pixels[0], (PixelRead{18, 100, Red}));
    EXPECT_EQ(report.horizontal.pixels[1], (PixelRead{19, 100, Blue}));
    // Column 81 is the one pixel past the last digit at 80; its change of colour reaches the
    // report but not the signs.
    EXPECT_EQ(report.horizontal.pixels.back(), (PixelRead{81, 100, Blue}));
    ASSERT_EQ(report.horizontal.digits.size(), 16u);
    EXPECT_EQ(report.horizontal.digits[0], (DigitWritten{20, u'2'}));
    EXPECT_EQ(report.horizontal.digits[1], (DigitWritten{24, u'4'}));
    EXPECT_EQ(report.horizontal.digits.back(), (DigitWritten{80, u'4'}));
}

TEST(TakeReading, ObserverIsNotToldOfAReadingThatReadNothing) {
    MemoryScreen noWindow;
    Reports reports;
    Reading reading;
    TakeReading(noWindow, Preset, 5, 5, reading.width, reading.height, &reports);
    EXPECT_TRUE(reports.told.empty()) << "no foreground window";

    MemoryScreen screen;
    screen.setForeground(screen.addWindow(FakeWindow::filled(200, 200, Grey)));
    // The scan would have to end 31 pixels beyond the largest 32-bit value. The window itself is
    // in order here, so the point alone stops the reading.
    EXPECT_THROW(TakeReading(screen, Preset, std::numeric_limits<std::int32_t>::max(), 5,
                             reading.width, reading.height, &reports),
                 std::overflow_error);
    EXPECT_TRUE(reports.told.empty()) << "overflowing point";
    EXPECT_TRUE(allReleased(screen));
}

TEST(TakeReading, NoForegroundWindowGivesEmptyTextAndLeavesSizeAlone) {
    MemoryScreen screen;
    // The window exists but is never made the foreground one, and the reading must not fall back
    // on it.
    screen.addWindow(FakeWindow::filled(10, 10, Grey));
    const Reading reading = read(screen, -1, {5, 5});
    EXPECT_EQ(reading.text, u"");
    EXPECT_EQ(reading.width, Reading::Untouched);
    EXPECT_EQ(reading.height, Reading::Untouched);
    // Nothing else may be called, not even for the cursor, once there is no window to read.
    EXPECT_EQ(screen.calls(), std::vector<std::string>{"GetForegroundWindow"});
}

TEST(TakeReading, AnyNonZeroFlagSelectsThePresetPoint) {
    MemoryScreen screen;
    screen.setForeground(screen.addWindow(withOrigin(FakeWindow::filled(200, 200, Grey))));
    // The client point is (10, 20), chosen to differ from the preset one. It gives rows 0 to 51
    // with 13 signs and columns 0 to 41 with 11, hence 24 in the second reading, which ignores the
    // (50, 100) passed to it.
    screen.setCursor({Origin.x + 10, Origin.y + 20});
    EXPECT_EQ(read(screen, 1, {50, 100}).text, lines(50, 100, 200, 200, repeat(u'0', 32)));
    EXPECT_EQ(read(screen, 0, {50, 100}).text, lines(10, 20, 200, 200, repeat(u'0', 24)));
}

TEST(TakeReading, WindowGoneAfterTheForegroundTestReadsAsEmptyArea) {
    for (const std::int16_t fixedPoint : {std::int16_t{-1}, std::int16_t{0}}) {
        MemoryScreen screen;
        screen.setForeground(screen.addWindow(withOrigin(FakeWindow::filled(200, 200, Grey))));
        screen.setCursor({Origin.x + 50, Origin.y + 100});
        // The window is found and then vanishes before it is measured. Unlike the case without a
        // foreground window, this still yields both lines and writes a size, 0 by 0.
        screen.vanishAfterForeground();
        const Reading reading = read(screen, fixedPoint, {50, 100});
        // The origin reads as (0, 0), so in mouse mode the point is the cursor itself.
        const POINT point = fixedPoint ? POINT{50, 100} : POINT{Origin.x + 50, Origin.y + 100};
        EXPECT_EQ(reading.text, lines(point.x, point.y, 0, 0, u""));
        EXPECT_EQ(reading.width, 0);
        EXPECT_EQ(reading.height, 0);
        EXPECT_TRUE(allReleased(screen));
    }
}

TEST(TakeReading, FailedCopyCountsTheBlackBitmap) {
    MemoryScreen screen;
    // The columns alternate so that a successful copy would give "2" and fifteen "4"s along the
    // row. Sixteen zeros there show that the black bitmap was read and not the window.
    screen.setForeground(screen.addWindow(
        FakeWindow::painted(200, 200, [](auto x, auto) { return x % 2 ? Blue : Red; })));
    screen.failCopies();
    EXPECT_EQ(read(screen, -1, {50, 100}).text, lines(50, 100, 200, 200, repeat(u'0', 32)));
    EXPECT_TRUE(allReleased(screen));
}

TEST(TakeReading, ReadsTheBitmapWhenNoPictureCanBeMade) {
    MemoryScreen screen;
    screen.setForeground(screen.addWindow(
        FakeWindow::painted(200, 200, [](auto x, auto) { return x % 2 ? Blue : Red; })));
    // Without a picture the pixels come from the bitmap directly, so the signs are the same as
    // with one.
    screen.failPictures();
    EXPECT_EQ(read(screen, -1, {50, 100}).text,
              lines(50, 100, 200, 200, repeat(u'0', 16) + u"2" + repeat(u'4', 15)));
    EXPECT_TRUE(allReleased(screen));
}

TEST(TakeReading, PaletteDisplayReadsAndReleasesEverything) {
    MemoryScreen screen;
    screen.usePaletteDisplay();
    screen.setForeground(screen.addWindow(FakeWindow::filled(200, 200, Grey)));
    EXPECT_EQ(read(screen, -1, {50, 100}).text, lines(50, 100, 200, 200, repeat(u'0', 32)));
    EXPECT_TRUE(allReleased(screen));
}

TEST(TakeReading, CoordinatesAtTheEndsOfThe32BitRange) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t coordinate;
        bool overflows;
    };
    // The scan needs the coordinate minus 32 and plus 31 to fit in 32 bits. Min + 32 and Max - 31
    // land exactly on the ends, and one step further overflows.
    const Case cases[] = {{Min + 32, false}, {Min + 31, true}, {Max - 31, false}, {Max - 30, true}};
    for (const Case& c : cases) {
        // Each axis is tried alone, with an ordinary value on the other, so a bounds check missing
        // on one of them shows.
        for (const bool onX : {true, false}) {
            SCOPED_TRACE(std::to_string(c.coordinate) + (onX ? " as X" : " as Y"));
            MemoryScreen screen;
            screen.setForeground(screen.addWindow(FakeWindow::filled(200, 200, Grey)));
            Reading reading;
            const std::int32_t x = onX ? c.coordinate : 50;
            const std::int32_t y = onX ? 100 : c.coordinate;
            auto take = [&] {
                reading.text = TakeReading(screen, -1, x, y, reading.width, reading.height);
            };
            if (c.overflows) {
                EXPECT_THROW(take(), std::overflow_error);
                EXPECT_EQ(reading.width, Reading::Untouched)
                    << "size is written only after the bounds";
            } else {
                EXPECT_NO_THROW(take());
                // Searching backwards from position 0 can only match at the start, which makes
                // this a test of the prefix.
                EXPECT_EQ(reading.text.rfind(u"IfVisual:" + toText(x) + u"," + toText(y) + u",", 0),
                          0u);
                EXPECT_EQ(reading.width, 200);
            }
            EXPECT_TRUE(allReleased(screen));
        }
    }
}

TEST(TakeReading, CursorSubtractionOverflows) {
    MemoryScreen screen;
    FakeWindow window = FakeWindow::filled(200, 200, Grey);
    window.origin = {10, 10};
    screen.setForeground(screen.addWindow(window));
    // Taking the origin's 10 from the smallest 32-bit x leaves the range, so the conversion to
    // client coordinates itself must throw, before any scan bounds are worked out. The y of 50 is
    // harmless.
    screen.setCursor({std::numeric_limits<std::int32_t>::min(), 50});
    std::int32_t width = Reading::Untouched;
    std::int32_t height = Reading::Untouched;
    EXPECT_THROW(TakeReading(screen, 0, 0, 0, width, height), std::overflow_error);
    EXPECT_TRUE(allReleased(screen));
}

// Readings at many points of one capture: each report is the one a preset reading at its point
// gives, edges and points outside the client area included, and only one copy is made. Points
// whose scans' pixels add up to the client area or more read a copy of the whole area, taken in
// one call; fewer read only their scans' pixels from the bitmap, and so does a copy that fails.
TEST(TakeReadingsAt, GiveTheReportsOfPresetReadingsFromOneCapture) {
    const std::vector<POINT> many = {{20, 10}, {5, 5}, {29, 24}, {150, 150}, {-40, 10}, {20, 10}};
    struct Case {
        const char* name;
        FakeWindow window;
        std::vector<POINT> points;
        bool wholeCopy;
        bool copyFails = false;
    };
    const Case cases[] = {
        {"many points, a small window", withOrigin(alternatingColumns(30, 25)), many, true},
        {"a copy that fails", withOrigin(alternatingColumns(30, 25)), many, false, true},
        {"few points, a large window",
         withOrigin(alternatingColumns(400, 300)),
         {{50, 60}, {399, 299}, {-40, 10}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScreen screen;
        screen.setForeground(screen.addWindow(c.window));
        if (c.copyFails) {
            screen.failCall(Operation::GetDIBits);
        }
        const std::optional<std::vector<ReadingReport>> reports =
            ModuleMain::TakeReadingsAt(screen, c.points);
        ASSERT_TRUE(reports);
        ASSERT_EQ(reports->size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << c.points[i].x << "," << c.points[i].y);
            EXPECT_EQ((*reports)[i], reportOf(c.window, c.points[i]));
        }
        const auto count = [&](const char* call) {
            return std::count(screen.calls().begin(), screen.calls().end(), call);
        };
        EXPECT_EQ(count("BitBlt"), 1);
        EXPECT_EQ(count("GetDIBits"), c.wholeCopy || c.copyFails ? 1 : 0);
        EXPECT_EQ(screen.faultsFired(), c.copyFails ? 1 : 0);
        EXPECT_EQ(screen.cursorQueries(), 0) << "every point is a preset one";
        EXPECT_TRUE(allReleased(screen));
    }
}

TEST(TakeReadingsAt, NothingWithoutAForegroundWindowAndNothingCapturedForAPointOutOfRange) {
    MemoryScreen screen;
    const std::vector<POINT> points = {{50, 60}, {std::numeric_limits<std::int32_t>::max(), 0}};
    EXPECT_EQ(ModuleMain::TakeReadingsAt(screen, points), std::nullopt);
    screen.setForeground(screen.addWindow(FakeWindow::filled(200, 200, Grey)));
    EXPECT_THROW(ModuleMain::TakeReadingsAt(screen, points), std::overflow_error);
    EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), "BitBlt"), 0);
    EXPECT_TRUE(allReleased(screen));
}

// Every operation that a reading acquires or reads with fails in turn, as Windows fails it: the
// fault happens, the reading gives everything back, breaks no rule, and reads what the failed call
// implies. (The calls that give things back have no failure a caller could mend, and are left out.)
// By mouse, so that a lost origin or cursor moves the point.
// The engine's entry reads the window it is given, wherever the foreground is, at a point
// without asking for the cursor, and says how the window stood: the lines are the ones
// TakeReading gives for the same window in the foreground.
TEST(ReadWindow, ReadsTheWindowGivenAndJudgesIt) {
    const FakeWindow shown = withOrigin(alternatingColumns());
    MemoryScreen inFront;
    inFront.setForeground(inFront.addWindow(shown));
    const Reading expected = testing::read(inFront, Preset, {50, 100});

    struct Row {
        const char* name;
        std::function<void(MemoryScreen&, HWND)> change;
        ModuleMain::WindowRequest request;  // its window is filled in
        ModuleMain::Verdict verdict;
        bool measured;
        bool windowChanged;
    };
    using ModuleMain::Verdict;
    const auto at = [](POINT point, bool pointInside = false) {
        ModuleMain::WindowRequest request;
        request.at = point;
        request.pointInside = pointInside;
        return request;
    };
    ModuleMain::WindowRequest cursorInside;
    cursorInside.pointInside = true;
    ModuleMain::WindowRequest retried = at({50, 100});
    retried.attempts = 3;
    const std::vector<Row> rows = {
        {"behind another", [](MemoryScreen&, HWND) {}, at({50, 100}), Verdict::Whole, true, false},
        {"point outside, allowed", [](MemoryScreen&, HWND) {}, at({-5, 100}), Verdict::Whole, true,
         false},
        {"point outside where it must lie inside", [](MemoryScreen&, HWND) {}, at({-5, 100}, true),
         Verdict::PointOutside, true, false},
        {"cursor outside where it must lie inside",
         [](MemoryScreen& screen, HWND) {
             screen.setCursor({0, 0});
         },
         cursorInside, Verdict::PointOutside, true, false},
        {"gone", [](MemoryScreen& screen, HWND window) { screen.destroy(window); }, at({50, 100}),
         Verdict::Gone, false, false},
        {"connection lost", [](MemoryScreen& screen, HWND) { screen.loseConnection(); },
         at({50, 100}), Verdict::LostConnection, true, false},
        {"moving while it is read",
         [](MemoryScreen& screen, HWND window) {
             screen.beforeCopy = [&screen, window] { screen.find(window)->origin.x += 7; };
         },
         retried, Verdict::Changing, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryScreen screen;
        const HWND window = screen.addWindow(shown);
        screen.setForeground(screen.addWindow(FakeWindow::filled(10, 10, Grey)));
        screen.setCursor({Origin.x + 50, Origin.y + 100});
        row.change(screen, window);
        ModuleMain::WindowRequest request = row.request;
        request.window = window;
        const ModuleMain::WindowReading reading = ModuleMain::ReadWindow(screen, request);
        EXPECT_EQ(reading.verdict, row.verdict);
        EXPECT_EQ(reading.measured, row.measured);
        EXPECT_EQ(reading.report.windowChanged, row.windowChanged);
        EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), "GetForegroundWindow"),
                  0);
        EXPECT_EQ(screen.cursorQueries(), request.at ? 0 : 1);
        EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), "BitBlt"),
                  row.verdict == Verdict::Changing ? 3 : 1);
        if (row.verdict == Verdict::Whole && request.at->x == 50) {
            EXPECT_EQ((Reading{reading.lines, reading.width, reading.height}), expected);
            ASSERT_TRUE(reading.origin);
            EXPECT_EQ(reading.origin->x, Origin.x);
            EXPECT_EQ(reading.origin->y, Origin.y);
        }
        EXPECT_TRUE(allReleased(screen));
    }
}

// What covers the scans is asked only when wanted, and only of a window that is there.
TEST(ReadWindow, TellsWhatCoversTheScansWhenAsked) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "there");
        MemoryScreen screen;
        const HWND window = screen.addWindow(withOrigin(FakeWindow::filled(200, 200, Grey)));
        screen.addWindowAbove({Origin.x + 40, Origin.y + 90, Origin.x + 60, Origin.y + 95});
        if (gone) {
            screen.destroy(window);
        }
        ModuleMain::WindowRequest request;
        request.window = window;
        request.at = POINT{50, 100};
        EXPECT_FALSE(ModuleMain::ReadWindow(screen, request).covered.any());
        EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), "GetWindowsAbove"), 0);
        request.covered = true;
        const reading::CoveredScans covered = ModuleMain::ReadWindow(screen, request).covered;
        EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), "GetWindowsAbove"),
                  gone ? 0 : 1);
        const std::vector<std::int32_t> rows =
            gone ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{90, 91, 92, 93, 94};
        EXPECT_EQ(covered.rows, rows);
    }
}

// Nothing is asked of no window at all.
TEST(ReadWindow, NothingForNoWindow) {
    MemoryScreen screen;
    ModuleMain::WindowRequest request;
    EXPECT_EQ(ModuleMain::ReadWindow(screen, request).verdict, ModuleMain::Verdict::NoWindow);
    const POINT points[] = {{50, 100}};
    EXPECT_EQ(ModuleMain::ReadWindowAt(screen, HWND{}, points).verdict,
              ModuleMain::Verdict::NoWindow);
    EXPECT_TRUE(screen.calls().empty());
    screen.loseConnection();
    EXPECT_EQ(ModuleMain::ReadWindow(screen, request).verdict, ModuleMain::Verdict::LostConnection);
}

TEST(TakeReading, EachFailingCallReadsAsItImpliesAndLeaksNothing) {
    const std::u16string normal = repeat(u'0', 16) + u"2" + repeat(u'4', 15);
    const std::u16string invalid = repeat(u'0', 32);  // nothing but one colour, black or invalid
    struct Case {
        Operation operation;
        bool paletteDisplay;
        std::optional<std::u16string> signs;  // none: no foreground window
        POINT point = {50, 100};
        std::int32_t width = 200;
        std::int32_t height = 150;
        const char* notCalled = nullptr;  // a call the fault leaves out
    } cases[] = {
        {Operation::GetForegroundWindow, false, std::nullopt},
        {Operation::GetClientRect, false, u"", {50, 100}, 0, 0},
        // The origin reads as (0, 0): the point is the cursor's screen position, off the window.
        {Operation::ClientToScreen, false, u"", {350, 500}},
        // The cursor reads as (0, 0): left of and above the window.
        {Operation::GetCursorPos, false, u"", {-300, -400}},
        {Operation::GetDC, false, invalid},
        {Operation::CreateCompatibleDC, false, invalid},  // the capture's: nothing is copied
        {Operation::CreateCompatibleBitmap, false, invalid},
        {Operation::SelectObject, false, invalid},
        // No palette capability: the copy goes without one.
        {Operation::GetDeviceCaps, true, normal, {50, 100}, 200, 150, "CreatePalette"},
        {Operation::GetSystemPaletteEntries, true, normal},
        {Operation::CreatePalette, true, normal},
        {Operation::SelectPalette, true, normal},
        {Operation::RealizePalette, true, normal},
        {Operation::BitBlt, false, invalid},
        {Operation::OleCreatePictureIndirect, false, normal},
        {Operation::QueryInterface, false, normal},  // once leaked the bitmap
        {Operation::GetPictureHandle, false, invalid},
        // The first pixel reads invalid: the first group of the column sees one change after it.
        {Operation::GetPixel, false, u"01" + repeat(u'0', 14) + u"2" + repeat(u'4', 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.operation)) +
                     (c.paletteDisplay ? " on a palette display" : ""));
        MemoryScreen screen;
        FakeWindow window =
            FakeWindow::painted(200, 150, [](auto x, auto) { return x % 2 ? Blue : Red; });
        window.origin = {300, 400};
        screen.setForeground(screen.addWindow(window));
        screen.setCursor({350, 500});
        if (c.paletteDisplay) {
            screen.usePaletteDisplay();
        }
        screen.failCall(c.operation);
        const Reading expected =
            c.signs ? Reading{lines(c.point.x, c.point.y, c.width, c.height, *c.signs), c.width,
                              c.height}
                    : Reading{u"", Reading::Untouched, Reading::Untouched};
        EXPECT_EQ(read(screen, Mouse, POINT{}), expected);
        EXPECT_EQ(screen.faultsFired(), 1);
        if (c.notCalled) {
            EXPECT_EQ(std::count(screen.calls().begin(), screen.calls().end(), c.notCalled), 0);
        }
        EXPECT_TRUE(allReleased(screen));
    }
}

// Memory that runs out in any operation that creates or fetches ends the reading with
// std::bad_alloc, and what it held is given back on the way out.
TEST(TakeReading, AnOperationThatThrowsLeaksNothing) {
    const std::pair<Operation, int> calls[] = {{Operation::GetForegroundWindow, 1},
                                               {Operation::GetClientRect, 1},
                                               {Operation::ClientToScreen, 1},
                                               {Operation::GetCursorPos, 1},
                                               {Operation::GetDC, 1},
                                               {Operation::CreateCompatibleDC, 1},
                                               {Operation::CreateCompatibleDC, 2},
                                               {Operation::CreateCompatibleBitmap, 1},
                                               {Operation::GetDeviceCaps, 1},
                                               {Operation::GetSystemPaletteEntries, 1},
                                               {Operation::CreatePalette, 1},
                                               {Operation::BitBlt, 1},
                                               {Operation::OleCreatePictureIndirect, 1},
                                               {Operation::GetPixel, 1},
                                               {Operation::GetPixel, 40}};
    for (const auto& [operation, nth] : calls) {
        SCOPED_TRACE(std::string(nameOf(operation)) + " call " + std::to_string(nth));
        MemoryScreen screen;
        screen.setForeground(screen.addWindow(FakeWindow::filled(200, 150, Grey)));
        screen.usePaletteDisplay();
        screen.throwFromCall(operation, nth);
        EXPECT_THROW(read(screen, Preset, POINT{50, 100}), std::bad_alloc);
        EXPECT_EQ(screen.faultsFired(), 1);
        EXPECT_TRUE(allReleased(screen));
    }
}

}  // namespace
}  // namespace tarnwick::testing
