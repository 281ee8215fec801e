#pragma once

// A Screen that hands every call to another one, for tests that step in between two calls of a
// reading (to destroy, iconify or move a window at that moment) or watch what is called.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/screen.h"

namespace tarnwick::testing::x11 {

class ForwardingScreen : public platform::Screen {
  public:
    explicit ForwardingScreen(platform::Screen& inner) : inner_(inner) {}

    using HWND = platform::HWND;
    using HDC = platform::HDC;
    using HBITMAP = platform::HBITMAP;
    using HPALETTE = platform::HPALETTE;
    using PictureRef = platform::PictureRef;

    HWND GetForegroundWindow() override { return inner_.GetForegroundWindow(); }
    bool GetClientRect(HWND w, platform::RECT& r) override { return inner_.GetClientRect(w, r); }
    bool ClientToScreen(HWND w, platform::POINT& p) override { return inner_.ClientToScreen(w, p); }
    bool GetCursorPos(platform::POINT& p) override { return inner_.GetCursorPos(p); }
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
    platform::COLORREF GetPixel(HDC dc, std::int32_t x, std::int32_t y) override {
        return inner_.GetPixel(dc, x, y);
    }
    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override {
        return inner_.GetDeviceCaps(dc, index);
    }
    std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                          platform::PALETTEENTRY* entries) override {
        return inner_.GetSystemPaletteEntries(dc, start, count, entries);
    }
    HPALETTE CreatePalette(const platform::LOGPALETTE256& p) override {
        return inner_.CreatePalette(p);
    }
    HPALETTE SelectPalette(HDC dc, HPALETTE p, bool force) override {
        return inner_.SelectPalette(dc, p, force);
    }
    std::uint32_t RealizePalette(HDC dc) override { return inner_.RealizePalette(dc); }
    bool DeleteObject(HPALETTE p) override { return inner_.DeleteObject(p); }
    PictureRef OleCreatePictureIndirect(const platform::PICTDESC& d, const platform::GUID& riid,
                                        bool own) override {
        return inner_.OleCreatePictureIndirect(d, riid, own);
    }
    PictureRef QueryInterface(PictureRef p, const platform::GUID& riid) override {
        return inner_.QueryInterface(p, riid);
    }
    std::uint32_t Release(PictureRef p) override { return inner_.Release(p); }
    std::uint32_t GetPictureHandle(PictureRef p) override { return inner_.GetPictureHandle(p); }

  private:
    platform::Screen& inner_;
};

// Steps in after one named call of the reading.
class SteppingScreen : public ForwardingScreen {
  public:
    using ForwardingScreen::ForwardingScreen;

    std::string after;
    std::function<void()> step;
    std::optional<platform::HWND> foreground;  // stands in for the foreground window when set

    platform::HWND GetForegroundWindow() override {
        const platform::HWND window =
            foreground ? *foreground : ForwardingScreen::GetForegroundWindow();
        stepAfter("GetForegroundWindow");
        return window;
    }
    bool GetClientRect(platform::HWND w, platform::RECT& r) override {
        const bool result = ForwardingScreen::GetClientRect(w, r);
        stepAfter("GetClientRect");
        return result;
    }
    bool ClientToScreen(platform::HWND w, platform::POINT& p) override {
        const bool result = ForwardingScreen::ClientToScreen(w, p);
        stepAfter("ClientToScreen");
        return result;
    }
    platform::HDC GetDC(platform::HWND w) override {
        const platform::HDC result = ForwardingScreen::GetDC(w);
        stepAfter("GetDC");
        return result;
    }

  private:
    void stepAfter(const char* call) {
        if (after == call && step) {
            std::exchange(step, nullptr)();
        }
    }
};

}  // namespace tarnwick::testing::x11
