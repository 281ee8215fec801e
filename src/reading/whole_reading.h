#pragma once

// A reading is of one window at one moment, or it is nothing. TakeReading reads what the screen
// shows, whatever happens to the window meanwhile; this judges from the screen's account of its
// copy whether that was one window at one moment, and takes the reading again while the window
// keeps moving or changing size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/module_main.h"

namespace tarnwick::moments {

enum class Verdict {
    Whole,           // one window at one moment
    NoWindow,        // no window in the foreground
    Gone,            // the window closed before or during the reading
    Hidden,          // the window is there but not shown: iconified, minimised, unmapped
    Empty,           // its client area has no pixel (0 wide or 0 high)
    OffScreen,       // none of the pixels its scans read lies on the screen
    PointOutside,    // the point lies outside the client area where it had to lie inside
    Changing,        // the window moved or was resized while it was read
    LostConnection,  // the connection to the display broke
};

// What the reading gave, and the screen's account of it.
struct Judged {
    std::u16string lines;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<ModuleMain::ReadingReport> report;  // empty without a foreground window
    Verdict verdict = Verdict::NoWindow;
};

// The verdict on a reading whose observer was told `report` (nothing when it found no foreground
// window), from the screen's account of its last copy. With `pointInside` a point outside the
// client area is nothing to read (a reading at the cursor of a window named by id, when the cursor
// is elsewhere). The worst finding wins: a broken connection, then no window, gone, hidden, empty,
// changing, off the screen, the point outside.
Verdict judge(platform::Screen& screen, const std::optional<ModuleMain::ReadingReport>& report,
              bool pointInside);

struct Options {
    bool pointInside = false;
    // How many readings to take while the window keeps changing.
    int attempts = 3;
};

// TakeReading with the same arguments, judged; taken again, up to `attempts` readings in all,
// while the verdict is Changing. Throws what TakeReading throws.
Judged takeWholeReading(platform::Screen& screen, std::int16_t fixedPoint, std::int32_t presetX,
                        std::int32_t presetY, Options options = {});

// TakeReadingsAt with the same arguments, judged by the first report (all come from one copy);
// taken again, up to `attempts` times in all, while the verdict is Changing. Throws what
// TakeReadingsAt throws.
struct JudgedReadings {
    std::optional<std::vector<ModuleMain::ReadingReport>> reports;
    Verdict verdict = Verdict::NoWindow;
};
JudgedReadings takeWholeReadingsAt(platform::Screen& screen,
                                   std::span<const platform::POINT> points,
                                   int attempts = Options{}.attempts);

}  // namespace tarnwick::moments
