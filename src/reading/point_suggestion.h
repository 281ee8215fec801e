#pragma once

// The point suggestion: from copies of a window's whole client area taken over a span, the
// reading points whose rule tells the most and stays put. Every point is scored at once, in time
// linear in the area, from the colour changes per row and per column; the signs of a point are the
// ones TakeReading would write there.
//
// Ranking, best first:
//   1. points whose two scans lie wholly inside the client area, before the edge points whose
//      scans the client area cuts short (these are looked at only when the whole ones are fewer
//      than asked for);
//   2. the most signs above 0 (not "0", not "/");
//   3. the most distinct sign values among the signs;
//   4. the point nearest the client area's top-left corner (smallest x * x + y * y), then the
//      smaller y, then the smaller x.
// Only points whose scans' pixels are the same in every copy, which no covering window meets,
// which have a sign above 0 and which the caller accepts are candidates.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tarnwick::ModuleMain {

// A whole client area as a reading sees it: width * height colour values, row by row, each the
// value a reading's GetPixel gives for that pixel.
struct ClientCopy {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<platform::COLORREF> pixels;

    platform::COLORREF at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Copies the window's client area, `width` x `height` pixels, through the same capture as a
// reading (palette branch included) and then the bitmap's pixels a band of rows at a time, each
// straight into the copy. Nothing when the pixels cannot be had (the window is gone, memory for
// the copy is short of the area). Everything the copy acquired is released before it returns.
std::optional<ClientCopy> CopyClientArea(platform::Screen& screen, platform::HWND window,
                                         std::int32_t width, std::int32_t height);

// A suggested point with the keys it was ranked by and its signs.
struct SuggestedPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    int aboveZero = 0;  // signs above 0
    int distinct = 0;   // distinct sign values
    std::u16string signs;
    bool whole = true;  // both scans lie wholly inside the client area

    friend bool operator==(const SuggestedPoint&, const SuggestedPoint&) = default;
};

// Why there is no point to suggest.
enum class NoCandidate {
    None,       // there are points
    TooSmall,   // the client area is empty
    Resized,    // the copies are of different sizes
    Changing,   // every point's scans changed while the window was watched
    Differing,  // as Changing, some of them because the screen showed a shadow or a fade there
    Flat,       // every steady point has only signs of 0 (or "/")
    Covered,    // other windows lie over the scans of every steady point that tells something
    Refused,    // the caller refused every steady point that tells something
};

struct Suggestion {
    std::vector<SuggestedPoint> points;  // best first
    NoCandidate none = NoCandidate::None;
};

// How long apart the copies of a suggestion are taken, and how many by default: the first and the
// last included, over four seconds.
inline constexpr std::chrono::milliseconds SuggestionGap{1000};
inline constexpr int DefaultCopies = 5;

// A rule with fewer signs above 0 than this matches too much to be trusted alone.
inline constexpr int WeakBelow = 8;

// A window watched over a span: its first copy and which of its pixels differed from it in any
// later copy, or from the window's own contents in any copy (a compositor's shadow or fade: the
// screen showed something else there). Memory stays near one copy: the record of changes (one bit
// a pixel) is made only once some pixel changes, and a copy may be given a band of rows at a time.
class Watch {
  public:
    explicit Watch(ClientCopy first);
    // Notes the pixels where `later` differs from the first copy; a copy of another size makes
    // the watch resized.
    void add(const ClientCopy& later);
    // Begins a later copy of `width` x `height`: false when there are no rows to note, the copy
    // being of another size (which makes the watch resized) or empty.
    bool begin(std::int32_t width, std::int32_t height);
    // Notes where rows `first` to `first + rows - 1` of the copy begun last, `pixels` row by row,
    // differ from the first copy.
    void note(std::int32_t first, std::int32_t rows, const platform::COLORREF* pixels);
    // Notes as changed the pixels of rows `first` to `first + rows - 1` whose byte in `differs`
    // (one a pixel, row by row) is not 0: those where a copy differed from the window's own
    // contents.
    void noteDiffering(std::int32_t first, std::int32_t rows, const std::uint8_t* differs);

    const ClientCopy& first() const { return first_; }
    int copies() const { return copies_; }
    bool resized() const { return resized_; }
    bool anyChange() const { return !changed_.empty(); }
    // Whether some copy differed from the window's own contents.
    bool anyDiffering() const { return differed_; }
    bool changedAt(std::int32_t x, std::int32_t y) const;
    // Row y of the record of changes into `marks` (one entry a pixel of the row, 1 where it
    // changed, 0 elsewhere); false, leaving `marks` as it was, when nothing of the row changed.
    bool changedRow(std::int32_t y, std::vector<std::int32_t>& marks) const;
    // What the watch holds, in bytes.
    std::size_t bytes() const;

  private:
    friend std::optional<Watch> WatchClientArea(platform::Screen& screen, platform::HWND window,
                                                std::int32_t width, std::int32_t height);
    // Row y of the record of changes, made first if there is none yet.
    std::uint64_t* changedMarks(std::int32_t y);

    ClientCopy first_;
    std::vector<std::uint64_t> changed_;  // a bit a pixel, each row a whole number of words
    std::size_t rowWords_ = 0;
    std::vector<bool> rowChanged_;
    int copies_ = 1;
    bool resized_ = false;
    bool differed_ = false;
};

// Begins a watch of the window with a copy of its client area, taken as CopyClientArea takes it,
// each band also compared with the window's own contents where a compositor keeps them: the
// pixels where the screen showed something else go into the record of changes, so that no point
// reads through a shadow or a fade. Nothing when the pixels cannot be had.
std::optional<Watch> WatchClientArea(platform::Screen& screen, platform::HWND window,
                                     std::int32_t width, std::int32_t height);

// Copies the window's client area again, as WatchClientArea does, and notes in `watch` what
// changed or differed from the window's own contents, fetching and comparing a band of rows at a
// time, so that no later copy is ever held whole. A client area of another size makes the watch
// resized and is not copied. False when the pixels cannot be had; the watch then holds part of the
// copy's changes.
bool AddCopy(Watch& watch, platform::Screen& screen, platform::HWND window, std::int32_t width,
             std::int32_t height);

// Says whether a candidate point may be suggested (it holds in the other examples, no other
// program's window matches it). Asked only of points that would rank among the best yet.
using Accept = std::function<bool(const SuggestedPoint&)>;

// The `count` best points of the watched window, leaving out every point whose scans changed in
// a copy or meet one of the rectangles `covering` (client coordinates, right and bottom edges
// outside): the windows that lie over the window copied, whose pixels the copies hold instead of
// its own.
Suggestion SuggestPoints(const Watch& watch, std::size_t count,
                         std::span<const platform::RECT> covering = {}, const Accept& accept = {});

// The same for a watch of two copies.
Suggestion SuggestPoints(const ClientCopy& first, const ClientCopy& second, std::size_t count,
                         std::span<const platform::RECT> covering = {});

// Whether the point, found in another window, holds in the example `watch` too: it lies inside
// its client area, its scans there stayed the same through the watch and meet none of
// `covering`, and the signs there are the point's.
bool HoldsIn(const Watch& watch, std::span<const platform::RECT> covering,
             const SuggestedPoint& point);

// A window of the program watched as an example, and the windows over it when it was copied.
struct Example {
    Watch watch;
    std::vector<platform::RECT> above;
};

// Appends to `covering` the parts of `window`'s client area that lie off every monitor: a copy
// reads them blank whatever the window shows, so no point reads through them either. Nothing
// where the screen cannot tell.
void AddOffScreen(platform::Screen& screen, platform::HWND window,
                  std::vector<platform::RECT>& covering);

// Accepts the points that hold in every one of `others` (nothing to refuse without any).
Accept HoldsInAll(std::span<const Example> others);

// The windows of `shown` that are counter-examples for a rule of `examples`: those of another
// program than the first example's. When the first example is not among them, every window not
// an example is one.
std::vector<platform::HWND> CounterExamples(std::span<const platform::ShownWindow> shown,
                                            std::span<const platform::HWND> examples);

// Whether a reading of `window` at the point gives the point's IfVisual line, with none of its
// scans covered by another window (a covered match is the front window's, not this one's) nor
// off the screen.
bool MatchedBy(platform::Screen& screen, platform::HWND window, const SuggestedPoint& point);

// Whether the point's rule is weak: fewer than WeakBelow signs above 0.
bool IsWeak(const SuggestedPoint& point);

// The "IfVisual:..." line a reading at the point gives.
std::u16string VisualLineOf(const SuggestedPoint& point);

// The signs TakeReading writes at (x, y) over these pixels, the scans cut short by the edges as
// a reading cuts them.
std::u16string SignsAt(const ClientCopy& copy, std::int32_t x, std::int32_t y);

// The two rule lines a reading at the point gives in a client area of this size, as TakeReading
// writes them: "IfVisual:..." CR LF "IfVisualForcingSizing:...".
std::u16string RuleLinesOf(const SuggestedPoint& point, std::int32_t width, std::int32_t height);

// One line for the operator saying why there is no point, for a client area of this size.
std::string whyNoPoint(NoCandidate none, std::int32_t width, std::int32_t height);

}  // namespace tarnwick::ModuleMain
