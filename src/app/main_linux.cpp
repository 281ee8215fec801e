// The Linux program: the X11 screen under the Qt front end.

#include <QApplication>
#include <QIcon>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/standard_descriptors.h"
#include "platform/messages.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"
#include "ui/qt/foreground_events.h"
#include "ui/qt/form_window.h"
#include "ui/qt/x11_display.h"

namespace {

bool isUnset(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tarnwick: %s\n", message.c_str());
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::app::guardStandardDescriptors();
    // The operator's texts follow the system's language; numbers keep the point that scripts
    // parse.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // A command reads once and exits; it needs the X connection only, never the toolkit.
    const tarnwick::cli::Parsed parsed =
        tarnwick::cli::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = tarnwick::app::runCommandLine(parsed)) {
        return *status;
    }

    // Only X11 windows can be read, so the window itself must be an X11 one too (on XWayland
    // under a Wayland session), or it could never be the foreground window that is read.
    if (isUnset("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // One Qt pixel is one X pixel, as the readings are: the twips per pixel then follow the
    // screen's dots per inch and the window grows on a denser screen.
    tarnwick::ui::qt::keepOneQtPixelPerXPixel();
    if (isUnset("DISPLAY") && !isUnset("WAYLAND_DISPLAY")) {
        return fail(tarnwick::platform::translate(
            "only X11 windows can be read, and this Wayland session has no X display (DISPLAY is "
            "not set; is XWayland running?)"));
    }

    // A write to an X server that has gone away must end in the toolkit's clear message about
    // the broken connection, not in a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<tarnwick::platform::x11::X11Screen> screen;
    try {
        screen = tarnwick::platform::x11::X11Screen::connect(tarnwick::reading::ScanReach);
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }

    const tarnwick::ui::qt::VisualChoice visual = tarnwick::ui::qt::chooseVisual(nullptr);
    if (!visual.paintable) {
        return fail(tarnwick::platform::translate(
            "this X display has no visual that the window can be drawn on (at 8 bits per pixel it "
            "needs a grey-scale one)"));
    }
    // Qt takes its window's visual from its own command line.
    std::vector<char*> arguments(argv, argv + argc);
    std::string visualId;
    if (visual.visual) {
        visualId = std::to_string(*visual.visual);
        arguments.insert(arguments.begin() + 1, {const_cast<char*>("-visual"), visualId.data()});
    }
    arguments.push_back(nullptr);
    int argumentCount = static_cast<int>(arguments.size()) - 1;

    QApplication application(argumentCount, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
    // The picture the package puts in the icon theme travels inside the program: looking it up in
    // the themes' folders would cost every start several milliseconds for the same icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarnwick/tarnwick-256.png")));
    tarnwick::ui::qt::startDrawingThread();

    // The window runs the whole time, so it follows what the operator clicks and activates.
    const tarnwick::ui::qt::ForegroundListener listener(*screen);
    tarnwick::ui::qt::FormWindow window(*screen);
    if (const auto failed = tarnwick::ui::qt::prepareColormap(window)) {
        // Translators: %1 is what failed.
        std::fprintf(stderr, "tarnwick: %s\n",
                     tarnwick::platform::fill(
                         tarnwick::platform::translate("%1; the window may show in false colours"),
                         {*failed})
                         .c_str());
    }
    window.show();
    if (parsed.command->windowOptions.cross) {
        window.cross().open();
    }
    return QApplication::exec();
}
