#pragma once

// Where the cross window goes so that it never lies over the window being read: a reading copies
// what the screen shows, and the cross window over the scans would read itself. Screen pixels
// throughout; a frame is the window with its border.

#include <optional>

#include "ui/cross_layout.h"
#include "ui/last_reports.h"

namespace tarnwick::ui {

// What the cross window keeps clear of: the client area read and, where nothing on the screen is
// clear of all of it (a maximised window), the square of the scans around the point.
struct ReadArea {
    PixelRect client;
    PixelRect scans;
};

ReadArea readAreaOf(const ReadPlace& place);

// Where the cross window's `frame` goes inside `workArea` (the monitor's of the window read).
// Opening, it always has a place: the one farthest from the client area and clear of it, clear of
// the `owner`'s frame too where there is room for both; else, likewise, clear of the scans. After
// a reading it moves only when it meets the client area (or, where no place is clear of that, the
// scans), and goes where it would go when opening; nothing when it may stay. A reading of the
// cross window itself (`ownClient` is its client area) never moves it, or it would run from
// itself at every tick.
std::optional<PixelRect> placeClear(const PixelRect& frame, const PixelRect& ownClient,
                                    const PixelRect& workArea, const PixelRect& owner,
                                    const ReadArea& read, bool opening);

}  // namespace tarnwick::ui
