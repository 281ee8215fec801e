#pragma once

// One reading of a window: the reading point, the capture of its client area, the two scans
// through the point and the two rule lines built from them. TakeReading reads the foreground
// window; ReadWindow, below it, any window given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "reading/covered_scans.h"
#include "reading/reading_report.h"
#include "reading/scan_geometry.h"

namespace tarnwick::ModuleMain {

// The colour each scan starts from (red 217, green 63, blue 0).
inline constexpr platform::COLORREF ScanStartColor = 16345;

// Why a reading is of one window at one moment, or what it is instead. TakeReading reads what
// the screen shows, whatever happens to the window meanwhile; the screen's account of its copy
// tells afterwards whether that was one window at one moment.
enum class Verdict {
    Whole,           // one window at one moment
    NoWindow,        // no window to read
    Gone,            // the window closed before or during the reading
    Hidden,          // the window is there but not shown: iconified, minimised, unmapped
    Empty,           // its client area has no pixel (0 wide or 0 high)
    OffScreen,       // none of the pixels its scans read lies on the screen
    PointOutside,    // the point lies outside the client area where it had to lie inside
    Changing,        // the window moved or was resized while it was read
    LostConnection,  // the connection to the display broke
};

// One reading of a given window.
struct WindowRequest {
    platform::HWND window;
    // The point in the window's client coordinates; the cursor's place in it without one.
    std::optional<platform::POINT> at;
    // Asks for the cursor even with a point given, as the foreground window's reading does.
    bool askCursor = false;
    // A point outside the client area is nothing to read (Verdict::PointOutside).
    bool pointInside = false;
    // Also finds which pixels of the scans other windows cover and which lie off every monitor:
    // two more questions of the screen; and, where a compositor draws the screen, which ones it
    // showed other than the window's own contents (the scans' differs).
    bool covered = false;
    // How many readings to take in all while the window keeps moving or changing size.
    int attempts = 1;
};

// What a reading of a window gave, and the screen's account of it.
struct WindowReading {
    // "IfVisual:..." CR LF "IfVisualForcingSizing:...", and the client size they name.
    std::u16string lines;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ReadingReport report;
    Verdict verdict = Verdict::NoWindow;
    // The window answered for its client area: it was there when the reading began.
    bool measured = false;
    // Its client area's top-left corner on the screen, where the screen gave it.
    std::optional<platform::POINT> origin;
    // Covered pixels of the scans, when asked for, for a window that was there and shown and read
    // whole or caught changing.
    reading::CoveredScans covered;
    // On the same terms, the pixels of the scans that lie off every monitor, where the screen
    // tells its monitors and the origin is known.
    reading::CoveredScans offScreen;
};

// Reads `request.window` at its point, or at the cursor, from one capture of its client area; the
// report's windowChanged and the verdict come from the screen's account of that copy. Taken again
// while the verdict is Changing, up to `request.attempts` readings in all; the last one is given.
// Nothing is asked of a null window (Verdict::NoWindow). Throws std::overflow_error when the point
// minus 32 or plus 31 (or the cursor minus the client origin) leaves the 32-bit range; everything
// acquired by then is released.
WindowReading ReadWindow(platform::Screen& screen, const WindowRequest& request);

// Reads `window` at each of `points` (client coordinates) as readings there read it, but from one
// capture of its client area for all of them, handing each point's report to `each(i, report)` as
// it is read; the report is gone after the call. A screen that fetches pixels lazily then fetches
// only the points' scans, a few thousand points at a time. When the area is no larger than the
// points' scans' squares (ScanLength on a side), it is copied whole in one call (GetDIBits)
// instead. Judged by the first point (all come from one copy), and taken again, every point told
// again, up to `attempts` times in all while the window keeps changing. `placed` also asks where
// the client area lies on the screen. With `compared`, the reports also mark where the screen
// showed other than the window's own contents, as far as the screen can tell (see
// Screen::CompareNextCopyWithWindow). Throws std::overflow_error before capturing anything when a
// point's scans leave the 32-bit range.
using ReportSink = std::function<void(std::size_t index, const ReadingReport& report)>;
struct WindowLook {
    Verdict verdict = Verdict::NoWindow;
    bool measured = false;  // as WindowReading's
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool windowChanged = false;  // as a report's
    // With `placed`, the client area's top-left corner on the screen, where the screen gave it.
    std::optional<platform::POINT> origin;
};
WindowLook ReadWindowAtEach(platform::Screen& screen, platform::HWND window,
                            std::span<const platform::POINT> points, const ReportSink& each,
                            int attempts = 1, bool placed = false, bool compared = false);

// The same, keeping every point's report, in order.
struct WindowReadings {
    std::vector<ReadingReport> reports;
    Verdict verdict = Verdict::NoWindow;
    bool measured = false;
};
WindowReadings ReadWindowAt(platform::Screen& screen, platform::HWND window,
                            std::span<const platform::POINT> points, int attempts = 1);

// Told what a reading read, for a view of it; it never changes the reading.
class ReadingObserver {
  public:
    virtual ~ReadingObserver() = default;
    // Whether the reading is also to find which pixels of its scans other windows cover and which
    // lie off the screen.
    virtual bool wantsCovered() const { return false; }
    // Once per reading that found a foreground window, after both scans, just before TakeReading
    // returns. Not called without a foreground window, nor when the point overflows. What it
    // throws leaves TakeReading with everything released.
    virtual void read(const WindowReading& reading) = 0;
};

// Keeps the report of the last reading it was told of.
struct KeptReport final : ReadingObserver {
    std::optional<ReadingReport> report;
    void read(const WindowReading& what) override { report = what.report; }
};

// Keeps all of the last reading it was told of, covered and off-screen pixels included where
// `covered` asks.
struct KeptReading final : ReadingObserver {
    bool covered = false;
    std::optional<WindowReading> reading;
    bool wantsCovered() const override { return covered; }
    void read(const WindowReading& what) override { reading = what; }
};

// Reads the foreground window at the cursor (fixedPoint 0) or at (presetX, presetY) in its client
// coordinates (fixedPoint non-zero) and returns "IfVisual:..." CR LF "IfVisualForcingSizing:...".
// With no foreground window it returns the empty text and leaves width and height alone;
// otherwise it writes the client size into them before scanning. Throws std::overflow_error when
// the point minus 32 or plus 31 (or the cursor minus the client origin) leaves the 32-bit range;
// everything acquired by then is released. An observer, when given, is told what was read; with
// or without one the screen sees the same calls in the same order, but for the questions of what
// covers the scans and where the monitors lie that an observer may ask for, after the scans.
std::u16string TakeReading(platform::Screen& screen, const std::int16_t& fixedPoint,
                           std::int32_t presetX, std::int32_t presetY, std::int32_t& width,
                           std::int32_t& height, ReadingObserver* observer = nullptr);

// ReadWindowAt for the foreground window; nothing without one.
std::optional<std::vector<ReadingReport>> TakeReadingsAt(platform::Screen& screen,
                                                         std::span<const platform::POINT> points);

}  // namespace tarnwick::ModuleMain
