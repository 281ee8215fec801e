#include "support/x11/fixture_display.h"

#include <xcb/shape.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/x11/xcb_reply.h"
#include "support/eventually.h"
#include "support/x11/connection.h"

namespace tarnwick::testing::x11 {

namespace {

using platform::x11::own;

// Takes cookies from the _checked request variants only. It blocks until the server has handled
// the request, so a failure is thrown at the call that caused it.
void check(xcb_connection_t* connection, xcb_void_cookie_t cookie, const char* what) {
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        const int code = error->error_code;
        std::free(error);
        throw std::runtime_error(std::string(what) + " failed with X error " +
                                 std::to_string(code));
    }
}

}  // namespace

FixtureDisplay::FixtureDisplay(const std::string& display) : display_(display) {
    int screenNumber = 0;
    connection_ = connectTo(display.c_str(), &screenNumber);
    const xcb_setup_t* setup = xcb_get_setup(connection());
    // The screen that the display name names (":N.1" is the second).
    auto roots = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && roots.rem > 1; ++i) {
        xcb_screen_next(&roots);
    }
    const xcb_screen_t* screen = roots.data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    depth_ = screen->root_depth;
    visual_ = screen->root_visual;
    colormap_ = screen->default_colormap;
    msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth_) {
            bitsPerPixel_ = formats.data->bits_per_pixel;
            scanlinePad_ = formats.data->scanline_pad;
        }
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visual_) {
                indexed_ = visuals.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR;
                masks_[0] = visuals.data->red_mask;
                masks_[1] = visuals.data->green_mask;
                masks_[2] = visuals.data->blue_mask;
            }
        }
    }
}

xcb_atom_t FixtureDisplay::atom(const char* name) {
    const auto reply = own(xcb_intern_atom_reply(
        connection(),
        xcb_intern_atom(connection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::uint32_t FixtureDisplay::pixelOf(COLORREF colour) {
    if (const auto found = pixels_.find(colour); found != pixels_.end()) {
        return found->second;
    }
    const std::uint8_t channels[3] = {static_cast<std::uint8_t>(colour & 0xFF),
                                      static_cast<std::uint8_t>(colour >> 8 & 0xFF),
                                      static_cast<std::uint8_t>(colour >> 16 & 0xFF)};
    std::uint32_t pixel = 0;
    if (indexed_) {
        const auto reply =
            own(xcb_alloc_color_reply(connection(),
                                      xcb_alloc_color(connection(), colormap_, channels[0] * 257,
                                                      channels[1] * 257, channels[2] * 257),
                                      nullptr));
        if (!reply || reply->red >> 8 != channels[0] || reply->green >> 8 != channels[1] ||
            reply->blue >> 8 != channels[2]) {
            throw std::logic_error("the colormap cannot hold the fixture colour exactly");
        }
        pixel = reply->pixel;
    } else {
        for (int i = 0; i < 3; ++i) {
            const int bits = std::popcount(masks_[i]);
            const int shift = std::countr_zero(masks_[i]);
            if (bits < 8 && channels[i] != 0 && channels[i] != 255) {
                throw std::logic_error("the visual cannot show the fixture colour exactly");
            }
            const std::uint32_t value =
                bits >= 8 ? std::uint32_t{channels[i]} << (bits - 8) : channels[i] >> (8 - bits);
            pixel |= value << shift;
        }
    }
    pixels_.emplace(colour, pixel);
    return pixel;
}

xcb_window_t FixtureDisplay::createWindow(Geometry geometry, const Pattern& pattern,
                                          xcb_window_t parent, Input input) {
    return create(geometry, pattern, parent, input, false);
}

xcb_window_t FixtureDisplay::createMenu(Geometry geometry, const Pattern& pattern) {
    return create(geometry, pattern, XCB_NONE, Input::Takes, true);
}

void FixtureDisplay::shape(xcb_window_t window, const std::vector<Geometry>& rectangles) {
    std::vector<xcb_rectangle_t> boxes;
    for (const Geometry& r : rectangles) {
        boxes.push_back({static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                         static_cast<std::uint16_t>(r.width),
                         static_cast<std::uint16_t>(r.height)});
    }
    check(connection(),
          xcb_shape_rectangles_checked(connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                                       XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                                       static_cast<std::uint32_t>(boxes.size()), boxes.data()),
          "ShapeRectangles");
}

xcb_pixmap_t FixtureDisplay::patternPixmap(std::uint16_t width, std::uint16_t height,
                                           const Pattern& pattern) {
    const Geometry geometry{0, 0, width, height};
    // As a pixmap in the server's own image format, sent in bands that fit a request.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection());
    check(connection(),
          xcb_create_pixmap_checked(connection(), depth_, pixmap, root_, width, height),
          "CreatePixmap");
    const xcb_gcontext_t gc = xcb_generate_id(connection());
    xcb_create_gc(connection(), gc, pixmap, 0, nullptr);
    const std::size_t bytes = bitsPerPixel_ / 8;
    const std::size_t rowBits = std::size_t{width} * bitsPerPixel_;
    const std::size_t stride = (rowBits + scanlinePad_ - 1) / scanlinePad_ * scanlinePad_ / 8;
    const std::size_t maxRequest = std::size_t{xcb_get_maximum_request_length(connection())} * 4;
    const std::size_t bandRows = std::max<std::size_t>(1, (maxRequest - 1024) / stride);
    std::vector<std::uint8_t> band;
    for (std::int32_t top = 0; top < geometry.height;) {
        const auto rows =
            static_cast<std::int32_t>(std::min<std::size_t>(bandRows, geometry.height - top));
        band.assign(stride * rows, 0);
        for (std::int32_t y = 0; y < rows; ++y) {
            for (std::int32_t x = 0; x < geometry.width; ++x) {
                const std::uint32_t pixel = pixelOf(pattern(x, top + y));
                std::uint8_t* at = band.data() + y * stride + x * bytes;
                for (std::size_t i = 0; i < bytes; ++i) {
                    at[i] =
                        static_cast<std::uint8_t>(pixel >> (8 * (msbFirst_ ? bytes - 1 - i : i)));
                }
            }
        }
        check(connection(),
              xcb_put_image_checked(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                                    static_cast<std::uint16_t>(rows), 0,
                                    static_cast<std::int16_t>(top), 0, depth_,
                                    static_cast<std::uint32_t>(band.size()), band.data()),
              "PutImage");
        top += rows;
    }
    xcb_free_gc(connection(), gc);
    return pixmap;
}

xcb_window_t FixtureDisplay::create(Geometry geometry, const Pattern& pattern, xcb_window_t parent,
                                    Input input, bool overrideRedirect) {
    const bool topLevel = parent == XCB_NONE && !overrideRedirect;
    if (parent == XCB_NONE) {
        parent = root_;
    }
    const auto width = static_cast<std::uint16_t>(geometry.width);
    const auto height = static_cast<std::uint16_t>(geometry.height);

    const xcb_pixmap_t pixmap = patternPixmap(width, height, pattern);

    const xcb_window_t window = xcb_generate_id(connection());
    const std::uint32_t values[] = {pixmap, overrideRedirect ? 1u : 0u};
    check(connection(),
          xcb_create_window_checked(connection(), XCB_COPY_FROM_PARENT, window, parent,
                                    static_cast<std::int16_t>(geometry.x),
                                    static_cast<std::int16_t>(geometry.y), width, height, 0,
                                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                                    XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values),
          "CreateWindow");
    xcb_free_pixmap(connection(), pixmap);
    if (topLevel) {
        // WM_NORMAL_HINTS with user-given position and size, so that openbox keeps both.
        std::uint32_t hints[18] = {1 | 2 | 4 | 8, static_cast<std::uint32_t>(geometry.x),
                                   static_cast<std::uint32_t>(geometry.y), width, height};
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        const char title[] = "tarnwick fixture";
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, sizeof title - 1, title);
        if (input == Input::Refuses) {
            // WM_HINTS: flags with InputHint, then input = False.
            const std::uint32_t wmHints[9] = {1, 0};
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                                XCB_ATOM_WM_HINTS, 32, 9, wmHints);
        }
    }
    xcb_map_window(connection(), window);
    // A window manager that has only just started may still drop a map request: ask again now and
    // then until it shows.
    int polls = 0;
    if (!eventually([&] {
            if (++polls % 100 == 0 && topLevel) {
                xcb_map_window(connection(), window);
            }
            return viewable(window);
        })) {
        throw std::runtime_error("fixture window did not become viewable");
    }
    return window;
}

xcb_window_t FixtureDisplay::createHelperWindow() {
    const xcb_window_t window = xcb_generate_id(connection());
    const std::uint32_t values[] = {1};
    check(connection(),
          xcb_create_window_checked(connection(), XCB_COPY_FROM_PARENT, window, root_, -100, -100,
                                    1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                                    XCB_CW_OVERRIDE_REDIRECT, values),
          "CreateWindow");
    xcb_map_window(connection(), window);
    sync();
    return window;
}

bool FixtureDisplay::viewable(xcb_window_t window) {
    const auto attributes = own(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void FixtureDisplay::destroy(xcb_window_t window) {
    xcb_destroy_window(connection(), window);
    sync();
}

void FixtureDisplay::iconify(xcb_window_t window) {
    // ICCCM: WM_CHANGE_STATE with IconicState, to the root, for the window manager.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_CHANGE_STATE");
    message.data.data32[0] = 3;
    xcb_send_event(connection(), 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    sync();
    // A window manager iconifies at once; half a second without it means there is none.
    if (!eventually([&] { return !viewable(window); }, std::chrono::milliseconds(500))) {
        xcb_unmap_window(connection(), window);  // no window manager to do it
    }
    if (!eventually([&] { return !viewable(window); })) {
        throw std::runtime_error("fixture window did not go off the screen");
    }
}

void FixtureDisplay::move(xcb_window_t window, std::int32_t x, std::int32_t y) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

void FixtureDisplay::setBorder(xcb_window_t window, std::uint16_t width, COLORREF colour) {
    const std::uint32_t pixel[] = {pixelOf(colour)};
    xcb_change_window_attributes(connection(), window, XCB_CW_BORDER_PIXEL, pixel);
    const std::uint32_t border[] = {width};
    xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_BORDER_WIDTH, border);
    sync();
}

void FixtureDisplay::focus(xcb_window_t window) {
    xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

void FixtureDisplay::warpPointer(std::int32_t x, std::int32_t y) {
    xcb_warp_pointer(connection(), XCB_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
    sync();
}

platform::POINT FixtureDisplay::clientOrigin(xcb_window_t window) {
    const auto reply = own(xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root_, 0, 0), nullptr));
    if (!reply) {
        throw std::runtime_error("fixture window has no origin");
    }
    return platform::POINT{reply->dst_x, reply->dst_y};
}

void FixtureDisplay::setText(xcb_window_t window, const char* property, const char* type,
                             std::string_view bytes) {
    check(connection(),
          xcb_change_property_checked(connection(), XCB_PROP_MODE_REPLACE, window, atom(property),
                                      atom(type), 8, static_cast<std::uint32_t>(bytes.size()),
                                      bytes.data()),
          "ChangeProperty");
}

void FixtureDisplay::removeProperty(xcb_window_t window, const char* property) {
    check(connection(), xcb_delete_property_checked(connection(), window, atom(property)),
          "DeleteProperty");
}

xcb_window_t FixtureDisplay::activeWindow() {
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    const auto reply = own(xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, root_, active, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return reply && xcb_get_property_value_length(reply.get()) == 4
               ? *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()))
               : xcb_window_t{XCB_NONE};
}

bool FixtureDisplay::waitUntilActive(xcb_window_t window, std::chrono::milliseconds budget) {
    return eventually([&] { return activeWindow() == window; }, budget);
}

void FixtureDisplay::click(std::int32_t x, std::int32_t y) {
    // xdotool is a separate client and clicks wherever the pointer is, so the warp must have
    // reached the server before it starts.
    warpPointer(x, y);
    const std::string command = "DISPLAY=" + display_ + " xdotool click 1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("xdotool could not click");
    }
    sync();
}

xcb_window_t FixtureDisplay::frameWindowOf(xcb_window_t window) {
    for (;;) {
        const auto tree =
            own(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr));
        if (!tree) {
            throw std::runtime_error("fixture window is gone");
        }
        if (tree->parent == root_) {
            return window;
        }
        window = tree->parent;
    }
}

Geometry FixtureDisplay::frameOf(xcb_window_t window) {
    window = frameWindowOf(window);
    const auto geometry =
        own(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr));
    if (!geometry) {
        throw std::runtime_error("fixture frame is gone");
    }
    return Geometry{geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                    geometry->height + 2 * geometry->border_width};
}

void FixtureDisplay::sync() {
    std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
}

}  // namespace tarnwick::testing::x11
