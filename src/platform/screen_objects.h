#pragma once

// Move-only owners for what the Screen hands out, so that every context is given back, every
// object deleted and every selection undone on all paths, exceptions included. One template over
// the handle kind and its release call; each owner holds from the moment of creation.

#include <type_traits>
#include <utility>

#include "platform/screen.h"

namespace tarnwick::platform {

// What the release of a handle that needs nothing besides it is given.
struct NoContext {};

// Owns `handle`; `Release(screen, context, handle)` gives it back. `context` is what the release
// call needs besides the handle (the window of a window context, the context of a selection), or
// NoContext.
template <class H, class Context, void (*Release)(Screen&, Context, H)>
class Owner {
  public:
    Owner(Screen& screen, Context context, H handle)
        : screen_(&screen), context_(context), handle_(handle) {}
    Owner(Screen& screen, H handle) requires std::is_same_v<Context, NoContext>
        : screen_(&screen), context_{}, handle_(handle) {}
    Owner(Owner&& other) noexcept
        : screen_(other.screen_),
          context_(other.context_),
          handle_(std::exchange(other.handle_, {})) {}
    Owner& operator=(Owner&&) = delete;
    ~Owner() { reset(); }

    H get() const { return handle_; }
    // Gives the handle back now.
    void reset() {
        if (handle_) {
            Release(*screen_, context_, std::exchange(handle_, {}));
        }
    }
    // Hands the handle over to a new owner (a picture), which releases it from then on.
    H release() { return std::exchange(handle_, {}); }

  private:
    Screen* screen_;
    Context context_;
    H handle_;
};

namespace release {

inline void windowDC(Screen& screen, HWND window, HDC dc) {
    screen.ReleaseDC(window, dc);
}
inline void memoryDC(Screen& screen, NoContext, HDC dc) {
    screen.DeleteDC(dc);
}
inline void bitmap(Screen& screen, NoContext, HBITMAP bitmap) {
    screen.DeleteObject(bitmap);
}
inline void palette(Screen& screen, NoContext, HPALETTE palette) {
    screen.DeleteObject(palette);
}
inline void picture(Screen& screen, NoContext, PictureRef picture) {
    screen.Release(picture);
}
inline void bitmapSelection(Screen& screen, HDC dc, HBITMAP previous) {
    screen.SelectObject(dc, previous);
}
inline void paletteSelection(Screen& screen, HDC dc, HPALETTE previous) {
    screen.SelectPalette(dc, previous, false);
}

}  // namespace release

using OwnedBitmap = Owner<HBITMAP, NoContext, release::bitmap>;
using OwnedPalette = Owner<HPALETTE, NoContext, release::palette>;
using OwnedPicture = Owner<PictureRef, NoContext, release::picture>;

// A window's drawing context from GetDC or GetWindowDC, given back with ReleaseDC.
class WindowDC : public Owner<HDC, HWND, release::windowDC> {
  public:
    enum class Area { Client, Whole };

    WindowDC(Screen& screen, HWND window, Area area)
        : Owner(screen, window,
                area == Area::Client ? screen.GetDC(window) : screen.GetWindowDC(window)) {}
};

// A memory context from CreateCompatibleDC, deleted with DeleteDC.
class MemoryDC : public Owner<HDC, NoContext, release::memoryDC> {
  public:
    MemoryDC(Screen& screen, HDC compatibleWith)
        : Owner(screen, screen.CreateCompatibleDC(compatibleWith)) {}
};

// Selects a bitmap into a context and, when it goes or is restored, puts the one selected before
// back.
class SelectedBitmap : public Owner<HBITMAP, HDC, release::bitmapSelection> {
  public:
    SelectedBitmap(Screen& screen, HDC dc, HBITMAP bitmap)
        : Owner(screen, dc, screen.SelectObject(dc, bitmap)) {}
    void restore() { reset(); }
};

// Selects a palette into a context and puts the one selected before back.
class SelectedPalette : public Owner<HPALETTE, HDC, release::paletteSelection> {
  public:
    SelectedPalette(Screen& screen, HDC dc, HPALETTE palette, bool forceBackground)
        : Owner(screen, dc, screen.SelectPalette(dc, palette, forceBackground)) {}
    void restore() { reset(); }
};

}  // namespace tarnwick::platform
