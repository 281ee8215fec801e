#pragma once

// What the Qt window needs settled with the X display before and right after Qt takes it over:
// one Qt pixel for one X pixel, and a visual that Qt can paint on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/x11/screen_visuals.h"

class QWidget;

namespace tarnwick::ui::qt {

// Call before the QApplication exists. Takes every scale factor out of the environment (global,
// per screen, automatic, high-DPI) so that one Qt pixel is one X pixel, as the readings are; the
// logical dots per inch stay what the display or QT_FONT_DPI says, and the twips per pixel follow
// them.
void keepOneQtPixelPerXPixel();

using platform::x11::VisualInfo;

struct VisualChoice {
    // False when Qt can paint on no visual of the screen.
    bool paintable = false;
    // Set when the window must use this visual instead of the screen's default one.
    std::optional<std::uint32_t> visual;
};

// Qt paints on colour visuals deeper than 8 bits, but at 8 bits and less only on a grey-scale one:
// on the usual 8-bit PseudoColor visual its window has no image to paint into (and its styles
// crash on that). Where the default visual is not one Qt paints on, the window takes the first of
// the screen's visuals that is; on an 8-bit server that is its grey-scale visual.
VisualChoice chooseVisual(const VisualInfo& defaultVisual, std::span<const VisualInfo> visuals);

// The same for the default screen of `display` (null: $DISPLAY); not paintable when it cannot be
// reached.
VisualChoice chooseVisual(const char* display);

// Call once the window exists and before it shows. A window on a grey-scale visual shares Qt's
// colormap for that visual, whose cells start out unallocated; this allocates them on Qt's own
// connection (so they live as long as the program) and fills them with the grey ramp that Qt's
// pixel values stand for. Nothing to do on any other visual. Empty on success, else what failed.
std::optional<std::string> prepareColormap(QWidget& window);

}  // namespace tarnwick::ui::qt
