#include "platform/x11/windows_above.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdint>

namespace tarnwick::platform::x11 {

namespace {

// The index of `window` among the root's children (bottom first), or -1.
int indexIn(const xcb_window_t* children, int count, xcb_window_t window) {
    const xcb_window_t* found = std::find(children, children + count, window);
    return found == children + count ? -1 : static_cast<int>(found - children);
}

}  // namespace

bool findWindowsAbove(XDisplay& display, ShapeExtension& shape, xcb_window_t window,
                      std::vector<RECT>& above) {
    xcb_connection_t* c = display.connection();
    const xcb_window_t root = display.root();
    if (window == XCB_NONE || window == root) {
        return false;
    }
    // The extension's query goes in the same flush as the first questions, so that it costs no
    // round trip of its own.
    const bool askShape = !shape.present.has_value();
    if (askShape) {
        xcb_prefetch_extension_data(c, &xcb_shape_id);
        display.countRequest();
    }
    const auto rootTreeCookie = display.ask(xcb_query_tree(c, root));
    const auto treeCookie = display.ask(xcb_query_tree(c, window));
    const auto translateCookie = display.ask(xcb_translate_coordinates(c, window, root, 0, 0));
    if (askShape) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shape_id);
        display.countWait();
        shape.present = extension != nullptr && extension->present;
    }
    const auto rootTree = display.wait(xcb_query_tree_reply, rootTreeCookie);
    const auto tree = display.wait(xcb_query_tree_reply, treeCookie);
    const auto translated = display.wait(xcb_translate_coordinates_reply, translateCookie);
    if (!rootTree || !tree || !translated || !translated->same_screen) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(rootTree.get());
    const int count = xcb_query_tree_children_length(rootTree.get());
    const xcb_window_t parent = tree->parent;
    int frame = indexIn(children, count, parent == root ? window : parent);

    // Until the frame is known every child of the root may be above it; asked all at once with
    // the next step up, the answers for the ones below it are dropped.
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        std::optional<xcb_shape_get_rectangles_cookie_t> shape;
    };
    std::optional<xcb_query_tree_cookie_t> upCookie;
    if (frame < 0) {
        upCookie = display.ask(xcb_query_tree(c, parent));
    }
    const int first = frame < 0 ? 0 : frame + 1;
    std::vector<Asked> asked;
    asked.reserve(static_cast<std::size_t>(std::max(count - first, 0)));
    for (int i = first; i < count; ++i) {
        Asked one{display.ask(xcb_get_window_attributes(c, children[i])),
                  display.ask(xcb_get_geometry(c, children[i])), std::nullopt};
        if (*shape.present) {
            one.shape =
                display.ask(xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING));
        }
        asked.push_back(one);
    }
    if (upCookie) {
        const auto up = display.wait(xcb_query_tree_reply, *upCookie);
        xcb_window_t child = parent;
        xcb_window_t next = up ? up->parent : XCB_NONE;
        while (next != XCB_NONE && next != root) {
            const auto step =
                display.wait(xcb_query_tree_reply, display.ask(xcb_query_tree(c, next)));
            child = next;
            next = step ? step->parent : XCB_NONE;
        }
        frame = next == root ? indexIn(children, count, child) : -1;
    }

    // Every reply is collected, so none is left behind in the connection.
    const std::int32_t originX = translated->dst_x;
    const std::int32_t originY = translated->dst_y;
    std::vector<RECT> found;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const auto attributes = display.wait(xcb_get_window_attributes_reply, asked[k].attributes);
        const auto geometry = display.wait(xcb_get_geometry_reply, asked[k].geometry);
        Reply<xcb_shape_get_rectangles_reply_t> bounding;
        if (asked[k].shape) {
            bounding = display.wait(xcb_shape_get_rectangles_reply, *asked[k].shape);
        }
        if (frame < 0 || first + static_cast<int>(k) <= frame || !attributes || !geometry ||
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

}  // namespace tarnwick::platform::x11
