#include "reading/point_suggestion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/screen_assertions.h"
#include "support/suggestion_fixtures.h"

namespace tarnwick::testing {
namespace {

using ModuleMain::ClientCopy;
using ModuleMain::NoCandidate;
using ModuleMain::SuggestedPoint;
using ModuleMain::Suggestion;
using ModuleMain::SuggestPoints;
using Paint = std::function<COLORREF(std::int32_t, std::int32_t)>;

constexpr COLORREF Green = platform::RGB(0, 0xC0, 0);

ClientCopy copyOf(const FakeWindow& window) {
    return ClientCopy{window.width, window.height, window.pixels};
}

ClientCopy painted(std::int32_t width, std::int32_t height, const Paint& paint) {
    return copyOf(FakeWindow::painted(width, height, paint));
}

// Red and blue by turns every `period` pixels along a line.
COLORREF turns(std::int32_t at, std::int32_t period) {
    return (at / period) % 2 ? Red : Blue;
}

// A column and a row that change colour at every pixel, crossing at (x, y), on grey.
Paint cross(std::int32_t x, std::int32_t y) {
    return [=](std::int32_t px, std::int32_t py) {
        if (px == x) {
            return turns(py, 1);
        }
        return py == y ? turns(px, 1) : Grey;
    };
}

// Grey with one column that changes colour every two rows.
Paint slowColumn(std::int32_t x) {
    return [=](std::int32_t px, std::int32_t py) { return px == x ? turns(py, 2) : Grey; };
}

// `top` where it is not grey, else `under`.
Paint over(Paint top, Paint under) {
    return [=](std::int32_t x, std::int32_t y) {
        const COLORREF colour = top(x, y);
        return colour != Grey ? colour : under(x, y);
    };
}

// The signs in the lines of a reading.
std::u16string signsOf(const Reading& reading) {
    const std::u16string first = reading.text.substr(0, reading.text.find(u"\r\n"));
    std::size_t at = 0;
    for (int comma = 0; comma < 2; ++comma) {
        at = first.find(u',', at) + 1;
    }
    return first.substr(at);
}

// TakeReading over a window with these pixels, at (x, y).
Reading readingAt(const ClientCopy& copy, std::int32_t x, std::int32_t y) {
    FakeWindow window;
    window.width = copy.width;
    window.height = copy.height;
    window.pixels = copy.pixels;
    return expectedReading(std::move(window), Preset, {x, y});
}

// Whether any pixel of the scans through (x, y), as far as they lie inside, passes `test`.
template <class Test>
bool anyOnScans(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                Test test) {
    for (std::int32_t i = -32; i <= 31; ++i) {
        if ((y + i >= 0 && y + i < height && test(x, y + i)) ||
            (x + i >= 0 && x + i < width && test(x + i, y))) {
            return true;
        }
    }
    return false;
}

// The ranking done the slow way: every point read by TakeReading over the first copy, kept when
// the pixels of its scans are the same in every copy, the keys counted from the signs, all
// sorted, the points whose scans the client area cuts short after the whole ones. Points whose
// scans meet a covering rectangle are left out.
std::vector<SuggestedPoint> rankedByReadings(const std::vector<ClientCopy>& copies,
                                             const std::vector<platform::RECT>& covering = {}) {
    const ClientCopy& first = copies.front();
    const auto coveredAt = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(covering.begin(), covering.end(), [&](const platform::RECT& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    };
    const auto changedAt = [&](std::int32_t x, std::int32_t y) {
        return std::any_of(copies.begin(), copies.end(),
                           [&](const ClientCopy& copy) { return copy.at(x, y) != first.at(x, y); });
    };
    // Every point read from one capture of the first copy, as preset readings there read it.
    MemoryScreen screen;
    FakeWindow window;
    window.width = first.width;
    window.height = first.height;
    window.pixels = first.pixels;
    screen.setForeground(screen.addWindow(std::move(window)));
    std::vector<platform::POINT> all;
    for (std::int32_t y = 0; y < first.height; ++y) {
        for (std::int32_t x = 0; x < first.width; ++x) {
            all.push_back({x, y});
        }
    }
    const std::vector<ModuleMain::ReadingReport> readings =
        ModuleMain::TakeReadingsAt(screen, all).value();
    std::vector<SuggestedPoint> points;
    for (std::int32_t y = 0; y < first.height; ++y) {
        for (std::int32_t x = 0; x < first.width; ++x) {
            if (anyOnScans(x, y, first.width, first.height, coveredAt) ||
                anyOnScans(x, y, first.width, first.height, changedAt)) {
                continue;
            }
            const std::u16string signs =
                readings[static_cast<std::size_t>(y) * first.width + x].signs();
            const bool whole = x >= 32 && x + 31 < first.width && y >= 32 && y + 31 < first.height;
            SuggestedPoint point{x, y, 0, 0, signs, whole};
            point.aboveZero = static_cast<int>(
                std::count_if(signs.begin(), signs.end(), [](char16_t s) { return s > u'0'; }));
            std::u16string values = signs;
            std::sort(values.begin(), values.end());
            point.distinct =
                static_cast<int>(std::unique(values.begin(), values.end()) - values.begin());
            if (point.aboveZero > 0) {
                points.push_back(point);
            }
        }
    }
    const auto key = [](const SuggestedPoint& p) {
        return std::make_tuple(!p.whole, -p.aboveZero, -p.distinct,
                               std::int64_t{p.x} * p.x + std::int64_t{p.y} * p.y, p.y, p.x);
    };
    std::sort(points.begin(), points.end(),
              [&](const SuggestedPoint& a, const SuggestedPoint& b) { return key(a) < key(b); });
    return points;
}

std::vector<SuggestedPoint> rankedByReadings(const ClientCopy& first, const ClientCopy& second,
                                             const std::vector<platform::RECT>& covering = {}) {
    return rankedByReadings(std::vector<ClientCopy>{first, second}, covering);
}

struct KnownBest {
    const char* name;
    ClientCopy first;
    ClientCopy second;
    platform::POINT best;
};

TEST(PointSuggestion, FindsTheKnownBestPointOfEachFixture) {
    const std::vector<KnownBest> cases = {
        // Only where the column and the row cross do both scans change at every pixel.
        {"logo on a plain area",
         painted(160, 140, cross(70, 81)),
         painted(160, 140, cross(70, 81)),
         {70, 81}},
        // The cross is gone from the second copy; the slow column stays. Its best points have a
        // first sign above 0 down the column and two along the row; the nearest is at row 33.
        {"clock-like region that changes",
         painted(160, 140, over(slowColumn(120), cross(70, 81))),
         painted(160, 140, slowColumn(120)),
         {120, 33}},
        // The cross lies where no scan through it fits; the slow column wins.
        {"pattern cut by the edge",
         painted(160, 140, over(slowColumn(120), cross(10, 10))),
         painted(160, 140, over(slowColumn(120), cross(10, 10))),
         {120, 33}},
        // Two slow columns: as telling and as varied, so the nearer one.
        {"tie broken by the nearest point",
         painted(160, 140, over(slowColumn(40), slowColumn(120))),
         painted(160, 140, over(slowColumn(40), slowColumn(120))),
         {40, 33}},
        // As many signs above 0 down the far column, but a green pixel in it adds a sign value.
        {"tie broken by the distinct values",
         painted(
             160, 140,
             over([](std::int32_t x, std::int32_t y) { return x == 120 && y == 40 ? Green : Grey; },
                  over(slowColumn(40), slowColumn(120)))),
         painted(
             160, 140,
             over([](std::int32_t x, std::int32_t y) { return x == 120 && y == 40 ? Green : Grey; },
                  over(slowColumn(40), slowColumn(120)))),
         {120, 33}},
    };
    for (const KnownBest& known : cases) {
        SCOPED_TRACE(known.name);
        const Suggestion suggestion = SuggestPoints(known.first, known.second, 1);
        ASSERT_EQ(suggestion.points.size(), 1u);
        EXPECT_EQ(suggestion.points[0].x, known.best.x);
        EXPECT_EQ(suggestion.points[0].y, known.best.y);
        EXPECT_EQ(suggestion.points[0].signs,
                  signsOf(readingAt(known.first, known.best.x, known.best.y)));
    }
}

TEST(PointSuggestion, RanksAsReadingsAtEveryPointWould) {
    std::mt19937 random(20261229);
    const COLORREF palette[] = {Grey, Red, Blue, Green, ModuleMain::ScanStartColor};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::int32_t width = 64 + static_cast<std::int32_t>(random() % 56);
        const std::int32_t height = 64 + static_cast<std::int32_t>(random() % 56);
        // Rectangles of few colours, the start colour among them, so that "/" and every group
        // alignment occur; then a few pixels and one rectangle changed in the second copy.
        ClientCopy first = painted(width, height, [](auto, auto) { return Grey; });
        const auto rectangle = [&](ClientCopy& copy) {
            const std::int32_t x = static_cast<std::int32_t>(random() % width);
            const std::int32_t y = static_cast<std::int32_t>(random() % height);
            const std::int32_t w = 1 + static_cast<std::int32_t>(random() % 12);
            const std::int32_t h = 1 + static_cast<std::int32_t>(random() % 12);
            const COLORREF colour = palette[random() % std::size(palette)];
            for (std::int32_t row = y; row < std::min(y + h, height); ++row) {
                for (std::int32_t column = x; column < std::min(x + w, width); ++column) {
                    copy.pixels[static_cast<std::size_t>(row) * width + column] = colour;
                }
            }
        };
        for (int i = 0; i < 60; ++i) {
            rectangle(first);
        }
        ClientCopy second = first;
        rectangle(first);
        second.pixels[random() % second.pixels.size()] = Green;

        // Every other round, windows over parts of it, one reaching past the client area.
        std::vector<platform::RECT> covering;
        if (round % 2 == 1) {
            for (int i = 0; i < 3; ++i) {
                const std::int32_t x = static_cast<std::int32_t>(random() % width) - 10;
                const std::int32_t y = static_cast<std::int32_t>(random() % height) - 10;
                covering.push_back({x, y, x + 1 + static_cast<std::int32_t>(random() % 30),
                                    y + 1 + static_cast<std::int32_t>(random() % 30)});
            }
        }
        const std::vector<SuggestedPoint> slow = rankedByReadings(first, second, covering);
        const std::size_t count = 5;
        const Suggestion suggestion = SuggestPoints(first, second, count, covering);
        const std::vector<SuggestedPoint> expected(
            slow.begin(), slow.begin() + static_cast<std::ptrdiff_t>(std::min(count, slow.size())));
        EXPECT_EQ(suggestion.points, expected);
        EXPECT_EQ(suggestion.none == NoCandidate::None, !slow.empty());
    }
}

TEST(PointSuggestion, LinesAtTheSuggestedPointAreTheReadingsThere) {
    const ClientCopy copy = painted(160, 140, over(slowColumn(120), cross(70, 81)));
    for (const SuggestedPoint& point : SuggestPoints(copy, copy, 3).points) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        const Reading reading = readingAt(copy, point.x, point.y);
        EXPECT_EQ(lines(point.x, point.y, copy.width, copy.height, point.signs), reading.text);
    }
}

TEST(PointSuggestion, SaysWhyThereIsNoPoint) {
    const ClientCopy plain = painted(160, 140, [](auto, auto) { return Grey; });
    const ClientCopy crossed = painted(160, 140, cross(70, 81));
    const ClientCopy slow = painted(160, 140, slowColumn(120));
    const struct {
        const char* name;
        ClientCopy first;
        ClientCopy second;
        NoCandidate none;
    } cases[] = {
        {"empty", painted(0, 140, cross(30, 81)), painted(0, 140, cross(30, 81)),
         NoCandidate::TooSmall},
        {"resized between the copies", crossed, painted(161, 140, cross(70, 81)),
         NoCandidate::Resized},
        {"everything flat", plain, plain, NoCandidate::Flat},
        // Every pixel changes.
        {"everything changing", painted(64, 64, slowColumn(32)),
         painted(64, 64, [](auto, auto) { return Red; }), NoCandidate::Changing},
        {"only the changing part tells", slow, plain, NoCandidate::Flat},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Suggestion suggestion = SuggestPoints(row.first, row.second, 3);
        EXPECT_TRUE(suggestion.points.empty());
        EXPECT_EQ(suggestion.none, row.none);
        EXPECT_FALSE(ModuleMain::whyNoPoint(row.none, row.first.width, row.first.height).empty());
    }
    // A window over all of it: what the copies show is not the window's own.
    const platform::RECT over[] = {{-5, -5, 200, 200}};
    const Suggestion covered = SuggestPoints(crossed, crossed, 3, over);
    EXPECT_TRUE(covered.points.empty());
    EXPECT_EQ(covered.none, NoCandidate::Covered);
    // One over the crossing: the best point left is on the column, its scans clear of it.
    const std::vector<platform::RECT> crossing = {{60, 70, 80, 90}};
    const Suggestion aside = SuggestPoints(crossed, crossed, 1, crossing);
    const std::vector<SuggestedPoint> ranked = rankedByReadings(crossed, crossed, crossing);
    ASSERT_EQ(aside.points.size(), 1u);
    ASSERT_FALSE(ranked.empty());
    EXPECT_EQ(aside.points[0], ranked.front());
    EXPECT_EQ(aside.points[0].x, 70);
    EXPECT_EQ(ModuleMain::whyNoPoint(NoCandidate::Changing, 63, 140),
              "no point to suggest: every point changed while the window was watched");
}

// Whether the scans through the point meet the rectangle.
bool scansMeet(const SuggestedPoint& point, const platform::RECT& box) {
    return anyOnScans(point.x, point.y, 1 << 20, 1 << 20, [&](std::int32_t x, std::int32_t y) {
        return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
    });
}

ModuleMain::Watch watchOf(const std::vector<ClientCopy>& copies) {
    ModuleMain::Watch watch(copies.front());
    for (std::size_t i = 1; i < copies.size(); ++i) {
        watch.add(copies[i]);
    }
    return watch;
}

// The hand keeps its counts from one second to the next, so equal signs would call it steady;
// its pixels change, and no point of it is suggested.
TEST(PointSuggestion, AClockHandThatKeepsItsCountsIsNeverSuggested) {
    std::vector<ClientCopy> copies;
    for (std::int32_t second = 0; second < ModuleMain::DefaultCopies; ++second) {
        copies.push_back(copyOf(suggestion::clockFace(second)));
    }
    const std::u16string handSigns = ModuleMain::SignsAt(copies[0], 50, 60);
    for (const ClientCopy& copy : copies) {
        ASSERT_EQ(ModuleMain::SignsAt(copy, 50, 60), handSigns) << "the fixture's counts stay";
    }
    const ModuleMain::Watch watch = watchOf(copies);
    EXPECT_EQ(watch.copies(), ModuleMain::DefaultCopies);
    const Suggestion found = SuggestPoints(watch, 5);
    const std::vector<SuggestedPoint> slow = rankedByReadings(copies);
    ASSERT_GE(slow.size(), 5u);
    EXPECT_EQ(found.points, std::vector<SuggestedPoint>(slow.begin(), slow.begin() + 5));
    ASSERT_FALSE(found.points.empty());
    EXPECT_EQ(found.points[0].x, suggestion::Ticks.x);
    EXPECT_EQ(found.points[0].y, suggestion::Ticks.y);
    for (const SuggestedPoint& point : found.points) {
        EXPECT_FALSE(scansMeet(point, suggestion::HandSweep)) << point.x << "," << point.y;
    }
    // A single copy changed anywhere on a scan is enough: the last one, at one pixel.
    ClientCopy last = copies[0];
    last.pixels[static_cast<std::size_t>(suggestion::Ticks.y) * last.width + suggestion::Ticks.x] =
        Grey;
    ModuleMain::Watch once(copies[0]);
    once.add(copies[0]);
    once.add(last);
    const Suggestion after = SuggestPoints(once, 1);
    ASSERT_EQ(after.points.size(), 1u);
    EXPECT_FALSE(scansMeet(after.points[0], {suggestion::Ticks.x, suggestion::Ticks.y,
                                             suggestion::Ticks.x + 1, suggestion::Ticks.y + 1}));
}

// Two documents of one program: the point holds in both, so it keeps off the document.
TEST(PointSuggestion, AnotherExampleKeepsThePointOffWhatDiffers) {
    const ClientCopy first = copyOf(suggestion::documentWindow(0));
    const ClientCopy second = copyOf(suggestion::documentWindow(1));
    const Suggestion alone = SuggestPoints(watchOf({first, first}), 1);
    ASSERT_EQ(alone.points.size(), 1u);
    EXPECT_TRUE(scansMeet(alone.points[0], suggestion::Document)) << "alone, it is the document's";

    const std::vector<ModuleMain::Example> others{{watchOf({second, second}), {}}};
    const Suggestion both =
        SuggestPoints(watchOf({first, first}), 3, {}, ModuleMain::HoldsInAll(others));
    std::vector<SuggestedPoint> expected;
    for (const SuggestedPoint& point : rankedByReadings(first, first)) {
        if (expected.size() < 3 && ModuleMain::SignsAt(second, point.x, point.y) == point.signs) {
            expected.push_back(point);
        }
    }
    EXPECT_EQ(both.points, expected);
    ASSERT_FALSE(both.points.empty());
    EXPECT_EQ(both.points[0].x, suggestion::ButtonBar.x);
    EXPECT_EQ(both.points[0].y, suggestion::ButtonBar.y);
    for (const SuggestedPoint& point : both.points) {
        EXPECT_TRUE(ModuleMain::HoldsIn(others[0].watch, {}, point));
    }
    // An example that changes where the button bar is, or is covered there, holds nothing there.
    ClientCopy moved = second;
    moved.pixels[static_cast<std::size_t>(suggestion::ButtonBar.y) * moved.width + 150] = Grey;
    EXPECT_FALSE(ModuleMain::HoldsIn(watchOf({second, moved}), {}, both.points[0]));
    const platform::RECT over[] = {{160, 0, 180, 20}};
    EXPECT_FALSE(ModuleMain::HoldsIn(watchOf({second}), over, both.points[0]));
    EXPECT_FALSE(
        ModuleMain::HoldsIn(watchOf({copyOf(suggestion::clockFace(0))}), {}, both.points[0]));
}

// No point of a 389 x 52 client area has both scans inside: the edge points are ranked as
// readings there read them.
TEST(PointSuggestion, ASmallWindowGetsAnEdgePoint) {
    const ClientCopy box = copyOf(suggestion::messageBox());
    const Suggestion found = SuggestPoints(box, box, 3);
    const std::vector<SuggestedPoint> slow = rankedByReadings(box, box);
    ASSERT_GE(slow.size(), 3u);
    EXPECT_EQ(found.points, std::vector<SuggestedPoint>(slow.begin(), slow.begin() + 3));
    for (const SuggestedPoint& point : found.points) {
        EXPECT_FALSE(point.whole);
        EXPECT_EQ(lines(point.x, point.y, box.width, box.height, point.signs),
                  readingAt(box, point.x, point.y).text);
    }
    // In a larger window the edge points come after every whole one.
    const ClientCopy crossed = painted(100, 90, cross(50, 45));
    const Suggestion many = SuggestPoints(crossed, crossed, 40);
    const auto firstEdge = std::find_if(many.points.begin(), many.points.end(),
                                        [](const SuggestedPoint& p) { return !p.whole; });
    EXPECT_NE(firstEdge, many.points.begin());
    EXPECT_TRUE(std::all_of(firstEdge, many.points.end(),
                            [](const SuggestedPoint& p) { return !p.whole; }));
}

TEST(PointSuggestion, ARuleWithFewSignsAboveZeroIsWeak) {
    const ClientCopy plain = copyOf(suggestion::nearlyPlain());
    const Suggestion found = SuggestPoints(plain, plain, 1);
    ASSERT_EQ(found.points.size(), 1u);
    EXPECT_LT(found.points[0].aboveZero, ModuleMain::WeakBelow);
    EXPECT_TRUE(ModuleMain::IsWeak(found.points[0]));
    const ClientCopy crossed = painted(160, 140, cross(70, 81));
    EXPECT_FALSE(ModuleMain::IsWeak(SuggestPoints(crossed, crossed, 1).points.at(0)));
}

// The record of changes is made only once something changes, and then is a bit a pixel (each
// row a whole number of 64-bit words).
TEST(PointSuggestion, AWatchHoldsLittleMoreThanOneCopy) {
    const ClientCopy first = copyOf(suggestion::clockFace(0));
    ModuleMain::Watch watch(first);
    watch.add(first);
    const std::size_t area = first.pixels.size();
    EXPECT_EQ(watch.bytes(), area * sizeof(COLORREF));
    watch.add(copyOf(suggestion::clockFace(1)));
    const std::size_t rows = static_cast<std::size_t>(first.height);
    EXPECT_LE(watch.bytes(), area * sizeof(COLORREF) + area / 8 + rows * 8 + rows / 8 + 8);
    watch.add(painted(10, 10, [](auto, auto) { return Grey; }));
    EXPECT_TRUE(watch.resized());
    EXPECT_EQ(SuggestPoints(watch, 1).none, NoCandidate::Resized);
}

TEST(PointSuggestion, CopiesTheClientAreaAsAReadingSeesIt) {
    for (const bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette display" : "true colour");
        MemoryScreen screen;
        if (palette) {
            screen.usePaletteDisplay();
        }
        const FakeWindow window = FakeWindow::painted(90, 70, cross(40, 41));
        const platform::HWND handle = screen.addWindow(window);
        const std::optional<ClientCopy> copy =
            ModuleMain::CopyClientArea(screen, handle, window.width, window.height);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->pixels, window.pixels);
        EXPECT_TRUE(allReleased(screen));
    }
}

// A later copy taken from the screen a band of rows at a time notes the same changes as the
// whole copy would, on windows of one band and of several, the last band short.
TEST(PointSuggestion, ALaterCopyComparedInBandsNotesWhatTheWholeCopyWould) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::size_t bands;
    };
    for (const Case c : {Case{300, 200, 1}, Case{2048, 700, 3}, Case{4000, 400, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        MemoryScreen screen;
        const FakeWindow before = FakeWindow::painted(c.width, c.height, cross(70, 81));
        const platform::HWND handle = screen.addWindow(before);
        const std::optional<ClientCopy> first =
            ModuleMain::CopyClientArea(screen, handle, c.width, c.height);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->pixels, before.pixels);
        std::mt19937 random(7);
        FakeWindow& now = *screen.find(handle);
        for (int i = 0; i < 500; ++i) {
            now.pixels[random() % now.pixels.size()] ^= 0x10101;
        }
        // Every pixel of one row and of the last, across word and band boundaries.
        for (const std::int32_t y : {c.height / 2, c.height - 1}) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                now.pixels[static_cast<std::size_t>(y) * c.width + x] ^= 0x20202;
            }
        }
        ModuleMain::Watch banded(*first);
        const std::size_t callsBefore = screen.calls().size();
        ASSERT_TRUE(ModuleMain::AddCopy(banded, screen, handle, c.width, c.height));
        EXPECT_EQ(static_cast<std::size_t>(std::count(screen.calls().begin() + callsBefore,
                                                      screen.calls().end(), "GetDIBits")),
                  c.bands);
        ModuleMain::Watch whole(*first);
        whole.add(copyOf(now));
        std::size_t mismatches = 0;
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                const bool changed = before.pixels[static_cast<std::size_t>(y) * c.width + x] !=
                                     now.pixels[static_cast<std::size_t>(y) * c.width + x];
                mismatches += banded.changedAt(x, y) != changed;
                mismatches += whole.changedAt(x, y) != changed;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(SuggestPoints(banded, 3).points, SuggestPoints(whole, 3).points);
        EXPECT_TRUE(allReleased(screen));

        // A client area of another size is not copied at all.
        const std::size_t callsThen = screen.calls().size();
        ASSERT_TRUE(ModuleMain::AddCopy(banded, screen, handle, c.width, c.height + 1));
        EXPECT_TRUE(banded.resized());
        EXPECT_EQ(screen.calls().size(), callsThen);
    }
}

// A screen under a compositor whose shadow lies on `shadow` (client coordinates) in the copies
// taken from `from` on: those pixels differ from the window's own contents there.
class ShadowedScreen : public MemoryScreen {
  public:
    platform::RECT shadow{};
    int from = 0;
    int compared = 0;  // copies asked to be compared

    void CompareNextCopyWithWindow() override { ++compared; }
    std::int32_t GetDIBitsCompared(platform::HDC dc, platform::HBITMAP bitmap, std::int32_t width,
                                   std::int32_t first, std::int32_t rows, COLORREF* bits,
                                   std::uint8_t* differs) override {
        const std::int32_t read = GetDIBits(dc, bitmap, width, first, rows, bits);
        for (std::int32_t y = first; y < first + read; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                differs[static_cast<std::size_t>(y - first) * width + x] =
                    compared > from && x >= shadow.left && x < shadow.right && y >= shadow.top &&
                    y < shadow.bottom;
            }
        }
        return read;
    }
};

// A shadow on the end of the best point's row, in the first copy or only in a later one, keeps
// every point whose scans meet it out; where nothing differs the watch makes no record and the
// best point is suggested.
TEST(PointSuggestion, NoPointReadsThroughWhatDiffersFromTheWindow) {
    struct Case {
        const char* name;
        platform::RECT shadow;
        int from;  // the copies before it show none
        bool dropsBest;
    };
    for (const Case c : {Case{"nothing differs", {}, 0, false},
                         Case{"in the first copy", {95, 60, 110, 100}, 0, true},
                         Case{"in a later copy", {95, 60, 110, 100}, 1, true},
                         Case{"away from the scans", {150, 10, 170, 30}, 0, false}}) {
        SCOPED_TRACE(c.name);
        ShadowedScreen screen;
        screen.shadow = c.shadow;
        screen.from = c.from;
        const FakeWindow window = FakeWindow::painted(200, 160, cross(70, 81));
        const platform::HWND handle = screen.addWindow(window);
        std::optional<ModuleMain::Watch> watch =
            ModuleMain::WatchClientArea(screen, handle, window.width, window.height);
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->first().pixels, window.pixels);
        ASSERT_TRUE(ModuleMain::AddCopy(*watch, screen, handle, window.width, window.height));
        EXPECT_EQ(screen.compared, 2);
        EXPECT_TRUE(allReleased(screen));
        const bool shadowed = c.shadow.right > c.shadow.left;
        EXPECT_EQ(watch->anyChange(), shadowed);
        const Suggestion suggestion = SuggestPoints(*watch, 3);
        ASSERT_FALSE(suggestion.points.empty());
        const SuggestedPoint& best = suggestion.points.front();
        EXPECT_EQ(best.x == 70 && best.y == 81, !c.dropsBest) << best.x << "," << best.y;
        for (const SuggestedPoint& point : suggestion.points) {
            for (std::int32_t i = -32; i <= 31; ++i) {
                const auto inShadow = [&](std::int32_t x, std::int32_t y) {
                    return x >= c.shadow.left && x < c.shadow.right && y >= c.shadow.top &&
                           y < c.shadow.bottom;
                };
                EXPECT_FALSE(inShadow(point.x + i, point.y) || inShadow(point.x, point.y + i))
                    << point.x << "," << point.y;
            }
        }
    }
}

// A shadow or fade over every point (a window watched while it fades in): no point, and why.
TEST(PointSuggestion, SaysWhenEveryPointDiffersFromTheWindow) {
    ShadowedScreen screen;
    screen.shadow = {0, 0, 200, 160};
    const FakeWindow window = FakeWindow::painted(200, 160, cross(70, 81));
    const platform::HWND handle = screen.addWindow(window);
    std::optional<ModuleMain::Watch> watch =
        ModuleMain::WatchClientArea(screen, handle, window.width, window.height);
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->anyDiffering());
    const Suggestion suggestion = SuggestPoints(*watch, 3);
    EXPECT_TRUE(suggestion.points.empty());
    EXPECT_EQ(suggestion.none, NoCandidate::Differing);
    EXPECT_EQ(ModuleMain::whyNoPoint(suggestion.none, window.width, window.height),
              "no point to suggest: every point changed or showed a shadow or a fading window "
              "while the window was watched");
}

TEST(PointSuggestion, ALaterCopyWhoseBandCannotBeHadFails) {
    MemoryScreen screen;
    const platform::HWND handle = screen.addWindow(FakeWindow::filled(3000, 600, Grey));
    const std::optional<ClientCopy> first = ModuleMain::CopyClientArea(screen, handle, 3000, 600);
    ASSERT_TRUE(first);
    ModuleMain::Watch watch(*first);
    // The first copy took four bands; the second band of the next one fails.
    screen.failCall(Operation::GetDIBits, 6);
    EXPECT_FALSE(ModuleMain::AddCopy(watch, screen, handle, 3000, 600));
    EXPECT_EQ(screen.faultsFired(), 1);
    EXPECT_TRUE(allReleased(screen));
}

TEST(PointSuggestion, ACopyWhosePixelsCannotBeHadIsNone) {
    MemoryScreen screen;
    const platform::HWND handle = screen.addWindow(FakeWindow::filled(90, 70, Grey));
    screen.failCall(Operation::GetDIBits);
    EXPECT_FALSE(ModuleMain::CopyClientArea(screen, handle, 90, 70));
    EXPECT_TRUE(allReleased(screen));
}

}  // namespace
}  // namespace tarnwick::testing
