// A separate Windows program with one fixture window for readings of another program's window:
// columns alternating red and blue in a 200 x 150 client area (with the argument `gradient`, red
// rising with x and green with y), until the window is closed. Prints the window's handle in
// hexadecimal once it shows, for programs that are told which to read.

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "support/win32/fixture_window.h"

int main(int argc, char** argv) {
    using namespace tarnwick::testing;
    using tarnwick::platform::RGB;
    FixtureWindow fixture;
    if (argc > 1 && std::strcmp(argv[1], "gradient") == 0) {
        fixture.paint(gradient);
    } else {
        fixture.paint([](std::int32_t x, std::int32_t) {
            return x % 2 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255);
        });
    }
    std::printf("0x%08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(fixture.get())));
    std::fflush(stdout);
    MSG message;
    while (::IsWindow(fixture.get()) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
