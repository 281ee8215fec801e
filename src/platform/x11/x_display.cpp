#include "platform/x11/x_display.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/messages.h"
#include "platform/x11/screen_visuals.h"

namespace tarnwick::platform::x11 {

XDisplay::XDisplay(const char* displayName) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    const bool named = displayName != nullptr && *displayName != '\0';
    if (!named && (fromEnvironment == nullptr || *fromEnvironment == '\0')) {
        throw std::runtime_error(translate("no X display: DISPLAY is not set"));
    }
    const std::string name = named ? displayName : fromEnvironment;

    int screenNumber = 0;
    // Owned from here on, so that every way out below lets it go.
    connection_.reset(xcb_connect(name.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get()) != 0) {
        // Translators: %1 is the display's name, as ":0".
        throw std::runtime_error(fill(translate("cannot open X display \"%1\""), {name}));
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    const xcb_screen_t* screen = screenNumbered(setup, screenNumber);
    if (screen == nullptr) {
        throw std::runtime_error(fill(translate("X display \"%1\" has no screen %2"),
                                      {name, std::to_string(screenNumber)}));
    }
    root_ = screen->root;
    rootWidth_ = screen->width_in_pixels;
    rootHeight_ = screen->height_in_pixels;
    colormap_ = screen->default_colormap;
    rootDepth_ = screen->root_depth;

    format_.mostSignificantByteFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            format_.bitsPerPixel = formats.data->bits_per_pixel;
            format_.scanlinePad = formats.data->scanline_pad;
        }
    }
    const std::optional<VisualInfo> visual = findVisual(visualsOf(*screen), screen->root_visual);
    if (!visual) {
        throw std::runtime_error(
            fill(translate("X display \"%1\" does not describe its root visual"), {name}));
    }
    format_.indexed = visual->visualClass != XCB_VISUAL_CLASS_TRUE_COLOR &&
                      visual->visualClass != XCB_VISUAL_CLASS_DIRECT_COLOR;
    format_.redMask = visual->redMask;
    format_.greenMask = visual->greenMask;
    format_.blueMask = visual->blueMask;
    colormapEntries_ = visual->colormapEntries;
    paletteDisplay_ =
        visual->visualClass == XCB_VISUAL_CLASS_PSEUDO_COLOR && visual->colormapEntries == 256;
    askAtoms(screenNumber);
}

namespace {

// The order of the atoms as asked and answered.
constexpr const char* AtomNames[] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "WM_STATE",
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "WM_WINDOW_ROLE",
};

}  // namespace

void XDisplay::askAtoms(int screenNumber) {
    for (const char* name : AtomNames) {
        atomCookies_.push_back(ask(xcb_intern_atom(
            connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name)));
    }
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(screenNumber);
    atomCookies_.push_back(ask(xcb_intern_atom(
        connection_.get(), 0, static_cast<std::uint16_t>(compositor.size()), compositor.c_str())));
}

const Atoms& XDisplay::atoms() {
    if (atomCookies_.empty()) {
        return atoms_;
    }
    xcb_atom_t* const targets[] = {
        &atoms_.netActiveWindow,
        &atoms_.netWmWindowType,
        &atoms_.netWmWindowTypeDock,
        &atoms_.netWmWindowTypeDesktop,
        &atoms_.wmState,
        &atoms_.wmProtocols,
        &atoms_.wmTakeFocus,
        &atoms_.netWmName,
        &atoms_.utf8String,
        &atoms_.compoundText,
        &atoms_.wmWindowRole,
        &atoms_.compositorSelection,
    };
    static_assert(std::size(targets) == std::size(AtomNames) + 1);
    for (std::size_t i = 0; i < atomCookies_.size(); ++i) {
        if (const auto reply = wait(xcb_intern_atom_reply, atomCookies_[i])) {
            *targets[i] = reply->atom;
        }
    }
    atomCookies_.clear();
    return atoms_;
}

}  // namespace tarnwick::platform::x11
