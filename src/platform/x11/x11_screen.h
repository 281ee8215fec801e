#pragma once

// The Screen over an X server. It owns one xcb connection of its own (never the toolkit's) and
// keeps the GDI object model for contexts, bitmaps, palettes and pictures; a window handle is the
// X window id.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foreground_events.h"
#include "platform/live_objects.h"
#include "platform/screen.h"

namespace tarnwick::platform::x11 {

class X11Screen final : public Screen, public ForegroundEvents {
  public:
    // Opens its own xcb connection (nullptr = $DISPLAY). Throws std::runtime_error whose what() is
    // one clear line for an operator, e.g. "cannot open X display \":7\"" or
    // "no X display: DISPLAY is not set". A bitmap's first GetPixel fetches the pixels up to
    // `fetchReach` from it on either axis (the reach of a reading's scans), and more only where
    // something reads outside them.
    static std::unique_ptr<X11Screen> connect(std::int64_t fetchReach,
                                              const char* displayName = nullptr);

    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;
    ~X11Screen() override;

    // What is alive in the handle tables, for leak checks.
    using LiveObjects = platform::LiveObjects;
    LiveObjects liveObjects() const;
    // What the screen has asked of the server so far: requests sent, and round trips waited for.
    struct Traffic {
        std::uint64_t requests = 0;
        std::uint64_t roundTrips = 0;
    };
    Traffic traffic() const;

    // Once listening: the client window the operator clicked (the top-level client under the
    // pointer in the real stacking order, menus and tooltips passed through; none for the bare
    // desktop) or activated (another window named by _NET_ACTIVE_WINDOW than at the click) last,
    // while it is viewable. Until then, when that window has gone, and where the server cannot
    // tell of clicks: the active window where the window manager keeps one, or a client above it
    // in the real stacking order and overlapping it that takes no keyboard focus (the manager
    // raises such a window on a click but cannot make it active); docks, desktops and
    // override-redirect windows never count, and an active window of 0 means none. Without such
    // a window manager the input focus, walked up to its client window (None and PointerRoot mean
    // no foreground window). It asks ahead for that window's client size and origin and for the
    // pointer: those three answers describe one moment, the first of them that is waited for.
    HWND GetForegroundWindow() override;
    // These fail (false, output untouched) for a window that is gone or not viewable.
    bool GetClientRect(HWND window, RECT& rect) override;
    bool ClientToScreen(HWND window, POINT& point) override;
    bool GetCursorPos(POINT& point) override;

    // GetDC names the window itself (the null window: the whole screen); GetWindowDC the frame a
    // reparenting window manager put around it. GetDC costs no round trip: a window that is gone
    // makes the copy from its context fail.
    HDC GetDC(HWND window) override;
    HDC GetWindowDC(HWND window) override;
    bool ReleaseDC(HWND window, HDC dc) override;

    // A fresh memory context has a stock bitmap and a stock palette selected.
    HDC CreateCompatibleDC(HDC dc) override;
    bool DeleteDC(HDC dc) override;
    // A bitmap that reads black until a copy is made into it; null when it would be larger than
    // many screens.
    HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) override;
    HBITMAP SelectObject(HDC dc, HBITMAP bitmap) override;
    bool DeleteObject(HBITMAP bitmap) override;

    // From a window's context into the bitmap of a memory context: what the screen shows of that
    // area, covering windows included; whatever lies off the screen reads black. It records where
    // the area is now and moves no pixels: the first GetPixel fetches a block around the pixel
    // read, in one request. Fails (bitmap untouched) when the window is gone or not viewable.
    bool BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
                std::uint32_t rasterOperation) override;
    COLORREF GetPixel(HDC dc, std::int32_t x, std::int32_t y) override;
    // Asks for the areas' pixels together, in one flush and gathered into one image, so that
    // reading them costs one round trip and one reply whatever their number.
    void GetPixels(HDC dc, const RECT* areas, std::size_t count, COLORREF* colours) override;
    // Fetches the band of each copy made into the bitmap in one GetImage of the root (one moment
    // of the screen), converts it and keeps nothing of it; a block that GetPixel fetched before
    // keeps the pixels of its own moment. Nothing is held in proportion to more than the band.
    std::int32_t GetDIBits(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                           std::int32_t rows, COLORREF* bits) override;

    // The palette capability and 256 entries only on a 256-entry PseudoColor root visual.
    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override;
    // From the default colormap; 0 on a display without a palette.
    std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                          PALETTEENTRY* entries) override;
    HPALETTE CreatePalette(const LOGPALETTE256& palette) override;
    HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground) override;
    std::uint32_t RealizePalette(HDC dc) override;
    bool DeleteObject(HPALETTE palette) override;

    PictureRef OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                        bool own) override;
    PictureRef QueryInterface(PictureRef picture, const GUID& riid) override;
    std::uint32_t Release(PictureRef picture) override;
    std::uint32_t GetPictureHandle(PictureRef picture) override;

    // The last copy from a window's client area is checked again when its pixels are fetched, in
    // the same server grab: gone, unmapped, moved or resized since GetClientRect and
    // ClientToScreen answered shows here. Reads count as on the screen where the root has them.
    ReadingMoment lastReadingMoment() override;
    void CompareNextCopyWithWindow() override;
    bool ComparesWithWindow(HDC dc) override;
    bool PixelDiffersFromWindow(HDC dc, std::int32_t x, std::int32_t y) override;
    std::int32_t GetDIBitsCompared(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                                   std::int32_t rows, COLORREF* bits,
                                   std::uint8_t* differs) override;
    // The xcb connection broke (the server went away): every call fails from then on.
    bool lostConnection() override;
    // The children of the root above the one that holds the window, in the server's stacking
    // order: viewable ones only, override-redirect included, each as its bounding shape. At most
    // two round trips under a window manager that frames a window directly or through one window
    // more.
    bool GetWindowsAbove(HWND window, std::vector<RECT>& above) override;
    // The viewable clients, top first in the server's stacking order, frames resolved to the
    // client inside; without a window manager the viewable top-level windows that are not
    // override-redirect. `program` is WM_CLASS's class, `title` _NET_WM_NAME or else WM_NAME.
    // A few round trips whatever the number of windows; false once the connection is broken.
    bool listShownWindows(std::vector<ShownWindow>& windows) override;
    // RandR's active monitors; the root window's area as one monitor where RandR is missing or
    // tells of none. Asked anew each time (one round trip, two the first time), as monitors come
    // and go without the reading knowing; false once the connection is broken.
    bool GetMonitorRects(std::vector<RECT>& monitors) override;
    // For a caller that asks GetWindowsAbove and GetMonitorRects after each reading (the command
    // line): their questions then go a step at a time with the reading's own round trips, from
    // the client size on, and describe the screen as the copy saw it.
    void askWindowsAboveWithReadings(bool ask);

    // Listens on the screen's own connection for raw button presses and activations; -1 when
    // the server has no XInput 2.1.
    int listen() override;
    void handleEvents() override;

    // The client window that a window id names, as xwininfo names it: the client inside a frame
    // of the window manager, any other window as itself.
    HWND clientWindow(HWND window);

  private:
    struct State;
    explicit X11Screen(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace tarnwick::platform::x11
