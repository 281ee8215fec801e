#pragma once

// Which windows lie above a window on the screen, from the server's own stacking order (never a
// window manager's list): every viewable child of the root above the one that holds the window,
// override-redirect menus and tooltips included, as the rectangles of its bounding shape where
// the server has the SHAPE extension and the window is shaped, else of its frame; borders count
// on every side.

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// Whether the server has the SHAPE extension, once asked.
struct ShapeExtension {
    std::optional<bool> present;
};

// The questions of findWindowsAbove in three steps, so that a caller can send each with a round
// trip it makes anyway: where the window lies and the root's children, asked at construction;
// then each child that may lie above it; then the answers.
class WindowsAboveQuery {
  public:
    WindowsAboveQuery(XDisplay& display, ShapeExtension& shape, xcb_window_t window);
    WindowsAboveQuery(const WindowsAboveQuery&) = delete;
    WindowsAboveQuery& operator=(const WindowsAboveQuery&) = delete;
    // Drops the answers never waited for.
    ~WindowsAboveQuery();

    xcb_window_t window() const { return window_; }
    bool childrenAsked() const { return childrenAsked_; }
    // Waits for the first step's answers and asks about the children; once.
    void askChildren();
    // As findWindowsAbove; once.
    bool collect(std::vector<RECT>& above);

  private:
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        std::optional<xcb_shape_query_extents_cookie_t> extents;
        std::optional<xcb_shape_get_rectangles_cookie_t> shape;
    };

    XDisplay& display_;
    ShapeExtension& shape_;
    xcb_window_t window_;
    bool askShape_ = false;
    bool childrenAsked_ = false;
    std::optional<xcb_query_tree_cookie_t> rootTreeCookie_;
    std::optional<xcb_query_tree_cookie_t> treeCookie_;
    std::optional<xcb_translate_coordinates_cookie_t> translateCookie_;
    std::optional<xcb_query_tree_cookie_t> upCookie_;
    Reply<xcb_query_tree_reply_t> rootTree_;
    Reply<xcb_translate_coordinates_reply_t> translated_;
    xcb_window_t parent_ = XCB_NONE;
    int frame_ = -1;
    int first_ = 0;
    std::vector<Asked> asked_;
};

// Appends the rectangles, in `window`'s client coordinates; false (nothing appended) when the
// window is gone or is the root. Two round trips for a window a frame holds directly or through
// one more window; one more for every further level.
bool findWindowsAbove(XDisplay& display, ShapeExtension& shape, xcb_window_t window,
                      std::vector<RECT>& above);

}  // namespace tarnwick::platform::x11
