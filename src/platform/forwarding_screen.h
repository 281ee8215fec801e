/*
 * Wraps one screen and passes calls on to it with arguments and results unchanged, so that a
 * derived class overrides just the operations whose answer it alters or watches. The wrapper keeps
 * nothing but a reference: handles, selections and the account of the last copy live in the inner
 * screen. A handle obtained through the wrapper is therefore the inner screen's own handle, and
 * either object can be given it back.
 */
#pragma once

// Screens that hand every call to another one: a base for screens that change one answer, and the
// screen through which a window given by id is read as if it were in the foreground.

#include "platform/screen.h"

namespace tarnwick::platform {

// Calls that the inner screen makes on itself do not come back through this object, so an override
// in a derived class is seen by callers of the wrapper alone.
class ForwardingScreen : public Screen {
  public:
    explicit ForwardingScreen(Screen& inner) : inner_(inner) {}

    // An override that still needs the inner answer calls this version by its qualified name, as
    // RememberingScreen does; an unqualified call would recurse into the override.
    HWND GetForegroundWindow() override { return inner_.GetForegroundWindow(); }
    bool GetClientRect(HWND w, RECT& r) override { return inner_.GetClientRect(w, r); }
    bool ClientToScreen(HWND w, POINT& p) override { return inner_.ClientToScreen(w, p); }
    bool GetCursorPos(POINT& p) override { return inner_.GetCursorPos(p); }
    HDC GetDC(HWND w) override { return inner_.GetDC(w); }
    HDC GetWindowDC(HWND w) override { return inner_.GetWindowDC(w); }
    bool ReleaseDC(HWND w, HDC dc) override { return inner_.ReleaseDC(w, dc); }
    HDC CreateCompatibleDC(HDC dc) override { return inner_.CreateCompatibleDC(dc); }
    bool DeleteDC(HDC dc) override { return inner_.DeleteDC(dc); }
    HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t w, std::int32_t h) override {
        return inner_.CreateCompatibleBitmap(dc, w, h);
    }
    HBITMAP SelectObject(HDC dc, HBITMAP b) override { return inner_.SelectObject(dc, b); }
    bool DeleteObject(HBITMAP b) override { return inner_.DeleteObject(b); }
    bool BitBlt(HDC d, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC s,
                std::int32_t sx, std::int32_t sy, std::uint32_t rop) override {
        return inner_.BitBlt(d, x, y, w, h, s, sx, sy, rop);
    }
    COLORREF GetPixel(HDC dc, std::int32_t x, std::int32_t y) override {
        return inner_.GetPixel(dc, x, y);
    }
    // Forwarded whole instead of left to the base class's loop over GetPixel, so an inner screen
    // that fetches many areas at once still can. An override of GetPixel alone does not change
    // what this returns.
    void GetPixels(HDC dc, const RECT* areas, std::size_t count, COLORREF* colours) override {
        inner_.GetPixels(dc, areas, count, colours);
    }
    std::int32_t GetDIBits(HDC dc, HBITMAP b, std::int32_t w, std::int32_t first, std::int32_t rows,
                           COLORREF* bits) override {
        return inner_.GetDIBits(dc, b, w, first, rows, bits);
    }
    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override {
        return inner_.GetDeviceCaps(dc, index);
    }
    std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                          PALETTEENTRY* entries) override {
        return inner_.GetSystemPaletteEntries(dc, start, count, entries);
    }
    HPALETTE CreatePalette(const LOGPALETTE256& p) override { return inner_.CreatePalette(p); }
    HPALETTE SelectPalette(HDC dc, HPALETTE p, bool force) override {
        return inner_.SelectPalette(dc, p, force);
    }
    std::uint32_t RealizePalette(HDC dc) override { return inner_.RealizePalette(dc); }
    bool DeleteObject(HPALETTE p) override { return inner_.DeleteObject(p); }
    PictureRef OleCreatePictureIndirect(const PICTDESC& d, const GUID& riid, bool own) override {
        return inner_.OleCreatePictureIndirect(d, riid, own);
    }
    PictureRef QueryInterface(PictureRef p, const GUID& riid) override {
        return inner_.QueryInterface(p, riid);
    }
    std::uint32_t Release(PictureRef p) override { return inner_.Release(p); }
    std::uint32_t GetPictureHandle(PictureRef p) override { return inner_.GetPictureHandle(p); }
    ReadingMoment lastReadingMoment() override { return inner_.lastReadingMoment(); }
    // The request has to reach the same screen that performs the next BitBlt, since it applies to
    // that copy alone.
    void CompareNextCopyWithWindow() override { inner_.CompareNextCopyWithWindow(); }
    bool ComparesWithWindow(HDC dc) override { return inner_.ComparesWithWindow(dc); }
    bool PixelDiffersFromWindow(HDC dc, std::int32_t x, std::int32_t y) override {
        return inner_.PixelDiffersFromWindow(dc, x, y);
    }
    // The inherited version would mark the pixels as not differing; forwarding keeps the inner
    // screen's real comparison. It also bypasses an override of GetDIBits in a derived class.
    std::int32_t GetDIBitsCompared(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                                   std::int32_t rows, COLORREF* bits,
                                   std::uint8_t* differs) override {
        return inner_.GetDIBitsCompared(dc, bitmap, width, first, rows, bits, differs);
    }
    bool lostConnection() override { return inner_.lostConnection(); }
    // Without this override the base class would answer false, meaning that the screen cannot
    // tell, even where the inner one can.
    bool GetWindowsAbove(HWND w, std::vector<RECT>& above) override {
        return inner_.GetWindowsAbove(w, above);
    }
    bool listShownWindows(std::vector<ShownWindow>& windows) override {
        return inner_.listShownWindows(windows);
    }

  private:
    // Not owned: the inner screen must outlive this object.
    Screen& inner_;
};

}  // namespace tarnwick::platform
