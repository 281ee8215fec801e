#include "platform/x11/windows_above.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tarnwick::platform::x11 {

namespace {

// The index of `window` among the root's children (bottom first), or -1.
int indexIn(const xcb_window_t* children, int count, xcb_window_t window) {
    const xcb_window_t* found = std::find(children, children + count, window);
    return found == children + count ? -1 : static_cast<int>(found - children);
}

}  // namespace

WindowsAboveQuery::WindowsAboveQuery(XDisplay& display, ShapeExtension& shape, xcb_window_t window)
    : display_(display), shape_(shape), window_(window) {
    xcb_connection_t* c = display.connection();
    const xcb_window_t root = display.root();
    if (window == XCB_NONE || window == root) {
        return;
    }
    // The extension's query goes in the same flush as the first questions, so that it costs no
    // round trip of its own.
    askShape_ = !shape.present.has_value();
    if (askShape_) {
        xcb_prefetch_extension_data(c, &xcb_shape_id);
        display.countRequest();
    }
    rootTreeCookie_ = display.ask(xcb_query_tree(c, root));
    treeCookie_ = display.ask(xcb_query_tree(c, window));
    translateCookie_ = display.ask(xcb_translate_coordinates(c, window, root, 0, 0));
}

WindowsAboveQuery::~WindowsAboveQuery() {
    for (const std::optional<unsigned int> sequence :
         {rootTreeCookie_ ? std::optional(rootTreeCookie_->sequence) : std::nullopt,
          treeCookie_ ? std::optional(treeCookie_->sequence) : std::nullopt,
          translateCookie_ ? std::optional(translateCookie_->sequence) : std::nullopt,
          upCookie_ ? std::optional(upCookie_->sequence) : std::nullopt}) {
        if (sequence) {
            display_.discard(*sequence);
        }
    }
    for (const Asked& one : asked_) {
        display_.discard(one.attributes.sequence);
        display_.discard(one.geometry.sequence);
        if (one.extents) {
            display_.discard(one.extents->sequence);
        }
        if (one.shape) {
            display_.discard(one.shape->sequence);
        }
    }
}

void WindowsAboveQuery::askChildren() {
    if (childrenAsked_ || !rootTreeCookie_) {
        childrenAsked_ = true;
        return;
    }
    childrenAsked_ = true;
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    if (askShape_) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shape_id);
        display_.countWait();
        shape_.present = extension != nullptr && extension->present;
    }
    rootTree_ = display_.wait(xcb_query_tree_reply, *std::exchange(rootTreeCookie_, std::nullopt));
    const auto tree =
        display_.wait(xcb_query_tree_reply, *std::exchange(treeCookie_, std::nullopt));
    translated_ = display_.wait(xcb_translate_coordinates_reply,
                                *std::exchange(translateCookie_, std::nullopt));
    if (!rootTree_ || !tree || !translated_ || !translated_->same_screen) {
        rootTree_.reset();
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(rootTree_.get());
    const int count = xcb_query_tree_children_length(rootTree_.get());
    parent_ = tree->parent;
    frame_ = indexIn(children, count, parent_ == root ? window_ : parent_);

    // Until the frame is known every child of the root may be above it; asked all at once with
    // the next step up, the answers for the ones below it are dropped.
    if (frame_ < 0) {
        upCookie_ = display_.ask(xcb_query_tree(c, parent_));
    }
    first_ = frame_ < 0 ? 0 : frame_ + 1;
    asked_.reserve(static_cast<std::size_t>(std::max(count - first_, 0)));
    for (int i = first_; i < count; ++i) {
        Asked one{display_.ask(xcb_get_window_attributes(c, children[i])),
                  display_.ask(xcb_get_geometry(c, children[i])), std::nullopt, std::nullopt};
        if (*shape_.present) {
            one.extents = display_.ask(xcb_shape_query_extents(c, children[i]));
            one.shape =
                display_.ask(xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING));
        }
        asked_.push_back(one);
    }
}

bool WindowsAboveQuery::collect(std::vector<RECT>& above) {
    askChildren();
    if (!rootTree_) {
        return false;
    }
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    const xcb_window_t* children = xcb_query_tree_children(rootTree_.get());
    const int count = xcb_query_tree_children_length(rootTree_.get());
    int frame = frame_;
    if (upCookie_) {
        const auto up =
            display_.wait(xcb_query_tree_reply, *std::exchange(upCookie_, std::nullopt));
        xcb_window_t child = parent_;
        xcb_window_t next = up ? up->parent : XCB_NONE;
        while (next != XCB_NONE && next != root) {
            const auto step =
                display_.wait(xcb_query_tree_reply, display_.ask(xcb_query_tree(c, next)));
            child = next;
            next = step ? step->parent : XCB_NONE;
        }
        frame = next == root ? indexIn(children, count, child) : -1;
    }

    // Every reply is collected, so none is left behind in the connection.
    const std::int32_t originX = translated_->dst_x;
    const std::int32_t originY = translated_->dst_y;
    std::vector<RECT> found;
    const std::vector<Asked> asked = std::exchange(asked_, {});
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const auto attributes = display_.wait(xcb_get_window_attributes_reply, asked[k].attributes);
        const auto geometry = display_.wait(xcb_get_geometry_reply, asked[k].geometry);
        Reply<xcb_shape_query_extents_reply_t> extents;
        if (asked[k].extents) {
            extents = display_.wait(xcb_shape_query_extents_reply, *asked[k].extents);
        }
        Reply<xcb_shape_get_rectangles_reply_t> bounding;
        if (asked[k].shape) {
            bounding = display_.wait(xcb_shape_get_rectangles_reply, *asked[k].shape);
        }
        // An unshaped window's bounding shape, as servers give it, ends one border short on the
        // far sides (x and y at minus the border, but only one border added to the size): such a
        // window covers its whole frame.
        if (!extents || !extents->bounding_shaped) {
            bounding.reset();
        }
        if (frame < 0 || first_ + static_cast<int>(k) <= frame || !attributes || !geometry ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const std::int32_t border = geometry->border_width;
        // Shape rectangles are relative to the window's inside corner, inside its border.
        const std::int32_t insideX = geometry->x + border - originX;
        const std::int32_t insideY = geometry->y + border - originY;
        if (bounding) {
            const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(bounding.get());
            const int rectangleCount = xcb_shape_get_rectangles_rectangles_length(bounding.get());
            for (int i = 0; i < rectangleCount; ++i) {
                const xcb_rectangle_t& r = rectangles[i];
                found.push_back({insideX + r.x, insideY + r.y, insideX + r.x + r.width,
                                 insideY + r.y + r.height});
            }
        } else {
            found.push_back({insideX - border, insideY - border, insideX + geometry->width + border,
                             insideY + geometry->height + border});
        }
    }
    if (frame < 0) {
        return false;
    }
    above.insert(above.end(), found.begin(), found.end());
    return true;
}

bool findWindowsAbove(XDisplay& display, ShapeExtension& shape, xcb_window_t window,
                      std::vector<RECT>& above) {
    WindowsAboveQuery query(display, shape, window);
    return query.collect(above);
}

}  // namespace tarnwick::platform::x11
