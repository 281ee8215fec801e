#pragma once

// Whether a compositing manager runs (the owner of _NET_WM_CM_S<screen>), and where it keeps a
// window's own contents: the Composite pixmap of the window's top-level. A screen under a
// compositor shows what the compositor draws, shadows and fades included, which the window's own
// contents tell apart.

#include <xcb/xcb.h>

#include <optional>

#include "platform/x11/lazy_pixels.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

class CompositorWatch {
  public:
    explicit CompositorWatch(XDisplay& display) : display_(display) {}
    CompositorWatch(const CompositorWatch&) = delete;
    CompositorWatch& operator=(const CompositorWatch&) = delete;
    // Drops the answers never waited for.
    ~CompositorWatch() { forget(); }

    // Asks whether a compositor runs and, unless the last answer found none, where `window`'s
    // top-level lies; sent with the next flush, so a caller asks before a question it waits for.
    void ask(xcb_window_t window);
    // The answers to ask(): where the window's own contents are, or nothing without a compositor,
    // for a window that is gone or in another depth than the root. Without a compositor this
    // waits for nothing more than the flush it went with; with one, finding the top-level of a
    // window in a frame costs one round trip per level of frame, and nothing again while the
    // window keeps its parent.
    std::optional<OwnContents> answer();

  private:
    void forget();

    XDisplay& display_;
    // Whether the last answer found a compositor; unknown before the first.
    std::optional<bool> running_;
    // The top-level found for the window asked last, and the window's parent then: while the
    // parent stays, so does the top-level.
    xcb_window_t knownWindow_ = 0;
    xcb_window_t knownParent_ = 0;
    xcb_window_t knownTopLevel_ = 0;

    xcb_window_t asked_ = 0;
    std::optional<xcb_get_selection_owner_cookie_t> owner_;
    std::optional<xcb_query_tree_cookie_t> tree_;        // of the window, or a frame above it
    std::optional<xcb_get_geometry_cookie_t> geometry_;  // of the same, or of its known top-level
    bool knownAsked_ = false;                            // geometry_ is of the known top-level
};

}  // namespace tarnwick::platform::x11
