// The Linux program: the X11 screen under the Qt front end.

#include <QApplication>
#include <QIcon>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/x11/x11_screen.h"
#include "ui/qt/form_window.h"

namespace {

bool isUnset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

int fail(const char* message) {
    std::fprintf(stderr, "tarnwick: %s\n", message);
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    // Only X11 windows can be read, so the window itself must be an X11 one too (on XWayland
    // under a Wayland session), or it could never be the foreground window that is read.
    if (isUnset("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // One Qt pixel is one X pixel, as the readings are: the twips per pixel then follow the
    // screen's dots per inch and the window grows on a denser screen.
    if (isUnset("QT_ENABLE_HIGHDPI_SCALING")) {
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    }
    if (isUnset("DISPLAY") && !isUnset("WAYLAND_DISPLAY")) {
        return fail(
            "only X11 windows can be read, and this Wayland session has no X display "
            "(DISPLAY is not set; is XWayland running?)");
    }

    // A write to an X server that has gone away must end in the toolkit's clear message about
    // the broken connection, not in a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<tarnwick::platform::x11::X11Screen> screen;
    try {
        screen = tarnwick::platform::x11::X11Screen::connect();
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral(TARNWICK_APP_ID), QIcon(QStringLiteral(":/tarnwick/tarnwick-256.png"))));

    tarnwick::ui::qt::FormWindow window(*screen);
    window.show();
    // --cross: the cross window opens with the operator window.
    if (QApplication::arguments().contains(QStringLiteral("--cross"))) {
        window.cross().open();
    }
    return QApplication::exec();
}
