#include "platform/x11/foreground_tracker.h"

#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <algorithm>

#include "platform/x11/client_window.h"

namespace tarnwick::platform::x11 {

namespace {

// The wheel and the horizontal wheel come as buttons 4 to 7; scrolling is no click.
bool isWheel(std::uint32_t button) {
    return button >= 4 && button <= 7;
}

}  // namespace

bool ForegroundTracker::listen() {
    if (listening()) {
        return true;
    }
    xcb_connection_t* c = display_.connection();
    // Both extensions' queries in one flush, for one round trip.
    xcb_prefetch_extension_data(c, &xcb_input_id);
    display_.countRequest();
    xcb_prefetch_extension_data(c, &xcb_shape_id);
    display_.countRequest();
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    display_.countWait();
    if (input == nullptr || !input->present) {
        return false;
    }
    // Before 2.1 raw events stop while any client holds a grab, as window managers do on a click.
    const auto version = display_.wait(xcb_input_xi_query_version_reply,
                                       display_.ask(xcb_input_xi_query_version(c, 2, 2)));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return false;
    }
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const std::uint32_t rootEvents[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    const auto selected =
        display_.ask(xcb_input_xi_select_events_checked(c, display_.root(), 1, &mask.head));
    const auto watched = display_.ask(
        xcb_change_window_attributes_checked(c, display_.root(), XCB_CW_EVENT_MASK, rootEvents));
    const bool unselected = display_.failed(selected);
    const bool unwatched = display_.failed(watched);
    if (unselected || unwatched) {
        return false;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    display_.countWait();
    shape_ = shape != nullptr && shape->present;
    active_ = readActive();
    inputOpcode_ = input->major_opcode;
    return true;
}

void ForegroundTracker::handle(const xcb_generic_event_t& event) {
    if (!listening()) {
        return;
    }
    switch (event.response_type & 0x7F) {
        case XCB_GE_GENERIC: {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (generic.extension == inputOpcode_ &&
                generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS &&
                !isWheel(
                    reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail)) {
                clicked();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (changed.window == display_.root() &&
                changed.atom == display_.atoms().netActiveWindow) {
                activated();
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY: {
            // Both carry the window that went in the same place.
            const xcb_window_t window =
                reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
            if (std::find(watched_.begin(), watched_.end(), window) != watched_.end()) {
                forget();
            }
            break;
        }
        default:
            break;
    }
}

// A raw event carries no position: the pointer is asked for now, while it is still where the
// button went down. The server's own pick already honours input shapes.
void ForegroundTracker::clicked() {
    xcb_connection_t* c = display_.connection();
    const auto pointer =
        display_.wait(xcb_query_pointer_reply, display_.ask(xcb_query_pointer(c, display_.root())));
    if (!pointer) {
        return;
    }
    const Taker taker = pointer->child == XCB_NONE
                            ? Taker{}
                            : takerOfClick(pointer->child, pointer->root_x, pointer->root_y);
    if (taker.client != 0 && cross_.holds(taker.client)) {
        return;
    }
    activeAtClick_ = active_;
    if (taker.client == 0 || clientTraits(display_, {taker.client}).front().desktop) {
        watch({});
        decided_ = 0;
        return;
    }
    decide(taker.client, taker.topLevel);
}

ForegroundTracker::Taker ForegroundTracker::takerOfClick(xcb_window_t picked, std::int32_t x,
                                                         std::int32_t y) {
    const std::vector<TopLevel> levels = topLevels(display_, rootChildren(display_));
    auto at = std::find_if(levels.rbegin(), levels.rend(),
                           [&](const TopLevel& level) { return level.window == picked; });
    // Below the server's pick it is of no more use: the next window down takes the click if it
    // holds the point in its input shape.
    for (bool picking = true; at != levels.rend(); ++at, picking = false) {
        if (!at->viewable || at->inputOnly ||
            (!picking &&
             (!at->contains(x, y) ||
              !inputShapeHolds(at->window, x - at->left - at->border, y - at->top - at->border)))) {
            continue;
        }
        bool managed = false;
        const xcb_window_t client = clientInside(display_, at->window, &managed);
        // Override-redirect and not a frame: a menu or a tooltip, never what was clicked.
        if (client != 0 && (managed || !at->overrideRedirect)) {
            return Taker{at->window, client};
        }
    }
    return Taker{};
}

bool ForegroundTracker::inputShapeHolds(xcb_window_t window, std::int64_t x, std::int64_t y) {
    if (!shape_) {
        return true;
    }
    const auto reply = display_.wait(
        xcb_shape_get_rectangles_reply,
        display_.ask(xcb_shape_get_rectangles(display_.connection(), window, XCB_SHAPE_SK_INPUT)));
    if (!reply) {
        return false;
    }
    const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(reply.get());
    return std::any_of(rectangles, rectangles + count, [&](const xcb_rectangle_t& r) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    });
}

void ForegroundTracker::activated() {
    const xcb_window_t before = active_;
    active_ = readActive();
    // None names no window, and a value written again is no activation; after a click, only a
    // window other than the one active at that click is.
    const xcb_window_t unchanged = activeAtClick_ ? *activeAtClick_ : before;
    if (active_ == XCB_NONE || active_ == unchanged) {
        return;
    }
    if (cross_.holds(active_)) {
        if (decided_ && *decided_ != 0) {
            askActivation(display_, *decided_, active_);
        }
        return;
    }
    const xcb_window_t topLevel = topLevelOf(display_, active_);
    if (topLevel == 0) {
        return;
    }
    activeAtClick_.reset();
    decide(active_, topLevel);
}

void ForegroundTracker::decide(xcb_window_t client, xcb_window_t topLevel) {
    watch({client, topLevel});
    // Asked after the watch is in place, so that no unmap can fall between the two unseen.
    xcb_connection_t* c = display_.connection();
    const auto clientCookie = display_.ask(xcb_get_window_attributes(c, client));
    const auto topCookie = display_.ask(xcb_get_window_attributes(c, topLevel));
    const auto clientAttributes = display_.wait(xcb_get_window_attributes_reply, clientCookie);
    const auto topAttributes = display_.wait(xcb_get_window_attributes_reply, topCookie);
    if (!clientAttributes || !topAttributes ||
        clientAttributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        topAttributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        forget();
        return;
    }
    decided_ = client;
}

void ForegroundTracker::forget() {
    watch({});
    decided_.reset();
    activeAtClick_.reset();
}

// Only this connection's own interest in each window changes; other clients' stays as it is. A
// window that is gone answers with an error, which the event loop drops.
void ForegroundTracker::watch(std::vector<xcb_window_t> windows) {
    xcb_connection_t* c = display_.connection();
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    for (const xcb_window_t window : watched_) {
        if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
            const std::uint32_t none[] = {0};
            display_.ask(xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, none));
        }
    }
    for (const xcb_window_t window : windows) {
        const std::uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        display_.ask(xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, structure));
    }
    watched_ = std::move(windows);
}

xcb_window_t ForegroundTracker::readActive() {
    const auto reply = display_.wait(
        xcb_get_property_reply,
        display_.ask(xcb_get_property(display_.connection(), 0, display_.root(),
                                      display_.atoms().netActiveWindow, XCB_ATOM_WINDOW, 0, 1)));
    const std::vector<std::uint32_t> value = values32(reply.get(), XCB_ATOM_WINDOW);
    return value.empty() ? xcb_window_t{XCB_NONE} : value.front();
}

}  // namespace tarnwick::platform::x11
