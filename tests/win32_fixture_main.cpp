// A separate Windows program with one fixture window for readings of another program's window:
// columns alternating red and blue in a 200 x 150 client area, until the window is closed.

#include "platform/win32/windows_api.h"

#include "win32_fixture_window.h"

int main() {
    using namespace tarnwick::testing;
    FixtureWindow fixture;
    fixture.paint([](std::int32_t x, std::int32_t) {
        return x % 2 == 0 ? tarnwick::platform::RGB(255, 0, 0) : tarnwick::platform::RGB(0, 0, 255);
    });
    MSG message;
    while (::IsWindow(fixture.get()) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
