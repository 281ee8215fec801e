#pragma once

// Fixture windows of known pixels on an X server, made through a connection of the test's own (so,
// to the server, another client than the screen under test). Each window shows its pattern as its
// background, which the server repaints by itself whenever the window is uncovered.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "support/eventually.h"
#include "support/x11/connection.h"

namespace tarnwick::testing::x11 {

using platform::COLORREF;

// The colour of pixel (x, y) of a window's client area.
using Pattern = std::function<COLORREF(std::int32_t x, std::int32_t y)>;

struct Geometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class FixtureDisplay {
  public:
    explicit FixtureDisplay(const std::string& display);
    const std::string& display() const { return display_; }
    FixtureDisplay(const FixtureDisplay&) = delete;
    FixtureDisplay& operator=(const FixtureDisplay&) = delete;

    xcb_connection_t* connection() const { return connection_.get(); }
    xcb_window_t root() const { return root_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // How a top-level window takes the keyboard focus: as most do, or not at all (WM_HINTS input
    // False and no WM_TAKE_FOCUS, as xclock and on-screen displays).
    enum class Input { Takes, Refuses };

    // A window showing `pattern`, mapped and viewable on return. Top-level windows ask the window
    // manager for exactly this position. Throws when a colour cannot be shown exactly.
    xcb_window_t createWindow(Geometry geometry, const Pattern& pattern,
                              xcb_window_t parent = XCB_NONE, Input input = Input::Takes);
    // A pixmap of `width` x `height` showing `pattern`, for a window's background; the caller
    // frees it.
    xcb_pixmap_t patternPixmap(std::uint16_t width, std::uint16_t height, const Pattern& pattern);
    // A window that no window manager handles, as a menu or a tooltip is: mapped at exactly
    // `geometry` above every other, showing `pattern`; viewable on return.
    xcb_window_t createMenu(Geometry geometry, const Pattern& pattern);
    // Gives the window the bounding shape of `rectangles`, relative to its top-left corner.
    void shape(xcb_window_t window, const std::vector<Geometry>& rectangles);
    // A 1 x 1 override-redirect window off the screen, as a window manager keeps for itself.
    xcb_window_t createHelperWindow();
    // Clicks the first button at (x, y) of the root, through xdotool, as an operator does.
    void click(std::int32_t x, std::int32_t y);
    // Sets an 8-bit property of the window (WM_CLASS, WM_NAME, _NET_WM_NAME...) of the type
    // named (STRING, UTF8_STRING, COMPOUND_TEXT...) to `bytes`, or removes it; returns once the
    // server has it.
    void setText(xcb_window_t window, const char* property, const char* type,
                 std::string_view bytes);
    void removeProperty(xcb_window_t window, const char* property);
    // The root's _NET_ACTIVE_WINDOW now (XCB_NONE when it says none or is missing).
    xcb_window_t activeWindow();
    void destroy(xcb_window_t window);
    // Iconifies through the window manager when one runs, else unmaps; returns once the window
    // is no longer viewable.
    void iconify(xcb_window_t window);
    void move(xcb_window_t window, std::int32_t x, std::int32_t y);
    // Gives the window a border of `width` pixels in `colour`; its outer corner stays where it
    // was, so its inside moves by the border.
    void setBorder(xcb_window_t window, std::uint16_t width, COLORREF colour);
    void focus(xcb_window_t window);
    void warpPointer(std::int32_t x, std::int32_t y);
    // The client area's top-left corner in root coordinates.
    platform::POINT clientOrigin(xcb_window_t window);
    // Waits until the window manager names `window` the active window (XCB_NONE: none); false
    // once `budget` has passed.
    bool waitUntilActive(xcb_window_t window, std::chrono::milliseconds budget = EventuallyBudget);
    // The child of the root that holds `window` (its frame under a reparenting window manager),
    // and that child's geometry.
    xcb_window_t frameWindowOf(xcb_window_t window);
    Geometry frameOf(xcb_window_t window);
    // Waits until the server has handled every request sent so far.
    void sync();
    // The pixel value that shows `colour` (allocated in the default colormap on indexed visuals).
    std::uint32_t pixelOf(COLORREF colour);

  private:
    bool viewable(xcb_window_t window);
    xcb_window_t create(Geometry geometry, const Pattern& pattern, xcb_window_t parent, Input input,
                        bool overrideRedirect);
    xcb_atom_t atom(const char* name);

    std::string display_;
    Connection connection_;
    xcb_window_t root_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint8_t depth_ = 0;
    xcb_visualid_t visual_ = 0;
    xcb_colormap_t colormap_ = 0;
    bool indexed_ = false;
    std::uint32_t masks_[3] = {};
    std::uint32_t bitsPerPixel_ = 32;
    std::uint32_t scanlinePad_ = 32;
    bool msbFirst_ = false;
    std::map<COLORREF, std::uint32_t> pixels_;
};

}  // namespace tarnwick::testing::x11
