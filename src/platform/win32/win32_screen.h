#pragma once

// The Screen over the real user32, gdi32 and oleaut32 calls of a 32-bit Windows program. Our
// handles carry the Windows handle values (and a picture reference the interface pointer), which
// fit in 32 bits there.

#include <map>
#include <set>

#include "platform/win32/windows_api.h"
// After the Windows headers, so that their constants stand.
#include "platform/live_objects.h"
#include "platform/screen.h"
#include "platform/told_place.h"
#include "platform/win32/win32_objects.h"

namespace tarnwick::platform::win32 {

// Every operation forwards to its Windows namesake and returns what that returns. Besides, the
// screen keeps an owner for each context, bitmap, palette and picture reference it handed out
// until the matching release call: liveObjects() counts them, and whatever is still out when the
// screen goes is released then.
class Win32Screen : public Screen {
  public:
    Win32Screen() = default;
    Win32Screen(const Win32Screen&) = delete;
    Win32Screen& operator=(const Win32Screen&) = delete;
    ~Win32Screen() override = default;

    using LiveObjects = platform::LiveObjects;
    LiveObjects liveObjects() const;

    HWND GetForegroundWindow() override;
    bool GetClientRect(HWND window, RECT& rect) override;
    bool ClientToScreen(HWND window, POINT& point) override;
    bool GetCursorPos(POINT& point) override;

    HDC GetDC(HWND window) override;
    HDC GetWindowDC(HWND window) override;
    bool ReleaseDC(HWND window, HDC dc) override;

    HDC CreateCompatibleDC(HDC dc) override;
    bool DeleteDC(HDC dc) override;
    HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) override;
    HBITMAP SelectObject(HDC dc, HBITMAP bitmap) override;
    // Fails, and keeps the bitmap, while it is selected into a context.
    bool DeleteObject(HBITMAP bitmap) override;

    bool BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
                std::uint32_t rasterOperation) override;
    COLORREF GetPixel(HDC dc, std::int32_t x, std::int32_t y) override;
    // Through a 32-bit DIB, each pixel then turned from blue-in-the-low-byte into a COLORREF.
    std::int32_t GetDIBits(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                           std::int32_t rows, COLORREF* bits) override;

    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override;
    std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                          PALETTEENTRY* entries) override;
    HPALETTE CreatePalette(const LOGPALETTE256& palette) override;
    HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground) override;
    std::uint32_t RealizePalette(HDC dc) override;
    bool DeleteObject(HPALETTE palette) override;

    // OleCreatePictureIndirect; with `own` the bitmap passes from this screen to the picture.
    PictureRef OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                        bool own) override;
    PictureRef QueryInterface(PictureRef picture, const GUID& riid) override;
    std::uint32_t Release(PictureRef picture) override;
    // The Handle property read through the picture's dispatch interface; 0 when it cannot be read.
    std::uint32_t GetPictureHandle(PictureRef picture) override;

    // A copy from a window's client context is framed by the window's state: whether it exists
    // and is shown, and its client rectangle and origin, asked just before and just after the
    // BitBlt and compared with what GetClientRect and ClientToScreen last told of it. Reads of the
    // copied bitmap count as on the screen where they lie on the virtual screen.
    ReadingMoment lastReadingMoment() override { return moment_; }
    // The visible top-level windows before the window's own in z-order (always-on-top ones and
    // Tarnwick's own included), each as its window rectangle; minimised, cloaked and fully
    // transparent layered windows show nothing and are left out.
    bool GetWindowsAbove(HWND window, std::vector<RECT>& above) override;
    // Through EnumWindows, top first. Without the desktop window manager (or where it cannot tell)
    // no window counts as cloaked; a program whose process will not be opened has an empty name.
    bool listShownWindows(std::vector<ShownWindow>& windows) override;
    // Through EnumDisplayMonitors, in physical pixels as the program is DPI aware.
    bool GetMonitorRects(std::vector<RECT>& monitors) override;

  private:
    // A window's client area as the screen showed it at one instant.
    struct ClientPlace {
        bool exists = false;
        bool shown = false;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t x = 0;  // the client origin on the screen
        std::int32_t y = 0;
        friend bool operator==(const ClientPlace&, const ClientPlace&) = default;
    };
    static ClientPlace placeOf(::HWND window);
    ToldPlace told_;
    ReadingMoment moment_;
    ::HBITMAP momentBitmap_ = nullptr;
    ::POINT momentOrigin_{};  // screen position of the bitmap's (0, 0)
    ::RECT virtualScreen_{};
    std::set<std::uint32_t> clientDCs_;  // contexts from GetDC, of a client area

    // Declared so that they go in this order: contexts first (which deselects whatever is in
    // them), then picture references (which may delete their bitmaps), then bitmaps and palettes.
    std::map<std::uint32_t, UniquePalette> palettes_;
    std::map<std::uint32_t, UniqueBitmap> bitmaps_;
    std::multimap<std::uint32_t, UniqueComRef> pictures_;
    std::map<std::uint32_t, UniqueMemoryDC> memoryDCs_;
    std::map<std::uint32_t, UniqueWindowDC> windowDCs_;
};

}  // namespace tarnwick::platform::win32
