// A separate program with one fixture window, for readings of another program's window:
//   x11_fixture_window WIDTH HEIGHT [columns]
// shows the stripes pattern (or, with "columns", columns alternating red and blue) at (100, 100)
// on $DISPLAY, prints the window id and keeps the window until its standard input closes.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"

int main(int argc, char** argv) {
    using namespace tarnwick::testing::x11;
    const bool columns = argc == 4 && std::strcmp(argv[3], "columns") == 0;
    if ((argc != 3 && !columns) || std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "usage: DISPLAY=:N %s WIDTH HEIGHT [columns]\n", argv[0]);
        return 2;
    }
    try {
        FixtureDisplay display(std::getenv("DISPLAY"));
        const xcb_window_t window = display.createWindow(
            Geometry{100, 100, std::atoi(argv[1]), std::atoi(argv[2])},
            columns ? Pattern([](std::int32_t x, std::int32_t) { return x % 2 == 0 ? Red : Blue; })
                    : stripes());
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
