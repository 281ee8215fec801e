#include "reading/point_suggestion.h"

#include <algorithm>
#include <functional>
#include <new>
#include <queue>
#include <span>
#include <type_traits>

#include "capture/module_capture_visual.h"
#include "platform/messages.h"
#include "platform/screen_objects.h"
#include "reading/module_main.h"
#include "reading/off_screen.h"
#include "reading/rule_line.h"
#include "reading/scan_geometry.h"

namespace tarnwick::ModuleMain {

using namespace platform;

namespace {

using reading::GroupSize;
using reading::ScanRange;

// An unclipped scan: its signs are one for the pixels up to the first end of a group, then one per
// later group. The counting below is written for groups of four.
static_assert(GroupSize == 4);
constexpr std::int32_t Before = reading::ScanBefore;
constexpr std::int32_t After = reading::ScanAfter;
constexpr std::int32_t Span = reading::ScanLength;
constexpr std::int32_t LaterGroups = Span / GroupSize - 1;
constexpr int SignsOfAPoint = 2 * Span / GroupSize;

// Counts of sign values over a set of signs, 8 bits each: "/" in the lowest byte, then "0" to "4".
// At most 32 signs, so no byte ever carries into the next.
using Tally = std::uint64_t;
constexpr Tally one(int sign) {
    return Tally{1} << (8 * (sign + 1));
}
constexpr Tally Ones[] = {one(-1), one(0), one(1), one(2), one(3), one(4)};
constexpr int tallyOf(Tally tally, int sign) {
    return static_cast<int>((tally >> (8 * (sign + 1))) & 0xFF);
}

// The first end of a group at or after `a` (a >= 0), as ScanRange::firstSign.
constexpr std::int32_t groupEnd(std::int32_t a) {
    return (a + 3) & ~3;
}
static_assert(groupEnd(5) == ScanRange{5, 68}.firstSign() && groupEnd(8) == 8);

std::size_t index(std::int32_t x, std::int32_t y, std::int32_t width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// Colour changes counted within each group of four: entry y of a line counts the changes into
// the pixels from the group's first up to y, where the groups are the pixels after one multiple
// of 4 up to the next (so entry 4k is the sign a scan writes at 4k past its first). The changes
// from `from` up to the end of its group are then the entry at the end less the one at `from`.

// Down every column, row by row: width * height entries.
std::vector<std::uint8_t> changesDown(const ClientCopy& copy) {
    const std::int32_t width = copy.width;
    std::vector<std::uint8_t> changes(copy.pixels.size(), 0);
    for (std::int32_t y = 1; y < copy.height; ++y) {
        const COLORREF* row = &copy.pixels[index(0, y, width)];
        const COLORREF* above = row - width;
        std::uint8_t* entry = &changes[index(0, y, width)];
        const std::uint8_t* entryAbove = entry - width;
        // Two loops rather than one test per pixel, so that each is a plain pass over the row.
        if (y % 4 == 1) {
            for (std::int32_t x = 0; x < width; ++x) {
                entry[x] = row[x] != above[x];
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x) {
                entry[x] = static_cast<std::uint8_t>(entryAbove[x] + (row[x] != above[x]));
            }
        }
    }
    return changes;
}

// Along row y; besides, `rest` holds at each x the changes after it up to the end of its group,
// which is what the first sign of a scan from x adds to its first pixel.
void changesAlong(const ClientCopy& copy, std::int32_t y, std::vector<std::uint8_t>& changes,
                  std::vector<std::uint8_t>& rest) {
    const COLORREF* row = &copy.pixels[index(0, y, copy.width)];
    std::uint8_t* entry = changes.data();
    std::uint8_t* after = rest.data();
    entry[0] = 0;
    after[0] = 0;
    std::int32_t x = 1;
    // A group at a time, so that nothing waits on the entry before it across groups.
    for (; x + 3 < copy.width; x += 4) {
        const int first = row[x] != row[x - 1];
        const int second = first + (row[x + 1] != row[x]);
        const int third = second + (row[x + 2] != row[x + 1]);
        const int all = third + (row[x + 3] != row[x + 2]);
        entry[x] = static_cast<std::uint8_t>(first);
        entry[x + 1] = static_cast<std::uint8_t>(second);
        entry[x + 2] = static_cast<std::uint8_t>(third);
        entry[x + 3] = static_cast<std::uint8_t>(all);
        after[x] = static_cast<std::uint8_t>(all - first);
        after[x + 1] = static_cast<std::uint8_t>(all - second);
        after[x + 2] = static_cast<std::uint8_t>(all - third);
        after[x + 3] = 0;
    }
    // A group cut short by the edge ends no scan's first sign.
    for (; x < copy.width; ++x) {
        entry[x] =
            static_cast<std::uint8_t>((x % 4 == 1 ? 0 : entry[x - 1]) + (row[x] != row[x - 1]));
        after[x] = 0;
    }
}

struct Ranked {
    int aboveZero = 0;
    int distinct = 0;
    std::int64_t distance = 0;
    std::int32_t y = 0;
    std::int32_t x = 0;
};

bool better(const Ranked& a, const Ranked& b) {
    if (a.aboveZero != b.aboveZero) {
        return a.aboveZero > b.aboveZero;
    }
    if (a.distinct != b.distinct) {
        return a.distinct > b.distinct;
    }
    if (a.distance != b.distance) {
        return a.distance < b.distance;
    }
    if (a.y != b.y) {
        return a.y < b.y;
    }
    return a.x < b.x;
}

struct Better {
    bool operator()(const Ranked& a, const Ranked& b) const { return better(a, b); }
};

// The best `count` points offered, the worst of them on top.
class Best {
  public:
    explicit Best(std::size_t count) : count_(count) {}

    // The fewest signs above 0 that a point needs to be among the best yet (never fewer than 1).
    int fewestToTake() const { return kept_.size() < count_ ? 1 : kept_.top().aboveZero; }
    // Whether `point` would be among the best yet.
    bool wouldTake(const Ranked& point) const {
        return kept_.size() < count_ || better(point, kept_.top());
    }
    void offer(const Ranked& point) {
        if (kept_.size() < count_) {
            kept_.push(point);
        } else if (better(point, kept_.top())) {
            kept_.pop();
            kept_.push(point);
        }
    }
    std::vector<Ranked> bestFirst() {
        std::vector<Ranked> points;
        for (; !kept_.empty(); kept_.pop()) {
            points.push_back(kept_.top());
        }
        std::reverse(points.begin(), points.end());
        return points;
    }

  private:
    std::size_t count_;
    std::priority_queue<Ranked, std::vector<Ranked>, Better> kept_;
};

int distinctSigns(Tally tally) {
    int distinct = 0;
    for (int sign = -1; sign <= 4; ++sign) {
        distinct += tallyOf(tally, sign) != 0;
    }
    return distinct;
}

// A copy is fetched a band of rows at a time, about two megabytes of pixels each, so that neither
// the band nor the screen's reply it comes from grows with the window.
constexpr std::int32_t BandPixels = 1 << 19;

std::int32_t bandRows(std::int32_t width) {
    return std::max<std::int32_t>(1, BandPixels / std::max<std::int32_t>(width, 1));
}

// Copies the client area as a reading does and hands its rows on a band at a time: each fetched
// into `into(first)` (room for a band from row `first`) and then given to `take(first, rows,
// pixels, differs)`. With `compared`, `differs` holds a byte a pixel of the band, not 0 where the
// screen showed something else than the window's own contents; without, it is null. False when a
// band cannot be had.
template <class Into, class Take>
bool copyInBands(Screen& screen, HWND window, std::int32_t width, std::int32_t height,
                 bool compared, Into into, Take take) {
    const std::int32_t band = bandRows(width);
    // A band's worth beside the band itself, never the area's.
    std::vector<std::uint8_t> differs(
        compared ? static_cast<std::size_t>(band) * static_cast<std::size_t>(width) : 0);
    if (compared) {
        screen.CompareNextCopyWithWindow();
    }
    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, width, height);
    // A context like the reading's own, so that the pixels come out as its GetPixel gives them.
    MemoryDC memory(screen, HDC{});
    for (std::int32_t first = 0; first < height; first += band) {
        const std::int32_t rows = std::min(band, height - first);
        COLORREF* pixels = into(first);
        const std::int32_t read =
            compared ? screen.GetDIBitsCompared(memory.get(), HBITMAP{image.Handle()}, width, first,
                                                rows, pixels, differs.data())
                     : screen.GetDIBits(memory.get(), HBITMAP{image.Handle()}, width, first, rows,
                                        pixels);
        if (read != rows) {
            return false;
        }
        take(first, rows, pixels, compared ? differs.data() : nullptr);
    }
    return true;
}

// An area of `width` x `height` not copied yet: sized, its pixels made (may throw bad_alloc).
ClientCopy sizedCopy(std::int32_t width, std::int32_t height) {
    ClientCopy copy;
    copy.width = width;
    copy.height = height;
    copy.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return copy;
}

// Fills a sized `copy` from the window a band at a time, straight into its pixels, handing each
// band to `take` as copyInBands does.
template <class Take>
bool fillCopy(Screen& screen, HWND window, ClientCopy& copy, bool compared, Take take) {
    return copy.pixels.empty() ||
           copyInBands(
               screen, window, copy.width, copy.height, compared,
               [&](std::int32_t first) { return &copy.pixels[index(0, first, copy.width)]; }, take);
}

}  // namespace

std::optional<ClientCopy> CopyClientArea(Screen& screen, HWND window, std::int32_t width,
                                         std::int32_t height) {
    if (width < 0 || height < 0) {
        return {};
    }
    try {
        ClientCopy copy = sizedCopy(width, height);
        if (!fillCopy(screen, window, copy, false,
                      [](std::int32_t, std::int32_t, const COLORREF*, const std::uint8_t*) {})) {
            return {};
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::optional<Watch> WatchClientArea(Screen& screen, HWND window, std::int32_t width,
                                     std::int32_t height) {
    if (width < 0 || height < 0) {
        return {};
    }
    try {
        Watch watch(sizedCopy(width, height));
        // Straight into the watch's first copy, so that the record of what differed is made
        // beside it and no copy is ever held twice.
        if (!fillCopy(
                screen, window, watch.first_, true,
                [&](std::int32_t first, std::int32_t rows, const COLORREF*,
                    const std::uint8_t* differs) { watch.noteDiffering(first, rows, differs); })) {
            return {};
        }
        return watch;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool AddCopy(Watch& watch, Screen& screen, HWND window, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        return false;
    }
    if (!watch.begin(width, height)) {
        return true;
    }
    std::vector<COLORREF> band;
    try {
        band.resize(static_cast<std::size_t>(bandRows(width)) * static_cast<std::size_t>(width));
        return copyInBands(
            screen, window, width, height, true, [&](std::int32_t) { return band.data(); },
            [&](std::int32_t first, std::int32_t rows, const COLORREF* pixels,
                const std::uint8_t* differs) {
                watch.note(first, rows, pixels);
                watch.noteDiffering(first, rows, differs);
            });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::u16string SignsAt(const ClientCopy& copy, std::int32_t x, std::int32_t y) {
    std::u16string signs;
    const auto scan = [&](const ScanRange& range, auto pixel) {
        COLORREF last = ScanStartColor;
        int counter = -1;
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            const COLORREF colour = pixel(static_cast<std::int32_t>(i));
            if (colour != last) {
                last = colour;
                ++counter;
            }
            if (reading::endsGroup(i)) {
                signs += static_cast<char16_t>(u'0' + counter);
                counter = 0;
            }
        }
    };
    scan(ScanRange::through(y, copy.height), [&](std::int32_t row) { return copy.at(x, row); });
    scan(ScanRange::through(x, copy.width),
         [&](std::int32_t column) { return copy.at(column, y); });
    return signs;
}

Watch::Watch(ClientCopy first) : first_(std::move(first)) {}

bool Watch::begin(std::int32_t width, std::int32_t height) {
    ++copies_;
    if (width != first_.width || height != first_.height) {
        resized_ = true;
        return false;
    }
    return !first_.pixels.empty();
}

void Watch::add(const ClientCopy& later) {
    if (begin(later.width, later.height)) {
        note(0, later.height, later.pixels.data());
    }
}

void Watch::note(std::int32_t first, std::int32_t rows, const COLORREF* pixels) {
    const std::int32_t width = first_.width;
    for (std::int32_t y = first; y < first + rows; ++y, pixels += width) {
        const COLORREF* row = &first_.pixels[index(0, y, width)];
        // Most rows of a window stay as they were; the record is made only once one does not.
        if (std::equal(row, row + width, pixels)) {
            continue;
        }
        std::uint64_t* marks = changedMarks(y);
        // Sixty-four pixels a word; the words whose pixels are all as they were are passed over
        // whole, which is most of a changed row.
        for (std::int32_t x = 0; x < width; x += 64) {
            const std::int32_t end = std::min(x + 64, width);
            if (std::equal(row + x, row + end, pixels + x)) {
                continue;
            }
            std::uint64_t word = 0;
            for (std::int32_t i = x; i < end; ++i) {
                word |= std::uint64_t{row[i] != pixels[i]} << (i - x);
            }
            marks[x / 64] |= word;
        }
    }
}

void Watch::noteDiffering(std::int32_t first, std::int32_t rows, const std::uint8_t* differs) {
    if (differs == nullptr) {
        return;
    }
    const std::int32_t width = first_.width;
    for (std::int32_t y = first; y < first + rows; ++y, differs += width) {
        // Without a compositor, or away from its shadows, every byte is 0.
        if (std::all_of(differs, differs + width, [](std::uint8_t d) { return d == 0; })) {
            continue;
        }
        differed_ = true;
        std::uint64_t* marks = changedMarks(y);
        for (std::int32_t x = 0; x < width; ++x) {
            marks[x / 64] |= std::uint64_t{differs[x] != 0} << (x % 64);
        }
    }
}

std::uint64_t* Watch::changedMarks(std::int32_t y) {
    if (changed_.empty()) {
        rowWords_ = static_cast<std::size_t>(first_.width + 63) / 64;
        changed_.assign(rowWords_ * static_cast<std::size_t>(first_.height), 0);
        rowChanged_.assign(static_cast<std::size_t>(first_.height), false);
    }
    rowChanged_[static_cast<std::size_t>(y)] = true;
    return &changed_[rowWords_ * static_cast<std::size_t>(y)];
}

bool Watch::changedRow(std::int32_t y, std::vector<std::int32_t>& marks) const {
    if (changed_.empty() || !rowChanged_[static_cast<std::size_t>(y)]) {
        return false;
    }
    const std::uint64_t* words = &changed_[rowWords_ * static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < first_.width; ++x) {
        marks[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(words[x / 64] >> (x % 64) & 1);
    }
    return true;
}

bool Watch::changedAt(std::int32_t x, std::int32_t y) const {
    return !changed_.empty() &&
           (changed_[rowWords_ * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 64)] >>
                (x % 64) &
            1) != 0;
}

std::size_t Watch::bytes() const {
    return first_.pixels.capacity() * sizeof(COLORREF) +
           changed_.capacity() * sizeof(std::uint64_t) + rowChanged_.capacity() / 8;
}

namespace {

// Which pixels of one row are blocked, 1 for blocked and 0 for not, the row given in full; false,
// leaving the marks as they were, when none is.
using RowMarks = std::function<bool(std::int32_t y, std::vector<std::int32_t>& marks)>;

// Which pixels of one row lie under any of the rectangles.
void coveredAlong(std::span<const RECT> covering, std::int32_t y, std::int32_t width,
                  std::vector<std::int32_t>& marks) {
    std::fill(marks.begin(), marks.end(), 0);
    for (const RECT& rect : covering) {
        const std::int32_t from = std::clamp(rect.left, 0, width);
        const std::int32_t to = std::clamp(rect.right, 0, width);
        if (y >= rect.top && y < rect.bottom && from < to) {
            ++marks[from];
            --marks[to];
        }
    }
    std::int32_t depth = 0;
    for (std::int32_t x = 0; x < width; ++x) {
        depth += marks[x];
        marks[x] = depth > 0;
    }
}

// Whether the scans through each point of a row meet a blocked pixel: down each column a count
// of the blocked pixels of the rows a scan from there covers, moved on a row at a time; along the
// row, blocked pixels summed from the left.
class Blocked {
  public:
    Blocked(RowMarks marksOf, std::int32_t width, std::int32_t height)
        : marksOf_(std::move(marksOf)),
          width_(width),
          height_(height),
          marks_(static_cast<std::size_t>(width) + 1),
          down_(static_cast<std::size_t>(width), 0),
          along_(static_cast<std::size_t>(width) + 1, 0) {}

    // Readies the row through points at row y, the rows before it having been readied in order
    // from the first.
    void row(std::int32_t y, bool first) {
        const auto add = [&](std::int32_t row, int sign) {
            if (row < 0 || row >= height_ || !marksOf_(row, marks_)) {
                return;
            }
            for (std::int32_t x = 0; x < width_; ++x) {
                down_[x] += sign * marks_[x];
            }
        };
        if (first) {
            for (std::int32_t row = y - Before; row < y + After; ++row) {
                add(row, 1);
            }
        } else {
            add(y - Before - 1, -1);
        }
        add(y + After, 1);
        alongAny_ = marksOf_(y, marks_);
        if (alongAny_) {
            for (std::int32_t x = 0; x < width_; ++x) {
                along_[x + 1] = along_[x] + marks_[x];
            }
        }
    }
    bool blocks(std::int32_t x) const {
        return down_[x] > 0 ||
               (alongAny_ &&
                along_[std::min(x + After + 1, width_)] - along_[std::max(x - Before, 0)] > 0);
    }

  private:
    RowMarks marksOf_;
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::int32_t> marks_;
    std::vector<std::int32_t> down_;
    std::vector<std::int32_t> along_;
    bool alongAny_ = false;
};

RowMarks coveredRows(std::span<const RECT> covering, std::int32_t width) {
    return [covering, width](std::int32_t y, std::vector<std::int32_t>& marks) {
        if (std::none_of(covering.begin(), covering.end(),
                         [&](const RECT& rect) { return y >= rect.top && y < rect.bottom; })) {
            return false;
        }
        coveredAlong(covering, y, width, marks);
        return true;
    };
}

RowMarks changedRows(const Watch& watch) {
    return [&watch](std::int32_t y, std::vector<std::int32_t>& marks) {
        return watch.changedRow(y, marks);
    };
}

// What the pass over every point needs of a tally: the groups of 0 (or "/").
std::uint8_t zerosOf(Tally tally) {
    return static_cast<std::uint8_t>(tallyOf(tally, 0));
}

// The scoring of every point whose scans lie inside, a row of points at a time, in passes: the
// later groups down each column, moved on as the rows go; the groups along the row; the scores of
// the row's points, down and then along; the points whose scans met a change during the watch or
// a covering window dropped; the best of the row offered.
class PointScoring {
  public:
    PointScoring(const Watch& watch, std::span<const RECT> covering, const Accept& accept)
        : first_(watch.first()),
          width_(first_.width),
          left_(Before),
          right_(first_.width - 1 - After),
          top_(Before),
          bottom_(first_.height - 1 - After),
          firstDown_(changesDown(first_)),
          down_(columns(), 0),
          downZeros_(columns(), 0),
          firstAlong_(columns()),
          firstRest_(columns()),
          zerosFrom_(columns()),
          alongSums_(static_cast<std::size_t>((width_ - 1) / 4 + 1)),
          alongZeros_(alongSums_.size()),
          downPart_(columns()),
          scores_(columns()),
          changing_(watch.anyChange()),
          changed_(changedRows(watch), width_, first_.height),
          covered_(!covering.empty()),
          cover_(coveredRows(covering, width_), width_, first_.height),
          accept_(accept) {
        for (std::int32_t x = left_; x <= right_; ++x) {
            for (std::int32_t k = 1; k <= LaterGroups; ++k) {
                down_[x] += groupTally(k, x);
            }
            downZeros_[x] = zerosOf(down_[x]);
        }
    }

    // Scores every point of the rows through which scans fit and offers the good ones to `best`.
    void scoreAll(Best& best) {
        for (std::int32_t py = top_; py <= bottom_; ++py) {
            scoreRow(py, best);
        }
    }

    // Some point's scans stayed the same through the watch.
    bool anySteady() const { return steady_; }
    // A steady point with a sign above 0 was left out because a window covers its scans.
    bool anyCoveredTelling() const { return coveredTelling_; }
    // A steady, uncovered point that tells something was refused by the examples or
    // counter-examples.
    bool anyRefused() const { return refused_; }

  private:
    std::size_t columns() const { return static_cast<std::size_t>(width_); }

    // Group k (rows 4k - 3 to 4k) of column x: its sign.
    Tally groupTally(std::int32_t k, std::int32_t x) const {
        return Ones[firstDown_[index(x, 4 * k, width_)] + 1];
    }

    void scoreRow(std::int32_t py, Best& best) {
        const std::int32_t a = py - Before;
        const std::int32_t aEnd = groupEnd(a);
        moveDownGroups(aEnd);
        readAlong(py);
        scoreDown(a, aEnd);
        int rowBest = scoreAlong(py);
        if (changing_) {
            rowBest = drop(changed_, py, 0, nullptr);
        }
        // Every steady point scores at least 1.
        steady_ = steady_ || rowBest > 0;
        if (covered_) {
            rowBest = drop(cover_, py, 1, &coveredTelling_);
        }
        offerBest(py, rowBest, best);
    }

    // The fifteen later groups of the vertical scan through each column, for the rows the scan
    // now starts at; they move on by one group whenever the start passes a multiple of 4.
    void moveDownGroups(std::int32_t aEnd) {
        if (aEnd / 4 == downGroup_) {
            return;
        }
        for (std::int32_t x = left_; x <= right_; ++x) {
            down_[x] += groupTally(downGroup_ + 1 + LaterGroups, x) - groupTally(downGroup_ + 1, x);
            downZeros_[x] = zerosOf(down_[x]);
        }
        ++downGroup_;
    }

    // The changes along row py, and the tallies of its groups summed from the left, so that the
    // fifteen later groups of any scan are one difference.
    void readAlong(std::int32_t py) {
        changesAlong(first_, py, firstAlong_, firstRest_);
        alongSums_[0] = 0;
        for (std::size_t k = 1; k < alongSums_.size(); ++k) {
            alongSums_[k] = alongSums_[k - 1] + Ones[firstAlong_[4 * k] + 1];
        }
        for (std::size_t k = 0; k + LaterGroups < alongSums_.size(); ++k) {
            alongZeros_[k] = zerosOf(alongSums_[k + LaterGroups] - alongSums_[k]);
        }
        // The same laid out by where a scan along the row starts, so that the pass over every
        // point reads only consecutive entries.
        for (std::int32_t b = 0; b + Before <= right_; ++b) {
            zerosFrom_[b] = alongZeros_[groupEnd(b) / 4];
        }
    }

    // The first sign of a scan from `from`: its first pixel against the start colour (which
    // lifts the counter from -1 to 0 only), then the changes up to the end of its group.
    static int firstSign(COLORREF pixel, int atEnd, int atFrom) {
        return -1 + (pixel != ScanStartColor) + atEnd - atFrom;
    }
    int signDownAt(std::int32_t a, std::int32_t aEnd, std::int32_t px) const {
        return firstSign(first_.pixels[index(px, a, width_)], firstDown_[index(px, aEnd, width_)],
                         firstDown_[index(px, a, width_)]);
    }
    int signAlongAt(std::int32_t py, std::int32_t px) const {
        const std::int32_t b = px - Before;
        return -1 + (first_.pixels[index(b, py, width_)] != ScanStartColor) + firstRest_[b];
    }

    // Every point in plain passes without branches, counting only the signs of 0 (or "/"); the
    // few points good enough to be kept are ranked after. Down the columns first, which is the
    // same work at every column.
    void scoreDown(std::int32_t a, std::int32_t aEnd) {
        const COLORREF* firstStart = &first_.pixels[index(0, a, width_)];
        const std::uint8_t* firstDownAt = &firstDown_[index(0, a, width_)];
        const std::uint8_t* firstDownEnd = &firstDown_[index(0, aEnd, width_)];
        const std::uint8_t* zeros = downZeros_.data();
        std::uint8_t* parts = downPart_.data();
        for (std::int32_t px = left_; px <= right_; ++px) {
            const int sign = firstSign(firstStart[px], firstDownEnd[px], firstDownAt[px]);
            parts[px] = static_cast<std::uint8_t>(zeros[px] + (sign <= 0));
        }
    }

    // Then along the row, adding the down part: a point scores its signs above 0, plus one.
    // Gives the best score of the row.
    int scoreAlong(std::int32_t py) {
        // Locals, not members: the byte stores could alias those.
        const COLORREF* firstRow = &first_.pixels[index(0, py, width_)];
        const std::uint8_t* downFrom = &downPart_[Before];
        std::uint8_t* scoreFrom = &scores_[Before];
        const std::uint8_t* zeros = zerosFrom_.data();
        const std::uint8_t* rest = firstRest_.data();
        const std::int32_t starts = right_ - Before + 1;
        int rowBest = 0;
        for (std::int32_t b = 0; b < starts; ++b) {
            const int sign = -1 + (firstRow[b] != ScanStartColor) + rest[b];
            const int score = SignsOfAPoint + 1 - (downFrom[b] + zeros[b] + (sign <= 0));
            scoreFrom[b] = static_cast<std::uint8_t>(score);
            rowBest = std::max(rowBest, score);
        }
        return rowBest;
    }

    // Drops the points of the row whose scores are above `keep` and whose scans meet what
    // `blocked` marks, noting in `dropped` that it dropped one. Gives the best score left.
    int drop(Blocked& blocked, std::int32_t py, int keep, bool* dropped) {
        blocked.row(py, py == top_);
        int rowBest = 0;
        for (std::int32_t px = left_; px <= right_; ++px) {
            if (scores_[px] > keep && blocked.blocks(px)) {
                scores_[px] = 0;
                if (dropped != nullptr) {
                    *dropped = true;
                }
            }
            rowBest = std::max<int>(rowBest, scores_[px]);
        }
        return rowBest;
    }

    // Ranks the row's points that are good enough to be among the best so far.
    void offerBest(std::int32_t py, int rowBest, Best& best) {
        const std::int32_t a = py - Before;
        const std::int32_t aEnd = groupEnd(a);
        // The fewest signs above 0, plus one, that a point needs to be kept.
        int needed = best.fewestToTake() + 1;
        for (std::int32_t px = left_; rowBest >= needed && px <= right_; ++px) {
            const int score = scores_[px];
            if (score < needed) {
                continue;
            }
            const std::int32_t end = groupEnd(px - Before) / 4;
            const Tally tally = down_[px] + alongSums_[end + LaterGroups] - alongSums_[end] +
                                Ones[signDownAt(a, aEnd, px) + 1] + Ones[signAlongAt(py, px) + 1];
            const Ranked point{score - 1, distinctSigns(tally),
                               std::int64_t{px} * px + std::int64_t{py} * py, py, px};
            if (accept_ && best.wouldTake(point)) {
                const SuggestedPoint candidate{px, py, point.aboveZero, point.distinct,
                                               SignsAt(first_, px, py)};
                if (!accept_(candidate)) {
                    refused_ = true;
                    continue;
                }
            }
            best.offer(point);
            needed = best.fewestToTake() + 1;
        }
    }

    const ClientCopy& first_;
    const std::int32_t width_;
    // The points whose scans lie inside: from 32 to width - 32 (and height - 32).
    const std::int32_t left_;
    const std::int32_t right_;
    const std::int32_t top_;
    const std::int32_t bottom_;
    const std::vector<std::uint8_t> firstDown_;
    std::vector<Tally> down_;
    std::vector<std::uint8_t> downZeros_;
    std::int32_t downGroup_ = 0;  // the group the first sign ends with, as row / 4
    std::vector<std::uint8_t> firstAlong_;
    std::vector<std::uint8_t> firstRest_;
    std::vector<std::uint8_t> zerosFrom_;
    std::vector<Tally> alongSums_;
    std::vector<std::uint8_t> alongZeros_;
    std::vector<std::uint8_t> downPart_;
    std::vector<std::uint8_t> scores_;
    const bool changing_;
    Blocked changed_;
    const bool covered_;
    Blocked cover_;
    const Accept& accept_;
    bool steady_ = false;
    bool coveredTelling_ = false;
    bool refused_ = false;
};

// Whether any pixel of the scans through (x, y), as far as the client area holds them, passes
// `test`.
template <class Test>
bool anyOnScans(const ClientCopy& copy, std::int32_t x, std::int32_t y, Test test) {
    const ScanRange rows = ScanRange::through(y, copy.height);
    const ScanRange columns = ScanRange::through(x, copy.width);
    for (std::int64_t row = rows.first; row <= rows.last; ++row) {
        if (test(x, static_cast<std::int32_t>(row))) {
            return true;
        }
    }
    for (std::int64_t column = columns.first; column <= columns.last; ++column) {
        if (test(static_cast<std::int32_t>(column), y)) {
            return true;
        }
    }
    return false;
}

// The points whose scans the client area cuts short, each read the plain way: they are few
// beside the whole ones (a band 32 pixels deep along each edge), and only looked at when the
// whole ones are not enough.
class EdgeScoring {
  public:
    EdgeScoring(const Watch& watch, std::span<const RECT> covering, const Accept& accept)
        : watch_(watch), covering_(covering), accept_(accept) {}

    void scoreAll(Best& best) {
        const ClientCopy& copy = watch_.first();
        for (std::int32_t y = 0; y < copy.height; ++y) {
            const bool inner = y >= Before && y + After < copy.height;
            for (std::int32_t x = 0; x < copy.width; ++x) {
                if (inner && x == Before && x + After < copy.width) {
                    // Skip the whole points of the row.
                    x = copy.width - After - 1;
                    continue;
                }
                score(x, y, best);
            }
        }
    }

    bool anySteady() const { return steady_; }
    bool anyCoveredTelling() const { return coveredTelling_; }
    bool anyRefused() const { return refused_; }

  private:
    template <class Test>
    bool anyOnScans(std::int32_t x, std::int32_t y, Test test) const {
        return ModuleMain::anyOnScans(watch_.first(), x, y, test);
    }

    void score(std::int32_t x, std::int32_t y, Best& best) {
        if (watch_.anyChange() && anyOnScans(x, y, [&](std::int32_t px, std::int32_t py) {
                return watch_.changedAt(px, py);
            })) {
            return;
        }
        steady_ = true;
        SuggestedPoint point{x, y, 0, 0, SignsAt(watch_.first(), x, y), false};
        std::u16string values = point.signs;
        for (const char16_t sign : point.signs) {
            point.aboveZero += sign > u'0';
        }
        if (point.aboveZero == 0) {
            return;
        }
        std::sort(values.begin(), values.end());
        point.distinct =
            static_cast<int>(std::unique(values.begin(), values.end()) - values.begin());
        if (anyOnScans(x, y, [&](std::int32_t px, std::int32_t py) {
                return std::any_of(covering_.begin(), covering_.end(), [&](const RECT& r) {
                    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
                });
            })) {
            coveredTelling_ = true;
            return;
        }
        const Ranked ranked{point.aboveZero, point.distinct,
                            std::int64_t{x} * x + std::int64_t{y} * y, y, x};
        if (!best.wouldTake(ranked)) {
            return;
        }
        if (accept_ && !accept_(point)) {
            refused_ = true;
            return;
        }
        best.offer(ranked);
    }

    const Watch& watch_;
    std::span<const RECT> covering_;
    const Accept& accept_;
    bool steady_ = false;
    bool coveredTelling_ = false;
    bool refused_ = false;
};

void addPoints(const ClientCopy& copy, Best& best, bool wholePoints,
               std::vector<SuggestedPoint>& points) {
    for (const Ranked& point : best.bestFirst()) {
        points.push_back({point.x, point.y, point.aboveZero, point.distinct,
                          SignsAt(copy, point.x, point.y), wholePoints});
    }
}

}  // namespace

Suggestion SuggestPoints(const Watch& watch, std::size_t count, std::span<const RECT> covering,
                         const Accept& accept) {
    Suggestion suggestion;
    const ClientCopy& first = watch.first();
    if (watch.resized()) {
        suggestion.none = NoCandidate::Resized;
        return suggestion;
    }
    if (first.width == 0 || first.height == 0) {
        suggestion.none = NoCandidate::TooSmall;
        return suggestion;
    }
    if (count == 0) {
        return suggestion;
    }
    bool steady = false;
    bool coveredTelling = false;
    bool refused = false;
    if (first.width >= Span && first.height >= Span) {
        PointScoring scoring(watch, covering, accept);
        Best best(count);
        scoring.scoreAll(best);
        addPoints(first, best, true, suggestion.points);
        steady = scoring.anySteady();
        coveredTelling = scoring.anyCoveredTelling();
        refused = scoring.anyRefused();
    }
    if (suggestion.points.size() < count) {
        EdgeScoring scoring(watch, covering, accept);
        Best best(count - suggestion.points.size());
        scoring.scoreAll(best);
        addPoints(first, best, false, suggestion.points);
        steady = steady || scoring.anySteady();
        coveredTelling = coveredTelling || scoring.anyCoveredTelling();
        refused = refused || scoring.anyRefused();
    }
    if (suggestion.points.empty()) {
        suggestion.none = refused                ? NoCandidate::Refused
                          : coveredTelling       ? NoCandidate::Covered
                          : steady               ? NoCandidate::Flat
                          : watch.anyDiffering() ? NoCandidate::Differing
                                                 : NoCandidate::Changing;
    }
    return suggestion;
}

Suggestion SuggestPoints(const ClientCopy& first, const ClientCopy& second, std::size_t count,
                         std::span<const RECT> covering) {
    Watch watch(first);
    watch.add(second);
    return SuggestPoints(watch, count, covering);
}

bool HoldsIn(const Watch& watch, std::span<const RECT> covering, const SuggestedPoint& point) {
    const ClientCopy& copy = watch.first();
    if (watch.resized() || point.x < 0 || point.y < 0 || point.x >= copy.width ||
        point.y >= copy.height) {
        return false;
    }
    const auto meets = [&](std::int32_t x, std::int32_t y) {
        return watch.changedAt(x, y) ||
               std::any_of(covering.begin(), covering.end(), [&](const RECT& r) {
                   return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
               });
    };
    return !anyOnScans(copy, point.x, point.y, meets) &&
           SignsAt(copy, point.x, point.y) == point.signs;
}

void AddOffScreen(Screen& screen, HWND window, std::vector<RECT>& covering) {
    RECT client;
    POINT origin;
    std::vector<RECT> monitors;
    if (screen.GetClientRect(window, client) && screen.ClientToScreen(window, origin) &&
        screen.GetMonitorRects(monitors)) {
        const std::vector<RECT> off = reading::offScreen(monitors, origin, client);
        covering.insert(covering.end(), off.begin(), off.end());
    }
}

Accept HoldsInAll(std::span<const Example> others) {
    if (others.empty()) {
        return {};
    }
    return [others](const SuggestedPoint& point) {
        return std::all_of(others.begin(), others.end(), [&](const Example& example) {
            return HoldsIn(example.watch, example.above, point);
        });
    };
}

std::vector<HWND> CounterExamples(std::span<const ShownWindow> shown,
                                  std::span<const HWND> examples) {
    const auto isExample = [&](HWND window) {
        return std::find(examples.begin(), examples.end(), window) != examples.end();
    };
    const auto first = std::find_if(shown.begin(), shown.end(), [&](const ShownWindow& window) {
        return !examples.empty() && window.window == examples.front();
    });
    std::vector<HWND> counters;
    for (const ShownWindow& window : shown) {
        if (!isExample(window.window) &&
            (first == shown.end() || window.program != first->program)) {
            counters.push_back(window.window);
        }
    }
    return counters;
}

bool MatchedBy(Screen& screen, HWND window, const SuggestedPoint& point) {
    WindowRequest request;
    request.window = window;
    request.at = POINT{point.x, point.y};
    request.covered = true;
    const WindowReading reading = ReadWindow(screen, request);
    if (reading.verdict != Verdict::Whole || reading.covered.any() || reading.offScreen.any()) {
        return false;
    }
    return std::u16string_view(reading.lines).substr(0, reading.lines.find(u"\r\n")) ==
           VisualLineOf(point);
}

bool IsWeak(const SuggestedPoint& point) {
    return point.aboveZero < WeakBelow;
}

std::u16string VisualLineOf(const SuggestedPoint& point) {
    return rules::format({rules::Kind::Visual,
                          {point.x, point.y},
                          0,
                          0,
                          std::string(point.signs.begin(), point.signs.end())});
}

std::u16string RuleLinesOf(const SuggestedPoint& point, std::int32_t width, std::int32_t height) {
    rules::RuleLine line{rules::Kind::VisualForcingSizing,
                         {point.x, point.y},
                         width,
                         height,
                         std::string(point.signs.begin(), point.signs.end())};
    return VisualLineOf(point) + u"\r\n" + rules::format(line);
}

std::string whyNoPoint(NoCandidate none, std::int32_t width, std::int32_t height) {
    using platform::translate;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    switch (none) {
        case NoCandidate::None:
            break;
        case NoCandidate::TooSmall:
            // Translators: %1 is the client size, as "20 x 10".
            return platform::fill(translate("no point to suggest: the client area is %1"), {size});
        case NoCandidate::Resized:
            return translate("no point to suggest: the window changed size while it was watched");
        case NoCandidate::Changing:
            return translate(
                "no point to suggest: every point changed while the window was watched");
        case NoCandidate::Differing:
            return translate(
                "no point to suggest: every point changed or showed a shadow or a fading window "
                "while the window was watched");
        case NoCandidate::Flat:
            return translate("no point to suggest: every steady point reads only 0 signs");
        case NoCandidate::Covered:
            return translate(
                "no point to suggest: other windows cover the scans of every point that tells "
                "something");
        case NoCandidate::Refused:
            return translate(
                "no point to suggest: no steady point gives a rule that holds in every example "
                "and matches no other program's window");
    }
    return {};
}

}  // namespace tarnwick::ModuleMain
