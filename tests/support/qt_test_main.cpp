// The main of the Qt front end's tests: GoogleTest under a QApplication on the X11 platform
// plugin unless the environment names another, with one Qt pixel to one X pixel as the program
// has it.

#include <gtest/gtest.h>

#include <QApplication>

#include "ui/qt/form_window.h"
#include "ui/qt/x11_display.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    tarnwick::ui::qt::keepOneQtPixelPerXPixel();
    QApplication app(argc, argv);
    // As the program starts it, before any window.
    tarnwick::ui::qt::startDrawingThread();
    return RUN_ALL_TESTS();
}
