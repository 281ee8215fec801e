#pragma once

// A real window of the test's own with known pixels, and what the reading of those pixels gives
// by the reading's own rules (over the in-memory screen holding the same pixels).

#include "platform/win32/win32_objects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "reading/module_main.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/win32/message_loop.h"

namespace tarnwick::testing {

using Paint = std::function<COLORREF(std::int32_t, std::int32_t)>;

inline constexpr std::int32_t ClientWidth = 200;
inline constexpr std::int32_t ClientHeight = 150;
inline constexpr ::POINT WindowPosition{120, 90};

// Every pixel of the client area its own colour.
inline COLORREF gradient(std::int32_t x, std::int32_t y) {
    return platform::RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7);
}

// A device-independent bitmap of 32-bit pixels, blue in the low byte, top row first.
inline BITMAPINFO topDownRgb32(std::int32_t width, std::int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A framed top-level window whose client area shows exactly the pixels it is given.
class FixtureWindow {
  public:
    FixtureWindow() {
        static const ATOM windowClass = [] {
            WNDCLASSW described{};
            described.lpfnWndProc = &FixtureWindow::procedure;
            described.hInstance = ::GetModuleHandleW(nullptr);
            described.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            described.lpszClassName = L"TarnwickFixture";
            return ::RegisterClassW(&described);
        }();
        constexpr DWORD style = WS_OVERLAPPEDWINDOW;
        ::RECT frame{0, 0, ClientWidth, ClientHeight};
        ::AdjustWindowRect(&frame, style, FALSE);
        window_ = platform::win32::UniqueWindow(
            ::CreateWindowExW(0, MAKEINTATOM(windowClass), L"Fixture", style, WindowPosition.x,
                              WindowPosition.y, frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
        ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::ShowWindow(window_.get(), SW_SHOW);
    }

    ::HWND get() const { return window_.get(); }
    platform::HWND handle() const {
        return platform::HWND{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(get()))};
    }
    const FakeWindow& pixels() const { return pixels_; }
    void destroy() { window_.close(); }

    // Shows the pattern and waits until it is on the screen and the window is in the foreground.
    void paint(const Paint& paint) {
        pixels_ = FakeWindow::painted(ClientWidth, ClientHeight, paint);
        // A device-independent bitmap holds blue in the low byte, a COLORREF red.
        dib_.resize(pixels_.pixels.size());
        for (std::size_t i = 0; i < dib_.size(); ++i) {
            const COLORREF c = pixels_.pixels[i];
            dib_[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
        ::InvalidateRect(get(), nullptr, FALSE);
        ::UpdateWindow(get());
        // Asked again while it is not there: a window that another one (a console just made, say)
        // took the foreground from a moment before may lose the first request.
        int polls = 0;
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (::GetForegroundWindow() == get()) {
                    return true;
                }
                if (polls++ % 20 == 0) {
                    ::SetForegroundWindow(get());
                }
                return false;
            },
            std::chrono::seconds(10)))
            << "the fixture window did not come to the foreground";
        ::POINT origin{0, 0};
        ::ClientToScreen(get(), &origin);
        pixels_.origin = {origin.x, origin.y};
    }

  private:
    static LRESULT CALLBACK procedure(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FixtureWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_PAINT) {
            PAINTSTRUCT paint;
            const ::HDC dc = ::BeginPaint(window, &paint);
            self->paintInto(dc);
            ::EndPaint(window, &paint);
            return 0;
        }
        if (message == WM_ERASEBKGND) {
            return 1;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void paintInto(::HDC dc) const {
        if (dib_.empty()) {
            return;
        }
        const BITMAPINFO info = topDownRgb32(ClientWidth, ClientHeight);
        ::SetDIBitsToDevice(dc, 0, 0, ClientWidth, ClientHeight, 0, 0, 0, ClientHeight, dib_.data(),
                            &info, DIB_RGB_COLORS);
    }

    platform::win32::UniqueWindow window_;
    FakeWindow pixels_;
    std::vector<std::uint32_t> dib_;
};

// What the same pixels give over the in-memory screen.
inline Reading readExpected(const FixtureWindow& fixture, bool mouse, ::POINT point) {
    const platform::POINT origin = fixture.pixels().origin;
    return expectedReading(fixture.pixels(), mouse ? Mouse : Preset,
                           mouse ? platform::POINT{origin.x + point.x, origin.y + point.y}
                                 : platform::POINT{point.x, point.y});
}

}  // namespace tarnwick::testing
