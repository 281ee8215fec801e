#include "platform/x11/compositor_watch.h"

#include <utility>

namespace tarnwick::platform::x11 {

namespace {

std::optional<OwnContents> contentsOf(XDisplay& display, xcb_window_t topLevel,
                                      const xcb_get_geometry_reply_t* geometry) {
    if (geometry == nullptr || geometry->depth != display.rootDepth()) {
        return {};
    }
    return OwnContents{topLevel, geometry->x, geometry->y,
                       std::int64_t{geometry->width} + 2 * geometry->border_width,
                       std::int64_t{geometry->height} + 2 * geometry->border_width};
}

}  // namespace

void CompositorWatch::forget() {
    if (owner_) {
        display_.discard(std::exchange(owner_, std::nullopt)->sequence);
    }
    if (tree_) {
        display_.discard(std::exchange(tree_, std::nullopt)->sequence);
    }
    if (geometry_) {
        display_.discard(std::exchange(geometry_, std::nullopt)->sequence);
    }
}

void CompositorWatch::ask(xcb_window_t window) {
    forget();
    xcb_connection_t* c = display_.connection();
    const xcb_atom_t selection = display_.atoms().compositorSelection;
    if (selection == XCB_ATOM_NONE) {
        return;
    }
    asked_ = window;
    owner_ = display_.ask(xcb_get_selection_owner(c, selection));
    if (running_ == false) {
        return;
    }
    // The window's parent either way: a window with the parent it had still has its top-level.
    tree_ = display_.ask(xcb_query_tree(c, window));
    knownAsked_ = window == knownWindow_ && knownTopLevel_ != 0;
    geometry_ = display_.ask(xcb_get_geometry(c, knownAsked_ ? knownTopLevel_ : window));
}

std::optional<OwnContents> CompositorWatch::answer() {
    if (!owner_) {
        return {};
    }
    const auto owner = display_.wait(xcb_get_selection_owner_reply, *std::exchange(owner_, {}));
    running_ = owner && owner->owner != XCB_NONE;
    if (!*running_) {
        forget();
        return {};
    }
    xcb_connection_t* c = display_.connection();
    const xcb_window_t root = display_.root();
    const auto askAbout = [&](xcb_window_t window) {
        tree_ = display_.ask(xcb_query_tree(c, window));
        geometry_ = display_.ask(xcb_get_geometry(c, window));
    };
    if (!geometry_) {
        // A compositor came since the last reading: the window's place is asked now.
        askAbout(asked_);
        knownAsked_ = false;
    }
    if (knownAsked_) {
        const auto tree = display_.wait(xcb_query_tree_reply, *std::exchange(tree_, {}));
        const auto geometry = display_.wait(xcb_get_geometry_reply, *std::exchange(geometry_, {}));
        if (tree && tree->parent == knownParent_) {
            return contentsOf(display_, knownTopLevel_, geometry.get());
        }
        // Put into another frame (a window manager that started or restarted): found afresh.
        knownTopLevel_ = 0;
        askAbout(asked_);
    }
    // Up from the window to the child of the root that holds it, its place asked with each step.
    xcb_window_t window = asked_;
    xcb_window_t parent = XCB_NONE;
    for (;;) {
        const auto tree = display_.wait(xcb_query_tree_reply, *std::exchange(tree_, {}));
        const auto geometry = display_.wait(xcb_get_geometry_reply, *std::exchange(geometry_, {}));
        if (!tree || tree->parent == XCB_NONE) {
            return {};
        }
        if (window == asked_) {
            parent = tree->parent;
        }
        if (tree->parent == root) {
            knownWindow_ = asked_;
            knownParent_ = parent;
            knownTopLevel_ = window;
            return contentsOf(display_, window, geometry.get());
        }
        window = tree->parent;
        askAbout(window);
    }
}

}  // namespace tarnwick::platform::x11
