#pragma once

// The screens and visuals an X server lists in its connection setup, looked up in one place for
// the screen's own connection and for the toolkit's.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::platform::x11 {

// A visual of an X screen, as the connection setup lists it.
struct VisualInfo {
    std::uint32_t id = 0;
    std::uint8_t depth = 0;
    std::uint8_t visualClass = 0;  // XCB_VISUAL_CLASS_*
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t colormapEntries = 0;
};

// Screen `number` of `setup`; null when it has no such screen.
const xcb_screen_t* screenNumbered(const xcb_setup_t* setup, int number);
// The screen of `setup` whose root window is `root`; null when none is.
const xcb_screen_t* screenWithRoot(const xcb_setup_t* setup, xcb_window_t root);

// Every visual of `screen`, in the setup's order.
std::vector<VisualInfo> visualsOf(const xcb_screen_t& screen);
// The visual `id` among `visuals`; nothing when it is not there.
std::optional<VisualInfo> findVisual(const std::vector<VisualInfo>& visuals, std::uint32_t id);

// The default visual of the default screen of `display` (null: $DISPLAY) and all of that
// screen's visuals; nothing when the display cannot be reached.
struct ScreenVisuals {
    VisualInfo root;
    std::vector<VisualInfo> all;
};
std::optional<ScreenVisuals> defaultScreenVisuals(const char* display);

// A window on a grey-scale visual other than its screen's default one gets a colormap of its own
// whose cells start out unallocated: this allocates all of them on `connection` (so they live as
// long as it does) and fills them with the grey ramp in which pixel value v shows grey level
// v / (levels - 1). Nothing to do for a window on any other visual. Empty on success, else what
// failed.
std::optional<std::string> fillGreyRamp(xcb_connection_t* connection, xcb_window_t window);

}  // namespace tarnwick::platform::x11
