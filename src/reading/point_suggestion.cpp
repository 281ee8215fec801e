#include "reading/point_suggestion.h"

#include <algorithm>
#include <new>
#include <queue>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/module_main.h"

namespace tarnwick::ModuleMain {

using namespace platform;

namespace {

// An unclipped scan: 32 pixels before the point, the point and 31 after it; 16 signs, the first
// for the pixels up to the first multiple of 4, then one per group of four.
constexpr std::int32_t Before = 32;
constexpr std::int32_t After = 31;
constexpr std::int32_t Span = Before + After + 1;
constexpr std::int32_t LaterGroups = 15;

// Counts of sign values over a set of signs, 8 bits each: "/" in the lowest byte, then "0" to "4";
// the seventh byte counts groups whose sign differs between the two copies. At most 32 signs and
// 30 differing groups, so no byte ever carries into the next.
using Tally = std::uint64_t;
constexpr Tally one(int sign) {
    return Tally{1} << (8 * (sign + 1));
}
constexpr int DifferingShift = 48;
constexpr int tallyOf(Tally tally, int sign) {
    return static_cast<int>((tally >> (8 * (sign + 1))) & 0xFF);
}

// The first multiple of 4 at or after `a` (a >= 0).
constexpr std::int32_t groupEnd(std::int32_t a) {
    return (a + 3) & ~3;
}

std::size_t index(std::int32_t x, std::int32_t y, std::int32_t width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// The changes down every column, summed per group: entry (k, x) holds the changes between rows
// 4k - 4 and 4k of column x, that is the sign a vertical scan writes at row 4k past its first.
std::vector<std::uint8_t> columnGroups(const ClientCopy& copy) {
    const std::int32_t width = copy.width;
    const std::int32_t groups = (copy.height - 1) / 4 + 1;
    std::vector<std::uint8_t> sums(static_cast<std::size_t>(groups) * width, 0);
    for (std::int32_t y = 1; y < copy.height; ++y) {
        const std::int32_t k = groupEnd(y) / 4;
        if (k >= groups) {
            break;  // past the last multiple of 4: never reported
        }
        const COLORREF* row = &copy.pixels[index(0, y, width)];
        const COLORREF* above = row - width;
        std::uint8_t* sum = &sums[index(0, k, width)];
        for (std::int32_t x = 0; x < width; ++x) {
            sum[x] = static_cast<std::uint8_t>(sum[x] + (row[x] != above[x]));
        }
    }
    return sums;
}

// The first sign of a vertical scan starting at row `a`, for every column from `left` to `right`.
void firstSignsDown(const ClientCopy& copy, std::int32_t a, std::int32_t left, std::int32_t right,
                    std::vector<std::int8_t>& signs) {
    const std::int32_t width = copy.width;
    const COLORREF* start = &copy.pixels[index(0, a, width)];
    for (std::int32_t x = left; x <= right; ++x) {
        signs[x] = static_cast<std::int8_t>(-1 + (start[x] != ScanStartColor));
    }
    for (std::int32_t y = a + 1; y <= groupEnd(a); ++y) {
        const COLORREF* row = &copy.pixels[index(0, y, width)];
        const COLORREF* above = row - width;
        for (std::int32_t x = left; x <= right; ++x) {
            signs[x] = static_cast<std::int8_t>(signs[x] + (row[x] != above[x]));
        }
    }
}

// Changes along row y counted from column 0: entry x holds the changes up to column x.
void rowChanges(const ClientCopy& copy, std::int32_t y, std::vector<std::uint32_t>& changes) {
    const COLORREF* row = &copy.pixels[index(0, y, copy.width)];
    changes[0] = 0;
    for (std::int32_t x = 1; x < copy.width; ++x) {
        changes[x] = changes[x - 1] + (row[x] != row[x - 1]);
    }
}

// The first sign of a horizontal scan along row y starting at column a.
int firstSignAlong(const ClientCopy& copy, std::int32_t y, std::int32_t a,
                   const std::vector<std::uint32_t>& changes) {
    return -1 + (copy.at(a, y) != ScanStartColor) +
           static_cast<int>(changes[groupEnd(a)] - changes[a]);
}

int groupAlong(const std::vector<std::uint32_t>& changes, std::int32_t end) {
    return static_cast<int>(changes[end] - changes[end - 4]);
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

    // Whether a point with this many signs above 0 can still be among the best.
    bool mayTake(int aboveZero) const {
        return kept_.size() < count_ || aboveZero >= kept_.top().aboveZero;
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
    const auto scan = [&](std::int32_t first, auto pixel) {
        COLORREF last = ScanStartColor;
        int counter = -1;
        for (std::int32_t i = first; i < first + Span; ++i) {
            const COLORREF colour = pixel(i);
            if (colour != last) {
                last = colour;
                ++counter;
            }
            if (i % 4 == 0) {
                signs += static_cast<char16_t>(u'0' + counter);
                counter = 0;
            }
        }
    };
    scan(y - Before, [&](std::int32_t row) { return copy.at(x, row); });
    scan(x - Before, [&](std::int32_t column) { return copy.at(column, y); });
    return signs;
}

Suggestion SuggestPoints(const ClientCopy& first, const ClientCopy& second, std::size_t count) {
    Suggestion suggestion;
    if (first.width != second.width || first.height != second.height) {
        suggestion.none = NoCandidate::Resized;
        return suggestion;
    }
    const std::int32_t width = first.width;
    const std::int32_t height = first.height;
    if (width < Span || height < Span) {
        suggestion.none = NoCandidate::TooSmall;
        return suggestion;
    }
    if (count == 0) {
        return suggestion;
    }
    // Points whose scans lie inside: from 32 to width - 32 (and height - 32).
    const std::int32_t left = Before;
    const std::int32_t right = width - 1 - After;
    const std::int32_t top = Before;
    const std::int32_t bottom = height - 1 - After;

    const std::vector<std::uint8_t> groupsFirst = columnGroups(first);
    const std::vector<std::uint8_t> groupsSecond = columnGroups(second);
    const auto groupTally = [&](std::int32_t k, std::int32_t x) {
        const std::size_t at = index(x, k, width);
        return one(groupsFirst[at]) +
               (Tally{groupsFirst[at] != groupsSecond[at]} << DifferingShift);
    };

    // The fifteen later groups of the vertical scan through each column, for the rows the scan
    // currently starts at; they move on by one group whenever the start passes a multiple of 4.
    std::vector<Tally> down(static_cast<std::size_t>(width), 0);
    std::int32_t downGroup = 0;  // the group the first sign ends with, as row / 4
    for (std::int32_t x = left; x <= right; ++x) {
        for (std::int32_t k = 1; k <= LaterGroups; ++k) {
            down[x] += groupTally(k, x);
        }
    }

    std::vector<std::int8_t> firstDown(static_cast<std::size_t>(width));
    std::vector<std::int8_t> secondDown(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> firstAlong(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> secondAlong(static_cast<std::size_t>(width));
    bool steady = false;
    Best best(count);

    for (std::int32_t py = top; py <= bottom; ++py) {
        const std::int32_t a = py - Before;
        if (groupEnd(a) / 4 != downGroup) {
            for (std::int32_t x = left; x <= right; ++x) {
                down[x] +=
                    groupTally(downGroup + 1 + LaterGroups, x) - groupTally(downGroup + 1, x);
            }
            ++downGroup;
        }
        firstSignsDown(first, a, left, right, firstDown);
        firstSignsDown(second, a, left, right, secondDown);
        rowChanges(first, py, firstAlong);
        rowChanges(second, py, secondAlong);

        const auto alongTally = [&](std::int32_t end) {
            const int sign = groupAlong(firstAlong, end);
            return one(sign) + (Tally{sign != groupAlong(secondAlong, end)} << DifferingShift);
        };
        Tally along = 0;
        std::int32_t alongGroup = 0;
        for (std::int32_t k = 1; k <= LaterGroups; ++k) {
            along += alongTally(4 * k);
        }

        for (std::int32_t px = left; px <= right; ++px) {
            const std::int32_t b = px - Before;
            if (groupEnd(b) / 4 != alongGroup) {
                along += alongTally(4 * (alongGroup + 1 + LaterGroups)) -
                         alongTally(4 * (alongGroup + 1));
                ++alongGroup;
            }
            const int signDown = firstDown[px];
            const int signAlong = firstSignAlong(first, py, b, firstAlong);
            const Tally tally = down[px] + along + one(signDown) + one(signAlong);
            if (signDown != secondDown[px] ||
                signAlong != firstSignAlong(second, py, b, secondAlong) ||
                (tally >> DifferingShift) != 0) {
                continue;  // changing
            }
            steady = true;
            const int aboveZero = 2 * Span / 4 - tallyOf(tally, -1) - tallyOf(tally, 0);
            if (aboveZero == 0 || !best.mayTake(aboveZero)) {
                continue;
            }
            best.offer({aboveZero, distinctSigns(tally),
                        std::int64_t{px} * px + std::int64_t{py} * py, py, px});
        }
    }

    for (const Ranked& point : best.bestFirst()) {
        suggestion.points.push_back(
            {point.x, point.y, point.aboveZero, point.distinct, SignsAt(first, point.x, point.y)});
    }
    if (suggestion.points.empty()) {
        suggestion.none = steady ? NoCandidate::Flat : NoCandidate::Changing;
    }
    return suggestion;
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
    }
    return {};
}

}  // namespace tarnwick::ModuleMain
