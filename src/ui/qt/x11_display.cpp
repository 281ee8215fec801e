/*
 * Settles with the X server how the Qt window will be drawn, in steps tied to Qt's own start.
 * Scaling is switched off through environment variables, which must happen before Qt reads them.
 * The visual is then chosen over a short-lived connection, by running qtPaintsOn on the default
 * visual and then on the screen's list. Once the window exists, prepareColormap asks the server,
 * over Qt's connection, which visual the window got and fills its colormap if that is a grey-scale
 * one other than the default.
 */
#include "ui/qt/x11_display.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/xcb_reply.h"

namespace tarnwick::ui::qt {

namespace {

using platform::x11::own;

// A 24-bit TrueColor visual passes; an 8-bit PseudoColor one fails, and so does a grey-scale one
// of any depth but 8.
bool qtPaintsOn(const VisualInfo& visual) {
    // Deeper colour visuals map onto Qt's image formats; at 8 bits only grey levels do.
    const bool colour = visual.visualClass == XCB_VISUAL_CLASS_TRUE_COLOR ||
                        visual.visualClass == XCB_VISUAL_CLASS_DIRECT_COLOR;
    return (colour && visual.depth > 8) ||
           (visual.visualClass == XCB_VISUAL_CLASS_GRAY_SCALE && visual.depth == 8);
}

// The first screen of `connection` that `wanted` accepts (given the screen and its number).
template <class Wanted>
const xcb_screen_t* findScreen(xcb_connection_t* connection, Wanted wanted) {
    // The iterator walks the setup data that the connection owns, so the returned pointer is good
    // only while `connection` stays open.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int number = 0; screens.rem > 0; ++number, xcb_screen_next(&screens)) {
        if (wanted(*screens.data, number)) {
            return screens.data;
        }
    }
    return nullptr;
}

// Every visual of `screen`, with `root` set to the screen's default one.
std::vector<VisualInfo> visualsOf(const xcb_screen_t& screen, VisualInfo& root) {
    std::vector<VisualInfo> visuals;
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t types = xcb_depth_visuals_iterator(depths.data);
             types.rem > 0; xcb_visualtype_next(&types)) {
            const VisualInfo visual{types.data->visual_id, depths.data->depth, types.data->_class};
            visuals.push_back(visual);
            // If no listed visual has the default id, `root` keeps what the caller passed. Both
            // callers pass a zeroed VisualInfo, which qtPaintsOn rejects.
            if (visual.id == screen.root_visual) {
                root = visual;
            }
        }
    }
    return visuals;
}

}  // namespace

void keepOneQtPixelPerXPixel() {
    for (const char* factor :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"}) {
        unsetenv(factor);
    }
    // Qt 6 scales for high DPI by default, so removing this variable would not be enough: it has
    // to be 0. The last argument overwrites a value that is already set.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}

VisualChoice chooseVisual(const VisualInfo& defaultVisual, std::span<const VisualInfo> visuals) {
    if (qtPaintsOn(defaultVisual)) {
        return {.paintable = true, .visual = std::nullopt};
    }
    // The search takes the first match in the server's order, not the deepest visual.
    const auto other = std::find_if(visuals.begin(), visuals.end(), qtPaintsOn);
    if (other == visuals.end()) {
        return {.paintable = false, .visual = std::nullopt};
    }
    return {.paintable = true, .visual = other->id};
}

VisualChoice chooseVisual(const char* display) {
    // xcb_connect fills this in from the display string: ":0.1" gives screen 1.
    int number = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display, &number), &xcb_disconnect);
    // xcb_connect returns a connection object even when it fails, so the error state is tested
    // rather than the pointer, and the object still has to be disconnected.
    if (xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    const xcb_screen_t* screen = findScreen(
        connection.get(), [&](const xcb_screen_t&, int index) { return index == number; });
    if (screen == nullptr) {
        return {};
    }
    VisualInfo root;
    const std::vector<VisualInfo> visuals = visualsOf(*screen, root);
    // The result holds a copied id and no pointer into the setup data, so it outlives the
    // connection that closes here.
    return chooseVisual(root, visuals);
}

std::optional<std::string> prepareColormap(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* const connection = x11->connection();
    // winId() creates the native window if there is none yet, so there is an id to ask the server
    // about.
    const auto id = static_cast<xcb_window_t>(window.winId());

    xcb_generic_error_t* attributesError = nullptr;
    xcb_generic_error_t* geometryError = nullptr;
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), &attributesError));
    const auto geometry =
        own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), &geometryError));
    std::free(attributesError);
    std::free(geometryError);
    if (!attributes || !geometry) {
        return "cannot ask the X server for the window's colormap";
    }
    // The window's own root identifies its screen, which need not be the default one.
    const xcb_screen_t* screen = findScreen(
        connection, [&](const xcb_screen_t& s, int) { return s.root == geometry->root; });
    if (screen == nullptr) {
        return "cannot find the window's screen";
    }
    VisualInfo root;
    const std::vector<VisualInfo> visuals = visualsOf(*screen, root);
    const auto visual = std::find_if(visuals.begin(), visuals.end(), [&](const VisualInfo& v) {
        return v.id == attributes->visual;
    });
    // The default visual's colormap is the screen's own, shared with every other client.
    if (visual == visuals.end() || visual->visualClass != XCB_VISUAL_CLASS_GRAY_SCALE ||
        visual->id == root.id) {
        return std::nullopt;
    }

    // One cell for each pixel value of the depth: 8 bits give 256 levels, pixels 0 to 255.
    const std::uint32_t levels = 1u << visual->depth;
    xcb_generic_error_t* cellsError = nullptr;
    // The request succeeds or fails as a whole. The cells stay allocated afterwards, so a second
    // call for the same colormap would fail here.
    const auto cells = own(
        xcb_alloc_color_cells_reply(connection,
                                    xcb_alloc_color_cells(connection, 0, attributes->colormap,
                                                          static_cast<std::uint16_t>(levels), 0),
                                    &cellsError));
    std::free(cellsError);
    if (!cells) {
        return "cannot allocate the grey levels of the window's colormap";
    }
    const std::uint32_t* pixels = xcb_alloc_color_cells_pixels(cells.get());
    const int count = xcb_alloc_color_cells_pixels_length(cells.get());
    std::vector<xcb_coloritem_t> ramp;
    // Spreads the pixel values over X's 16-bit intensities. At depth 8, pixel 0 becomes 0, pixel
    // 128 becomes 128 * 65535 / 255 = 32896 and pixel 255 becomes 65535.
    for (int i = 0; i < count; ++i) {
        // Qt writes each grey level as the pixel value itself.
        const auto level = static_cast<std::uint16_t>(pixels[i] * 65535u / (levels - 1));
        ramp.push_back(
            xcb_coloritem_t{pixels[i], level, level, level,
                            XCB_COLOR_FLAG_RED | XCB_COLOR_FLAG_GREEN | XCB_COLOR_FLAG_BLUE, 0});
    }
    // The checked form waits for the server's verdict, so a failure is returned to the caller
    // instead of arriving later as an event. A non-null result is the error.
    const auto stored = own(xcb_request_check(
        connection,
        xcb_store_colors_checked(connection, attributes->colormap,
                                 static_cast<std::uint32_t>(ramp.size()), ramp.data())));
    if (stored) {
        return "cannot store the grey levels of the window's colormap";
    }
    return std::nullopt;
}

}  // namespace tarnwick::ui::qt
