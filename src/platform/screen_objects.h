#pragma once

// Move-only owners for what the Screen hands out, so that every context is given back and every
// selection undone on all paths, exceptions included.

#include <utility>

#include "platform/screen.h"

namespace tarnwick::platform {

// A window's drawing context from GetDC or GetWindowDC, given back with ReleaseDC.
class WindowDC {
  public:
    enum class Area { Client, Whole };

    WindowDC(Screen& screen, HWND window, Area area)
        : screen_(&screen),
          window_(window),
          dc_(area == Area::Client ? screen.GetDC(window) : screen.GetWindowDC(window)) {}
    WindowDC(WindowDC&& other) noexcept
        : screen_(other.screen_), window_(other.window_), dc_(std::exchange(other.dc_, {})) {}
    WindowDC& operator=(WindowDC&&) = delete;
    ~WindowDC() {
        if (dc_) {
            screen_->ReleaseDC(window_, dc_);
        }
    }

    HDC get() const { return dc_; }

  private:
    Screen* screen_;
    HWND window_;
    HDC dc_;
};

// A memory context from CreateCompatibleDC, deleted with DeleteDC.
class MemoryDC {
  public:
    MemoryDC(Screen& screen, HDC compatibleWith)
        : screen_(&screen), dc_(screen.CreateCompatibleDC(compatibleWith)) {}
    MemoryDC(MemoryDC&& other) noexcept
        : screen_(other.screen_), dc_(std::exchange(other.dc_, {})) {}
    MemoryDC& operator=(MemoryDC&&) = delete;
    ~MemoryDC() { reset(); }

    HDC get() const { return dc_; }
    void reset() {
        if (dc_) {
            screen_->DeleteDC(std::exchange(dc_, {}));
        }
    }

  private:
    Screen* screen_;
    HDC dc_;
};

// Selects a bitmap into a context and puts the one selected before back.
class SelectedBitmap {
  public:
    SelectedBitmap(Screen& screen, HDC dc, HBITMAP bitmap)
        : screen_(&screen), dc_(dc), previous_(screen.SelectObject(dc, bitmap)) {}
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    ~SelectedBitmap() { restore(); }

    void restore() {
        if (previous_) {
            screen_->SelectObject(dc_, std::exchange(previous_, {}));
        }
    }

  private:
    Screen* screen_;
    HDC dc_;
    HBITMAP previous_;
};

// Selects a palette into a context and puts the one selected before back.
class SelectedPalette {
  public:
    SelectedPalette(Screen& screen, HDC dc, HPALETTE palette, bool forceBackground)
        : screen_(&screen),
          dc_(dc),
          previous_(screen.SelectPalette(dc, palette, forceBackground)) {}
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;
    ~SelectedPalette() { restore(); }

    void restore() {
        if (previous_) {
            screen_->SelectPalette(dc_, std::exchange(previous_, {}), false);
        }
    }

  private:
    Screen* screen_;
    HDC dc_;
    HPALETTE previous_;
};

}  // namespace tarnwick::platform
