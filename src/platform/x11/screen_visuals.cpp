/*
 * Looks up screens and visuals in the setup data a connection already holds, and fills a window's
 * grey-scale colormap with a ramp. The lookups cost no round trip: they walk xcb's iterators and
 * copy what they find into VisualInfo values. defaultScreenVisuals opens a connection of its own
 * for this, while fillGreyRamp works on the caller's and goes from the window to its root, its
 * screen and its visual before it touches the colormap.
 */
#include "platform/x11/screen_visuals.h"

#include "platform/messages.h"
#include "platform/x11/xcb_reply.h"

namespace tarnwick::platform::x11 {

namespace {

// The first screen of `setup` that `wanted` accepts (given the screen and its number).
template <class Wanted>
const xcb_screen_t* findScreen(const xcb_setup_t* setup, Wanted wanted) {
    // The setup gives screens no number, so their position in the list is counted. The pointer
    // handed back points into the setup and is good only while that lives.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int number = 0; screens.rem > 0; ++number, xcb_screen_next(&screens)) {
        if (wanted(*screens.data, number)) {
            return screens.data;
        }
    }
    return nullptr;
}

}  // namespace

// A negative number, or one past the last screen, matches no index and gives null.
const xcb_screen_t* screenNumbered(const xcb_setup_t* setup, int number) {
    return findScreen(setup, [&](const xcb_screen_t&, int index) { return index == number; });
}

const xcb_screen_t* screenWithRoot(const xcb_setup_t* setup, xcb_window_t root) {
    return findScreen(setup, [&](const xcb_screen_t& screen, int) { return screen.root == root; });
}

std::vector<VisualInfo> visualsOf(const xcb_screen_t& screen) {
    std::vector<VisualInfo> visuals;
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t types = xcb_depth_visuals_iterator(depths.data);
             types.rem > 0; xcb_visualtype_next(&types)) {
            const xcb_visualtype_t& type = *types.data;
            // The depth stands in the enclosing depth record and not in the visual type, hence the
            // two nested loops.
            visuals.push_back({type.visual_id, depths.data->depth, type._class, type.red_mask,
                               type.green_mask, type.blue_mask, type.colormap_entries});
        }
    }
    return visuals;
}

std::optional<VisualInfo> findVisual(const std::vector<VisualInfo>& visuals, std::uint32_t id) {
    for (const VisualInfo& visual : visuals) {
        if (visual.id == id) {
            return visual;
        }
    }
    return std::nullopt;
}

std::optional<ScreenVisuals> defaultScreenVisuals(const char* display) {
    int number = 0;
    const Connection connection(xcb_connect(display, &number));
    // xcb_connect returns a connection object even when it fails, so the error state is what has
    // to be tested.
    if (xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    const xcb_screen_t* screen = screenNumbered(xcb_get_setup(connection.get()), number);
    if (screen == nullptr) {
        return std::nullopt;
    }
    // These are copies, so they stay good after the connection and its setup are gone.
    ScreenVisuals visuals{{}, visualsOf(*screen)};
    const std::optional<VisualInfo> root = findVisual(visuals.all, screen->root_visual);
    if (!root) {
        return std::nullopt;
    }
    visuals.root = *root;
    return visuals;
}

std::optional<std::string> fillGreyRamp(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const auto geometryCookie = xcb_get_geometry(connection, window);
    // Both requests are out before the first wait, so they share one round trip. Both replies are
    // taken before either is tested, so neither is left behind.
    const auto attributes =
        checkedReply(connection, xcb_get_window_attributes_reply, attributesCookie);
    const auto geometry = checkedReply(connection, xcb_get_geometry_reply, geometryCookie);
    if (!attributes || !geometry) {
        return translate("cannot ask the X server for the window's colormap");
    }
    const xcb_screen_t* screen = screenWithRoot(xcb_get_setup(connection), geometry->root);
    if (screen == nullptr) {
        return translate("cannot find the window's screen");
    }
    const std::optional<VisualInfo> visual = findVisual(visualsOf(*screen), attributes->visual);
    // The default visual's colormap is the screen's own, shared with every other client.
    if (!visual || visual->visualClass != XCB_VISUAL_CLASS_GRAY_SCALE ||
        visual->id == screen->root_visual) {
        return std::nullopt;
    }

    const std::uint32_t levels = 1u << visual->depth;
    // The server grants all the cells or none. A second call while they are still held therefore
    // ends in the message below.
    const auto cells = checkedReply(connection, xcb_alloc_color_cells_reply,
                                    xcb_alloc_color_cells(connection, 0, attributes->colormap,
                                                          static_cast<std::uint16_t>(levels), 0));
    if (!cells) {
        return translate("cannot allocate the grey levels of the window's colormap");
    }
    const std::uint32_t* pixels = xcb_alloc_color_cells_pixels(cells.get());
    const int count = xcb_alloc_color_cells_pixels_length(cells.get());
    std::vector<xcb_coloritem_t> ramp;
    for (int i = 0; i < count; ++i) {
        // Multiplying first keeps the precision. At depth 8 there are 256 levels, so pixel 128
        // gives 128 * 65535 / 255 = 32896, and pixel 255 gives 65535, full white.
        const auto level = static_cast<std::uint16_t>(pixels[i] * 65535u / (levels - 1));
        ramp.push_back(
            xcb_coloritem_t{pixels[i], level, level, level,
                            XCB_COLOR_FLAG_RED | XCB_COLOR_FLAG_GREEN | XCB_COLOR_FLAG_BLUE, 0});
    }
    // The checked form brings an error back here instead of leaving it to the event queue.
    const auto stored = checkedRequest(
        connection, xcb_store_colors_checked(connection, attributes->colormap,
                                             static_cast<std::uint32_t>(ramp.size()), ramp.data()));
    if (stored) {
        return translate("cannot store the grey levels of the window's colormap");
    }
    return std::nullopt;
}

}  // namespace tarnwick::platform::x11
