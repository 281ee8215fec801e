#pragma once

// The screen-access operations that the reading and the capture use, under the Windows names.
// Each platform implements them; the shapes follow the Windows calls so that the reading code is
// the same everywhere and the Windows implementation stays a thin forwarder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::platform {

// A handle of one kind cannot be passed where another kind is meant. Values are 32 bits, as the
// handles of a 32-bit Windows program are; 0 is the null handle.
template <class Tag>
struct Handle {
    std::uint32_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(Handle, Handle) = default;
};

using HWND = Handle<struct WindowTag>;
using HDC = Handle<struct DeviceContextTag>;
using HBITMAP = Handle<struct BitmapTag>;
using HPALETTE = Handle<struct PaletteTag>;
// A counted reference to a picture object (one COM interface pointer on Windows).
using PictureRef = Handle<struct PictureTag>;

// One pixel as the platform reports it: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return COLORREF{red} | COLORREF{green} << 8 | COLORREF{blue} << 16;
}

// <wingdi.h> defines these as macros with the same values; the win32 layer sees those instead.
#ifndef CLR_INVALID
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
#endif
#ifndef RASTERCAPS
inline constexpr std::int32_t RASTERCAPS = 38;
#endif
#ifndef RC_PALETTE
inline constexpr std::int32_t RC_PALETTE = 0x100;
#endif
#ifndef SIZEPALETTE
inline constexpr std::int32_t SIZEPALETTE = 104;
#endif
#ifndef SRCCOPY
inline constexpr std::uint32_t SRCCOPY = 0xCC0020;
#endif

inline constexpr std::uint32_t PICTYPE_BITMAP = 1;

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// A logical palette with room for the 256 entries of an 8-bit display.
struct LOGPALETTE256 {
    std::uint16_t palVersion = 0;
    std::uint16_t palNumEntries = 0;
    PALETTEENTRY palPalEntry[256] = {};
};
static_assert(sizeof(LOGPALETTE256) == 4 + 256 * 4);

// The picture description for a bitmap, laid out as the 32-bit PICTDESC is.
struct PICTDESC {
    std::uint32_t cbSizeofstruct = 0;
    std::uint32_t picType = 0;
    std::uint32_t hbitmap = 0;
    std::uint32_t hpal = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(PICTDESC) == 20);

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend bool operator==(const GUID&, const GUID&) = default;
};

inline constexpr GUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPictureDisp{
    0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// What a screen could tell of its last copy from a window's context (BitBlt) and of the pixels
// read from that copy since: whether they show the window as GetClientRect and ClientToScreen had
// just described it, at one moment. A reading is of one window at one moment only when it is.
struct ReadingMoment {
    // The screen keeps this account at all; with false the rest says nothing.
    bool known = false;
    // The window was gone when the copy was made or its pixels were taken.
    bool gone = false;
    // The window was there but not shown (iconified, minimised, unmapped).
    bool hidden = false;
    // Its client size or origin was not what the reading had been told: it moved or was resized
    // while it was read.
    bool changed = false;
    // Pixels read from inside the copied bitmap, and how many of them lay on the screen; none on
    // the screen means the copy shows nothing of the window (off the screen, another screen).
    std::uint32_t reads = 0;
    std::uint32_t readsOnScreen = 0;

    friend bool operator==(const ReadingMoment&, const ReadingMoment&) = default;
};

// A client window that the screen shows, as the list of shown windows gives it.
struct ShownWindow {
    HWND window;  // the id that names it to the other operations (and to --window)
    // Its client area on the screen: left and top inside, right and bottom one past.
    RECT client;
    std::string program;  // UTF-8: WM_CLASS's class on X11, the executable's file name on Windows
    std::string title;    // UTF-8
};

// Every operation behaves as its Windows namesake, failures included: a call that fails returns
// the null handle, false or 0 and leaves its output arguments untouched (so a caller that zeroes
// them first reads zeros). A window that is gone makes every call on it fail. No operation throws
// for a failure of the screen. An operation that creates or fetches may, like any C++ code, throw
// std::bad_alloc when memory runs out, so callers hold what they acquire through the owners of
// screen_objects.h; the calls that select, add a reference or give something back never throw,
// since those owners make them while unwinding.
class Screen {
  public:
    virtual ~Screen() = default;

    // The window the user works with, or the null handle when there is none.
    virtual HWND GetForegroundWindow() = 0;
    // (0, 0, client width, client height) of the window.
    virtual bool GetClientRect(HWND window, RECT& rect) = 0;
    // Turns a point in the window's client coordinates into screen coordinates.
    virtual bool ClientToScreen(HWND window, POINT& point) = 0;
    virtual bool GetCursorPos(POINT& point) = 0;

    // The drawing context of the window's client area, or of the whole window with its frame.
    // Each must be given back with ReleaseDC.
    virtual HDC GetDC(HWND window) = 0;
    virtual HDC GetWindowDC(HWND window) = 0;
    virtual bool ReleaseDC(HWND window, HDC dc) = 0;

    // A memory context compatible with `dc` (the screen when `dc` is null); deleted with DeleteDC.
    virtual HDC CreateCompatibleDC(HDC dc) = 0;
    virtual bool DeleteDC(HDC dc) = 0;
    // A bitmap in the format of `dc`; deleted with DeleteObject or by a picture that owns it.
    virtual HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) = 0;
    // Selects the bitmap into a memory context and returns the one selected before (null on
    // failure). A bitmap can be selected into one context at a time.
    virtual HBITMAP SelectObject(HDC dc, HBITMAP bitmap) = 0;
    virtual bool DeleteObject(HBITMAP bitmap) = 0;

    virtual bool BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
                        std::uint32_t rasterOperation) = 0;
    // The pixel of the bitmap selected into a memory context; CLR_INVALID outside the bitmap or
    // when nothing is selected.
    virtual COLORREF GetPixel(HDC dc, std::int32_t x, std::int32_t y) = 0;
    // A band of a bitmap's pixels at once: `rows` rows of `width` (the bitmap's own size) from
    // row `first` (0 is the top), top row first, each the value GetPixel gives for it from a
    // memory context compatible with `dc` that has the bitmap selected, as Windows's GetDIBits
    // gives scans from a start scan. The bitmap must be selected into no context. Returns the
    // rows copied, 0 on failure.
    virtual std::int32_t GetDIBits(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                                   std::int32_t rows, COLORREF* bits) = 0;
    // No Windows call: the pixels of `count` areas (left and top inside, right and bottom one
    // past) of the bitmap selected into `dc` into `colours`, each area row by row and the areas
    // one after another, each pixel as GetPixel gives it (CLR_INVALID outside the bitmap). A
    // screen that fetches its pixels from elsewhere asks for all of them at once.
    virtual void GetPixels(HDC dc, const RECT* areas, std::size_t count, COLORREF* colours) {
        for (std::size_t i = 0; i < count; ++i) {
            for (std::int32_t y = areas[i].top; y < areas[i].bottom; ++y) {
                for (std::int32_t x = areas[i].left; x < areas[i].right; ++x) {
                    *colours++ = GetPixel(dc, x, y);
                }
            }
        }
    }

    virtual std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) = 0;
    // Copies up to `count` entries of the system palette, from `start`; returns how many.
    virtual std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                                  PALETTEENTRY* entries) = 0;
    virtual HPALETTE CreatePalette(const LOGPALETTE256& palette) = 0;
    // Returns the palette selected before (null on failure).
    virtual HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground) = 0;
    // Returns how many entries were mapped, or 0xFFFFFFFF on failure.
    virtual std::uint32_t RealizePalette(HDC dc) = 0;
    virtual bool DeleteObject(HPALETTE palette) = 0;

    // A new picture object for the description, reached through the interface `riid`; null on
    // failure. With `own` the picture destroys the bitmap when its last reference goes; it never
    // destroys the palette.
    virtual PictureRef OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                                bool own) = 0;
    // Another counted reference to the same picture through `riid`, or null.
    virtual PictureRef QueryInterface(PictureRef picture, const GUID& riid) = 0;
    // Drops one reference; returns how many remain.
    virtual std::uint32_t Release(PictureRef picture) = 0;
    // The picture's Handle property: the bitmap it holds.
    virtual std::uint32_t GetPictureHandle(PictureRef picture) = 0;

    // Not Windows calls: what the screen knows of the last copy (see ReadingMoment), and whether
    // its connection to the display broke, after which every call fails. Screens that cannot tell
    // keep these answers.
    virtual ReadingMoment lastReadingMoment() { return {}; }
    // Not Windows calls: asks that the next copy from a window's own client area (BitBlt from
    // GetDC's context) also take the window's own contents where a compositing manager keeps
    // them, which may cost a question more; the copy after it does not, unless asked again.
    // Then whether a copy into the bitmap selected into `dc` took them; and whether pixel (x, y),
    // as GetPixel gave it, differs from them: the screen showed something else there (a shadow,
    // a window fading in or out). Asked only of pixels already read; false where nothing was
    // taken, as without a compositor.
    virtual void CompareNextCopyWithWindow() {}
    virtual bool ComparesWithWindow(HDC dc) {
        (void)dc;
        return false;
    }
    virtual bool PixelDiffersFromWindow(HDC dc, std::int32_t x, std::int32_t y) {
        (void)dc;
        (void)x;
        (void)y;
        return false;
    }
    // Not a Windows call: GetDIBits, and into `differs` one byte per pixel, in the same order: 1
    // where the pixel differs from the window's own contents as PixelDiffersFromWindow tells it,
    // 0 elsewhere and wherever the screen cannot tell. Returns as GetDIBits does.
    virtual std::int32_t GetDIBitsCompared(HDC dc, HBITMAP bitmap, std::int32_t width,
                                           std::int32_t first, std::int32_t rows, COLORREF* bits,
                                           std::uint8_t* differs) {
        const std::int32_t read = GetDIBits(dc, bitmap, width, first, rows, bits);
        if (read > 0) {
            std::fill_n(differs, std::size_t(width) * std::size_t(read), std::uint8_t{0});
        }
        return read;
    }
    virtual bool lostConnection() { return false; }
    // The windows that lie above `window` and may cover it: one or more rectangles per visible
    // window above its top-level window, in `window`'s client coordinates, appended to `above`.
    // False (nothing appended) when the window is gone or the screen cannot tell.
    virtual bool GetWindowsAbove(HWND window, std::vector<RECT>& above) {
        (void)window;
        (void)above;
        return false;
    }
    // The monitors' rectangles on the screen (right and bottom edges outside), appended to
    // `monitors`: what lies outside every one of them is nobody's pixels, and a copy reads it
    // blank. False (nothing appended) when the screen cannot tell.
    virtual bool GetMonitorRects(std::vector<RECT>& monitors) {
        (void)monitors;
        return false;
    }
    // The client windows shown now, top first in the real stacking order, appended to `windows`:
    // on X11 the viewable clients (windows with WM_STATE, frames resolved to them; without a
    // window manager the root's viewable children that are not override-redirect), on Windows
    // the visible top-level windows that are not minimised nor cloaked. False (nothing appended)
    // when the screen cannot tell.
    virtual bool listShownWindows(std::vector<ShownWindow>& windows) {
        (void)windows;
        return false;
    }
};

}  // namespace tarnwick::platform
