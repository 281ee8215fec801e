#include "ui/qt/x11_display.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace tarnwick::ui::qt {

namespace {

// A 24-bit TrueColor visual passes; an 8-bit PseudoColor one fails, and so does a grey-scale one
// of any depth but 8.
bool qtPaintsOn(const VisualInfo& visual) {
    // Deeper colour visuals map onto Qt's image formats; at 8 bits only grey levels do.
    const bool colour = visual.visualClass == XCB_VISUAL_CLASS_TRUE_COLOR ||
                        visual.visualClass == XCB_VISUAL_CLASS_DIRECT_COLOR;
    return (colour && visual.depth > 8) ||
           (visual.visualClass == XCB_VISUAL_CLASS_GRAY_SCALE && visual.depth == 8);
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
    const std::optional<platform::x11::ScreenVisuals> visuals =
        platform::x11::defaultScreenVisuals(display);
    if (!visuals) {
        return {};
    }
    return chooseVisual(visuals->root, visuals->all);
}

// Qt writes each grey level as the pixel value itself.
std::optional<std::string> prepareColormap(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return std::nullopt;
    }
    return platform::x11::fillGreyRamp(x11->connection(),
                                       static_cast<xcb_window_t>(window.winId()));
}

}  // namespace tarnwick::ui::qt
