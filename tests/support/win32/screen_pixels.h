#pragma once

// What the screen shows, as another program sees it: a rectangle of the screen copied from the
// screen's own drawing context into 32-bit colours, whatever the display's depth or palette.

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <vector>

namespace tarnwick::testing {

// Whether the display is an 8-bit one with a 256-entry palette.
inline bool isPaletteDisplay() {
    const ::HDC dc = ::GetDC(nullptr);
    const bool palette = (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0 &&
                         ::GetDeviceCaps(dc, SIZEPALETTE) == 256;
    ::ReleaseDC(nullptr, dc);
    return palette;
}

struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // top row first, red in the low byte

    COLORREF at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The screen's pixels in `rect` (screen coordinates).
inline ScreenPixels screenPixels(const ::RECT& rect) {
    ScreenPixels shot;
    shot.width = rect.right - rect.left;
    shot.height = rect.bottom - rect.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const ::HDC screen = ::GetDC(nullptr);
    const ::HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    const ::HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const ::HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, shot.width, shot.height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    const auto* dib = static_cast<const std::uint32_t*>(bits);
    shot.pixels.resize(static_cast<std::size_t>(shot.width) *
                       static_cast<std::size_t>(shot.height));
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
        // A device-independent bitmap holds blue in the low byte.
        const std::uint32_t c = dib[i];
        shot.pixels[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return shot;
}

}  // namespace tarnwick::testing
