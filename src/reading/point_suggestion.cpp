#include "reading/point_suggestion.h"

#include <algorithm>
#include <new>
#include <queue>
#include <span>
#include <type_traits>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/module_main.h"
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

// Counts of sign values over a set of signs, 8 bits each: "/" in the lowest byte, then "0" to "4";
// the seventh byte counts groups whose sign differs between the two copies. At most 32 signs and
// 30 differing groups, so no byte ever carries into the next.
using Tally = std::uint64_t;
constexpr Tally one(int sign) {
    return Tally{1} << (8 * (sign + 1));
}
constexpr int DifferingShift = 48;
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

// The same for `second`, taken from `first`'s where every row that decides an entry is the same
// in both copies, as most rows of a steady window are.
std::vector<std::uint8_t> changesDown(const ClientCopy& second,
                                      const std::vector<std::uint8_t>& first,
                                      const std::vector<bool>& sameRow) {
    const std::int32_t width = second.width;
    std::vector<std::uint8_t> changes(second.pixels.size(), 0);
    bool sameGroup = true;  // the rows of this group so far, and the one before it
    for (std::int32_t y = 1; y < second.height; ++y) {
        sameGroup = (y % 4 == 1 || sameGroup) && sameRow[y] && sameRow[y - 1];
        const std::size_t start = index(0, y, width);
        if (sameGroup) {
            std::copy_n(first.begin() + static_cast<std::ptrdiff_t>(start), width,
                        changes.begin() + static_cast<std::ptrdiff_t>(start));
            continue;
        }
        const COLORREF* row = &second.pixels[start];
        const COLORREF* above = row - width;
        std::uint8_t* entry = &changes[start];
        const std::uint8_t* entryAbove = entry - width;
        for (std::int32_t x = 0; x < width; ++x) {
            entry[x] =
                static_cast<std::uint8_t>((y % 4 == 1 ? 0 : entryAbove[x]) + (row[x] != above[x]));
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

}  // namespace

std::optional<ClientCopy> CopyClientArea(Screen& screen, HWND window, std::int32_t width,
                                         std::int32_t height) {
    if (width < 0 || height < 0) {
        return {};
    }
    ClientCopy copy;
    copy.width = width;
    copy.height = height;
    if (width == 0 || height == 0) {
        return copy;
    }
    try {
        copy.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, width, height);
    // A context like the reading's own, so that the pixels come out as its GetPixel gives them.
    MemoryDC memory(screen, HDC{});
    const std::int32_t rows =
        screen.GetDIBits(memory.get(), HBITMAP{image.Handle()}, width, height, copy.pixels.data());
    if (rows != height) {
        return {};
    }
    return copy;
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

namespace {

// Which pixels of one row lie under any of the rectangles: 1 for covered, 0 for not.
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

// Whether the scans through each point of a row meet a covering window: down each column a count
// of the covered pixels of the rows a scan from there covers, moved on a row at a time; along the
// row, covered pixels summed from the left.
class Cover {
  public:
    Cover(std::span<const RECT> covering, std::int32_t width)
        : covering_(covering),
          width_(width),
          marks_(static_cast<std::size_t>(width) + 1),
          down_(static_cast<std::size_t>(width), 0),
          along_(static_cast<std::size_t>(width) + 1, 0) {}

    bool any() const { return !covering_.empty(); }

    // Readies the row through points at row y, the rows before it having been readied in order
    // from the first.
    void row(std::int32_t y, bool first) {
        const auto add = [&](std::int32_t row, int sign) {
            coveredAlong(covering_, row, width_, marks_);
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
        coveredAlong(covering_, y, width_, marks_);
        for (std::int32_t x = 0; x < width_; ++x) {
            along_[x + 1] = along_[x] + marks_[x];
        }
    }
    bool covers(std::int32_t x) const {
        return down_[x] > 0 || along_[x + After + 1] - along_[x - Before] > 0;
    }

  private:
    std::span<const RECT> covering_;
    std::int32_t width_;
    std::vector<std::int32_t> marks_;
    std::vector<std::int32_t> down_;
    std::vector<std::int32_t> along_;
};

}  // namespace

namespace {

// Why two copies cannot be scored at all, or None.
NoCandidate unfit(const ClientCopy& first, const ClientCopy& second) {
    if (first.width != second.width || first.height != second.height) {
        return NoCandidate::Resized;
    }
    if (first.width < Span || first.height < Span) {
        return NoCandidate::TooSmall;
    }
    return NoCandidate::None;
}

// Whether each row is the same in both copies, as most rows of a steady window are.
std::vector<bool> rowsAlike(const ClientCopy& first, const ClientCopy& second) {
    const std::int32_t width = first.width;
    std::vector<bool> same(static_cast<std::size_t>(first.height));
    for (std::int32_t y = 0; y < first.height; ++y) {
        const auto row = first.pixels.begin() + static_cast<std::ptrdiff_t>(index(0, y, width));
        same[y] =
            std::equal(row, row + width,
                       second.pixels.begin() + static_cast<std::ptrdiff_t>(index(0, y, width)));
    }
    return same;
}

// What the pass over every point needs of a tally: the groups of 0 in the low byte, the groups
// that differ between the copies in the high one.
std::uint16_t briefOf(Tally tally) {
    return static_cast<std::uint16_t>(tallyOf(tally, 0) | (tally >> DifferingShift) << 8);
}

// The scoring of every point whose scans lie inside, a row of points at a time, in passes: the
// later groups down each column, moved on as the rows go; the groups along the row; the scores of
// the row's points, down and then along; the points whose scans a window covers dropped; the
// best of the row offered.
class PointScoring {
  public:
    PointScoring(const ClientCopy& first, const ClientCopy& second, std::span<const RECT> covering)
        : first_(first),
          second_(second),
          width_(first.width),
          left_(Before),
          right_(first.width - 1 - After),
          top_(Before),
          bottom_(first.height - 1 - After),
          sameRow_(rowsAlike(first, second)),
          firstDown_(changesDown(first)),
          secondDown_(changesDown(second, firstDown_, sameRow_)),
          down_(columns(), 0),
          downBrief_(columns(), 0),
          firstAlong_(columns()),
          secondAlong_(columns()),
          firstRest_(columns()),
          secondRest_(columns()),
          briefFrom_(columns()),
          alongSums_(static_cast<std::size_t>((width_ - 1) / 4 + 1)),
          alongBrief_(alongSums_.size()),
          downPart_(columns()),
          scores_(columns()),
          cover_(covering, width_) {
        for (std::int32_t x = left_; x <= right_; ++x) {
            for (std::int32_t k = 1; k <= LaterGroups; ++k) {
                down_[x] += groupTally(k, x);
            }
            downBrief_[x] = briefOf(down_[x]);
        }
    }

    // Scores every point of the rows through which scans fit and offers the good ones to `best`.
    void scoreAll(Best& best) {
        for (std::int32_t py = top_; py <= bottom_; ++py) {
            scoreRow(py, best);
        }
    }

    // Some point's signs were the same in both copies.
    bool anySteady() const { return steady_; }
    // A steady point with a sign above 0 was left out because a window covers its scans.
    bool anyCoveredTelling() const { return coveredTelling_; }

  private:
    std::size_t columns() const { return static_cast<std::size_t>(width_); }

    // Group k (rows 4k - 3 to 4k) of column x: its sign, and whether it differs in the copies.
    Tally groupTally(std::int32_t k, std::int32_t x) const {
        const std::size_t at = index(x, 4 * k, width_);
        return Ones[firstDown_[at] + 1] +
               (Tally{firstDown_[at] != secondDown_[at]} << DifferingShift);
    }

    void scoreRow(std::int32_t py, Best& best) {
        const std::int32_t a = py - Before;
        const std::int32_t aEnd = groupEnd(a);
        moveDownGroups(aEnd);
        // Where the rows a first sign reads are the same in both copies, so are the signs.
        const bool sameAlong = sameRow_[py];
        const bool sameDown = std::all_of(sameRow_.begin() + a, sameRow_.begin() + aEnd + 1,
                                          [](bool same) { return same; });
        readAlong(py, sameAlong);
        if (sameDown) {
            scoreDown(a, aEnd, std::false_type{});
        } else {
            scoreDown(a, aEnd, std::true_type{});
        }
        int rowBest =
            sameAlong ? scoreAlong(py, std::false_type{}) : scoreAlong(py, std::true_type{});
        // Every steady point scores at least 1.
        steady_ = steady_ || rowBest > 0;
        if (cover_.any()) {
            rowBest = dropCovered(py);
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
            downBrief_[x] = briefOf(down_[x]);
        }
        ++downGroup_;
    }

    // The changes along row py, and the tallies of its groups summed from the left, so that the
    // fifteen later groups of any scan are one difference.
    void readAlong(std::int32_t py, bool sameAlong) {
        changesAlong(first_, py, firstAlong_, firstRest_);
        if (!sameAlong) {
            changesAlong(second_, py, secondAlong_, secondRest_);
        }
        alongSums_[0] = 0;
        for (std::size_t k = 1; k < alongSums_.size(); ++k) {
            alongSums_[k] = alongSums_[k - 1] + Ones[firstAlong_[4 * k] + 1];
        }
        if (!sameAlong) {
            Tally differing = 0;
            for (std::size_t k = 1; k < alongSums_.size(); ++k) {
                differing += Tally{firstAlong_[4 * k] != secondAlong_[4 * k]} << DifferingShift;
                alongSums_[k] += differing;
            }
        }
        for (std::size_t k = 0; k + LaterGroups < alongSums_.size(); ++k) {
            alongBrief_[k] = briefOf(alongSums_[k + LaterGroups] - alongSums_[k]);
        }
        // The same laid out by where a scan along the row starts, so that the pass over every
        // point reads only consecutive entries.
        for (std::int32_t b = 0; b + Before <= right_; ++b) {
            briefFrom_[b] = alongBrief_[groupEnd(b) / 4];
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

    // Every point in plain passes without branches, counting only the signs of 0 (or "/") and
    // the groups that differ; the few points good enough to be kept are ranked after. Down the
    // columns first, which is the same work at every column.
    template <class Compare>
    void scoreDown(std::int32_t a, std::int32_t aEnd, Compare) {
        const COLORREF* firstStart = &first_.pixels[index(0, a, width_)];
        const COLORREF* secondStart = &second_.pixels[index(0, a, width_)];
        const std::uint8_t* firstDownAt = &firstDown_[index(0, a, width_)];
        const std::uint8_t* firstDownEnd = &firstDown_[index(0, aEnd, width_)];
        const std::uint8_t* secondDownAt = &secondDown_[index(0, a, width_)];
        const std::uint8_t* secondDownEnd = &secondDown_[index(0, aEnd, width_)];
        const std::uint16_t* briefs = downBrief_.data();
        std::uint16_t* parts = downPart_.data();
        for (std::int32_t px = left_; px <= right_; ++px) {
            const int sign = firstSign(firstStart[px], firstDownEnd[px], firstDownAt[px]);
            int part = briefs[px] + (sign <= 0);
            if constexpr (Compare::value) {
                part += (sign != firstSign(secondStart[px], secondDownEnd[px], secondDownAt[px]))
                        << 8;
            }
            parts[px] = static_cast<std::uint16_t>(part);
        }
    }

    // Then along the row, adding the down part: a changing point scores 0, a steady one its
    // signs above 0, plus one. Gives the best score of the row.
    template <class Compare>
    int scoreAlong(std::int32_t py, Compare) {
        // Locals, not members: the byte stores could alias those.
        const COLORREF* firstRow = &first_.pixels[index(0, py, width_)];
        const COLORREF* secondRow = &second_.pixels[index(0, py, width_)];
        const std::uint16_t* downFrom = &downPart_[Before];
        std::uint8_t* scoreFrom = &scores_[Before];
        const std::uint16_t* briefs = briefFrom_.data();
        const std::uint8_t* rest = firstRest_.data();
        const std::uint8_t* secondRests = secondRest_.data();
        const std::int32_t starts = right_ - Before + 1;
        int rowBest = 0;
        for (std::int32_t b = 0; b < starts; ++b) {
            const int sign = -1 + (firstRow[b] != ScanStartColor) + rest[b];
            int part = downFrom[b] + briefs[b] + (sign <= 0);
            if constexpr (Compare::value) {
                part += (sign != -1 + (secondRow[b] != ScanStartColor) + secondRests[b]) << 8;
            }
            const int score = part >> 8 != 0 ? 0 : SignsOfAPoint + 1 - part;
            scoreFrom[b] = static_cast<std::uint8_t>(score);
            rowBest = std::max(rowBest, score);
        }
        return rowBest;
    }

    // What other windows cover is theirs, not the window's: no point reads through it. Gives
    // the best score left in the row.
    int dropCovered(std::int32_t py) {
        cover_.row(py, py == top_);
        int rowBest = 0;
        for (std::int32_t px = left_; px <= right_; ++px) {
            if (scores_[px] > 1 && cover_.covers(px)) {
                scores_[px] = 0;
                coveredTelling_ = true;
            }
            rowBest = std::max<int>(rowBest, scores_[px]);
        }
        return rowBest;
    }

    // Ranks the row's points that are good enough to be among the best so far.
    void offerBest(std::int32_t py, int rowBest, Best& best) const {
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
            best.offer({score - 1, distinctSigns(tally),
                        std::int64_t{px} * px + std::int64_t{py} * py, py, px});
            needed = best.fewestToTake() + 1;
        }
    }

    const ClientCopy& first_;
    const ClientCopy& second_;
    const std::int32_t width_;
    // The points whose scans lie inside: from 32 to width - 32 (and height - 32).
    const std::int32_t left_;
    const std::int32_t right_;
    const std::int32_t top_;
    const std::int32_t bottom_;
    const std::vector<bool> sameRow_;
    const std::vector<std::uint8_t> firstDown_;
    const std::vector<std::uint8_t> secondDown_;
    std::vector<Tally> down_;
    std::vector<std::uint16_t> downBrief_;
    std::int32_t downGroup_ = 0;  // the group the first sign ends with, as row / 4
    std::vector<std::uint8_t> firstAlong_;
    std::vector<std::uint8_t> secondAlong_;
    std::vector<std::uint8_t> firstRest_;
    std::vector<std::uint8_t> secondRest_;
    std::vector<std::uint16_t> briefFrom_;
    std::vector<Tally> alongSums_;
    std::vector<std::uint16_t> alongBrief_;
    std::vector<std::uint16_t> downPart_;
    std::vector<std::uint8_t> scores_;
    Cover cover_;
    bool steady_ = false;
    bool coveredTelling_ = false;
};

}  // namespace

Suggestion SuggestPoints(const ClientCopy& first, const ClientCopy& second, std::size_t count,
                         std::span<const RECT> covering) {
    Suggestion suggestion;
    suggestion.none = unfit(first, second);
    if (suggestion.none != NoCandidate::None || count == 0) {
        return suggestion;
    }
    PointScoring scoring(first, second, covering);
    Best best(count);
    scoring.scoreAll(best);
    for (const Ranked& point : best.bestFirst()) {
        suggestion.points.push_back(
            {point.x, point.y, point.aboveZero, point.distinct, SignsAt(first, point.x, point.y)});
    }
    if (suggestion.points.empty()) {
        suggestion.none = scoring.anyCoveredTelling() ? NoCandidate::Covered
                          : scoring.anySteady()       ? NoCandidate::Flat
                                                      : NoCandidate::Changing;
    }
    return suggestion;
}

std::u16string RuleLinesOf(const SuggestedPoint& point, std::int32_t width, std::int32_t height) {
    rules::RuleLine line{rules::Kind::Visual,
                         {point.x, point.y},
                         0,
                         0,
                         std::string(point.signs.begin(), point.signs.end())};
    const std::u16string visual = rules::format(line);
    line.kind = rules::Kind::VisualForcingSizing;
    line.width = width;
    line.height = height;
    return visual + u"\r\n" + rules::format(line);
}

std::string whyNoPoint(NoCandidate none, std::int32_t width, std::int32_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    switch (none) {
        case NoCandidate::None:
            break;
        case NoCandidate::TooSmall:
            return "no point to suggest: the client area is " + size +
                   ", and a reading's scans need 64 x 64";
        case NoCandidate::Resized:
            return "no point to suggest: the window changed size between the two copies";
        case NoCandidate::Changing:
            return "no point to suggest: every point changed between the two copies";
        case NoCandidate::Flat:
            return "no point to suggest: every steady point reads only 0 signs";
        case NoCandidate::Covered:
            return "no point to suggest: other windows cover the scans of every point that tells "
                   "something";
    }
    return {};
}

}  // namespace tarnwick::ModuleMain
