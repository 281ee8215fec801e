#pragma once

// What the screen asks of the window tree: the foreground window, a window's client size, where
// it lies on the root, the frame a window manager put around it, and the pointer. The foreground
// query asks ahead, in the same flush as the reading's next questions, for that window's size and
// origin and for the pointer, so that the three answers cost one round trip between them.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/client_window.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

class WindowTree {
  public:
    explicit WindowTree(XDisplay& display) : display_(display) {}
    WindowTree(const WindowTree&) = delete;
    WindowTree& operator=(const WindowTree&) = delete;
    ~WindowTree() { forgetAhead(); }

    // The client window in front as the screen shows it now, without knowing what the operator
    // did last: the active window where the window manager keeps one, or a client above it and
    // overlapping it that takes no keyboard focus; without such a window manager the input focus
    // walked up to its client window. 0 for none. Asks ahead for that window, as prepare() does.
    xcb_window_t foreground();
    // Asks ahead for the size and origin of `window` (0: none) and for the pointer.
    void prepare(xcb_window_t window);
    // The parent of a window named by id (0 when it is gone), asked with the questions of its
    // reading, so that the answer costs no round trip of its own.
    xcb_window_t parentOfNamed(xcb_window_t window);
    // False for a window that is gone or not viewable.
    bool clientSize(xcb_window_t window, std::int32_t& width, std::int32_t& height);
    bool rootOrigin(xcb_window_t window, std::int64_t& x, std::int64_t& y);
    // Where the window is now, never an answer asked ahead.
    bool currentRootOrigin(xcb_window_t window, std::int64_t& x, std::int64_t& y);
    // Whether the window is there and shown on this screen now, and where; one round trip.
    struct Placement {
        enum class State { Shown, Hidden, Gone, OtherScreen } state = State::Gone;
        std::int64_t x = 0;
        std::int64_t y = 0;
    };
    Placement currentPlacement(xcb_window_t window);
    bool pointer(std::int32_t& x, std::int32_t& y);
    // The child of the root that holds `window`; 0 when it is gone.
    xcb_window_t frameOf(xcb_window_t window);
    // Drops the answers asked ahead, so that a later question gets a fresh one.
    void forgetAhead();

  private:
    struct Ahead {
        xcb_window_t window = 0;
        std::optional<xcb_get_window_attributes_cookie_t> attributesCookie;
        Reply<xcb_get_window_attributes_reply_t> attributes;
        std::optional<xcb_get_geometry_cookie_t> geometry;
        std::optional<xcb_translate_coordinates_cookie_t> translate;
        std::optional<xcb_query_pointer_cookie_t> pointer;
    };

    // The pointer too only where a reading may need the cursor: the foreground's reading does, a
    // window named by id is read at a point at least as often.
    void askAhead(xcb_window_t window, bool pointer);
    // The attributes of the window asked ahead, waited for once for both questions that need them.
    const xcb_get_window_attributes_reply_t* aheadAttributes();
    bool originFrom(const xcb_get_window_attributes_reply_t* attributes,
                    const xcb_translate_coordinates_reply_t* translated, std::int64_t& x,
                    std::int64_t& y) const;
    xcb_window_t clientOf(xcb_window_t focus);
    xcb_window_t clientInFront(xcb_window_t active, const std::vector<xcb_window_t>& children);
    xcb_window_t clientBelow(const std::vector<TopLevel>& levels,
                             std::vector<TopLevel>::const_iterator above);

    XDisplay& display_;
    Ahead ahead_;
};

}  // namespace tarnwick::platform::x11
