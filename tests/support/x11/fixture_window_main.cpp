// A separate program with one fixture window, for readings of another program's window:
//   x11_fixture_window WIDTH HEIGHT
// shows the stripes pattern at (100, 100) on $DISPLAY, prints the window id and keeps the window
// until its standard input closes.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"

int main(int argc, char** argv) {
    using namespace tarnwick::testing::x11;
    if (argc != 3 || std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "usage: DISPLAY=:N %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    try {
        FixtureDisplay display(std::getenv("DISPLAY"));
        const xcb_window_t window = display.createWindow(
            Geometry{100, 100, std::atoi(argv[1]), std::atoi(argv[2])}, stripes());
        std::printf("%u\n", window);
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
