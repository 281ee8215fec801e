#include "support/memory_screen.h"

#include <algorithm>
#include <utility>

namespace tarnwick::testing {

using namespace platform;

FakeWindow FakeWindow::filled(std::int32_t width, std::int32_t height, COLORREF colour) {
    FakeWindow window;
    window.width = width;
    window.height = height;
    window.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    return window;
}

FakeWindow FakeWindow::painted(std::int32_t width, std::int32_t height,
                               const std::function<COLORREF(std::int32_t, std::int32_t)>& paint) {
    FakeWindow window = filled(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            window.pixels[static_cast<std::size_t>(y) * width + x] = paint(x, y);
        }
    }
    return window;
}

HWND MemoryScreen::addWindow(FakeWindow window) {
    const std::uint32_t handle = nextHandle();
    windows_.emplace(handle, std::move(window));
    return HWND{handle};
}

void MemoryScreen::usePaletteDisplay(std::int32_t paletteSize, bool paletteBit) {
    rasterCaps_ = paletteBit ? RC_PALETTE | 0x1 : 0x1;
    paletteSize_ = paletteSize;
}

bool MemoryScreen::isSelectedAnywhere(HBITMAP bitmap) const {
    return std::any_of(dcs_.begin(), dcs_.end(),
                       [&](const auto& entry) { return entry.second.bitmap == bitmap; });
}

FakeWindow* MemoryScreen::window(HWND handle) {
    const auto found = windows_.find(handle.value);
    return found == windows_.end() ? nullptr : &found->second;
}

MemoryScreen::Dc* MemoryScreen::dc(HDC handle) {
    const auto found = dcs_.find(handle.value);
    return found == dcs_.end() ? nullptr : &found->second;
}

HWND MemoryScreen::GetForegroundWindow() {
    calls_.push_back("GetForegroundWindow");
    const HWND result = window(foreground_) ? foreground_ : HWND{};
    if (vanish_ && result) {
        windows_.erase(result.value);
    }
    return result;
}

bool MemoryScreen::GetClientRect(HWND handle, RECT& rect) {
    calls_.push_back("GetClientRect");
    const FakeWindow* found = window(handle);
    if (!found) {
        return false;
    }
    rect = RECT{0, 0, found->width, found->height};
    return true;
}

bool MemoryScreen::ClientToScreen(HWND handle, POINT& point) {
    calls_.push_back("ClientToScreen");
    const FakeWindow* found = window(handle);
    if (!found) {
        return false;
    }
    point.x += found->origin.x;
    point.y += found->origin.y;
    return true;
}

bool MemoryScreen::GetCursorPos(POINT& point) {
    calls_.push_back("GetCursorPos");
    ++cursorQueries_;
    point = cursor_;
    return true;
}

HDC MemoryScreen::GetDC(HWND handle) {
    calls_.push_back("GetDC");
    if (!window(handle)) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    dcs_.emplace(result, Dc{Dc::Kind::Client, handle, {}, {}});
    return HDC{result};
}

HDC MemoryScreen::GetWindowDC(HWND handle) {
    calls_.push_back("GetWindowDC");
    if (!window(handle)) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    dcs_.emplace(result, Dc{Dc::Kind::Whole, handle, {}, {}});
    return HDC{result};
}

bool MemoryScreen::ReleaseDC(HWND handle, HDC context) {
    calls_.push_back("ReleaseDC");
    const Dc* found = dc(context);
    if (!found || found->kind == Dc::Kind::Memory || found->window != handle) {
        error("ReleaseDC of a context that is not that window's");
        return false;
    }
    dcs_.erase(context.value);
    return true;
}

HDC MemoryScreen::CreateCompatibleDC(HDC context) {
    calls_.push_back("CreateCompatibleDC");
    if (context && !dc(context)) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    dcs_.emplace(result, Dc{Dc::Kind::Memory, {}, StockBitmap, StockPalette});
    return HDC{result};
}

bool MemoryScreen::DeleteDC(HDC context) {
    calls_.push_back("DeleteDC");
    const Dc* found = dc(context);
    if (!found || found->kind != Dc::Kind::Memory) {
        error("DeleteDC of a context that is not a memory context");
        return false;
    }
    if (found->bitmap != StockBitmap) {
        error("DeleteDC with a bitmap still selected");
    }
    dcs_.erase(context.value);
    return true;
}

HBITMAP MemoryScreen::CreateCompatibleBitmap(HDC context, std::int32_t width, std::int32_t height) {
    calls_.push_back("CreateCompatibleBitmap");
    if (!dc(context) || width < 0 || height < 0) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    bitmaps_.emplace(
        result,
        Bitmap{width, height, std::vector<COLORREF>(static_cast<std::size_t>(width) * height)});
    return HBITMAP{result};
}

HBITMAP MemoryScreen::SelectObject(HDC context, HBITMAP bitmap) {
    calls_.push_back("SelectObject");
    Dc* found = dc(context);
    const bool known = bitmap == StockBitmap || bitmaps_.count(bitmap.value) != 0;
    if (!found || found->kind != Dc::Kind::Memory || !known) {
        return {};
    }
    if (bitmap != StockBitmap && isSelectedAnywhere(bitmap) && found->bitmap != bitmap) {
        return {};  // one context at a time
    }
    return std::exchange(found->bitmap, bitmap);
}

bool MemoryScreen::DeleteObject(HBITMAP bitmap) {
    calls_.push_back("DeleteObject(bitmap)");
    if (bitmaps_.count(bitmap.value) == 0) {
        error("DeleteObject of an unknown bitmap");
        return false;
    }
    if (isSelectedAnywhere(bitmap)) {
        error("DeleteObject of a bitmap that is still selected");
        return false;
    }
    bitmaps_.erase(bitmap.value);
    return true;
}

COLORREF MemoryScreen::sourcePixel(const Dc& source, std::int32_t x, std::int32_t y) {
    const FakeWindow* found = window(source.window);
    if (!found) {
        return 0;
    }
    if (source.kind == Dc::Kind::Whole) {
        x -= found->frame;
        y -= found->frame;
        const bool inFrame = x >= -found->frame && y >= -found->frame &&
                             x < found->width + found->frame && y < found->height + found->frame;
        if ((x < 0 || y < 0 || x >= found->width || y >= found->height) && inFrame) {
            return found->frameColour;
        }
    }
    if (x < 0 || y < 0 || x >= found->width || y >= found->height) {
        return 0;
    }
    return found->pixels[static_cast<std::size_t>(y) * found->width + x];
}

bool MemoryScreen::BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, HDC source, std::int32_t sourceX,
                          std::int32_t sourceY, std::uint32_t rasterOperation) {
    calls_.push_back("BitBlt");
    Dc* target = dc(destination);
    const Dc* from = dc(source);
    if (failCopies_ || !target || !from || from->kind == Dc::Kind::Memory ||
        rasterOperation != SRCCOPY) {
        return false;
    }
    const auto bitmap = bitmaps_.find(target->bitmap.value);
    if (bitmap == bitmaps_.end()) {
        return false;
    }
    Bitmap& pixels = bitmap->second;
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t column = 0; column < width; ++column) {
            const std::int32_t tx = x + column;
            const std::int32_t ty = y + row;
            if (tx >= 0 && ty >= 0 && tx < pixels.width && ty < pixels.height) {
                pixels.pixels[static_cast<std::size_t>(ty) * pixels.width + tx] =
                    sourcePixel(*from, sourceX + column, sourceY + row);
            }
        }
    }
    return true;
}

COLORREF MemoryScreen::GetPixel(HDC context, std::int32_t x, std::int32_t y) {
    const Dc* found = dc(context);
    if (!found || found->kind != Dc::Kind::Memory) {
        return CLR_INVALID;
    }
    const auto bitmap = bitmaps_.find(found->bitmap.value);
    if (bitmap == bitmaps_.end() || x < 0 || y < 0 || x >= bitmap->second.width ||
        y >= bitmap->second.height) {
        return CLR_INVALID;
    }
    return bitmap->second.pixels[static_cast<std::size_t>(y) * bitmap->second.width + x];
}

std::int32_t MemoryScreen::GetDeviceCaps(HDC context, std::int32_t index) {
    calls_.push_back("GetDeviceCaps");
    if (!dc(context)) {
        return 0;
    }
    if (index == RASTERCAPS) {
        return rasterCaps_;
    }
    if (index == SIZEPALETTE) {
        return paletteSize_;
    }
    return 0;
}

std::uint32_t MemoryScreen::GetSystemPaletteEntries(HDC context, std::uint32_t start,
                                                    std::uint32_t count, PALETTEENTRY* entries) {
    calls_.push_back("GetSystemPaletteEntries");
    if (!dc(context) || paletteSize_ <= 0) {
        return 0;
    }
    std::uint32_t copied = 0;
    for (std::uint32_t i = start; i < start + count && i < std::uint32_t(paletteSize_); ++i) {
        entries[copied++] =
            PALETTEENTRY{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i / 2), 0};
    }
    return copied;
}

HPALETTE MemoryScreen::CreatePalette(const LOGPALETTE256& palette) {
    calls_.push_back("CreatePalette");
    if (palette.palVersion != 0x300 || palette.palNumEntries == 0 || palette.palNumEntries > 256) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    palettes_.emplace(result,
                      std::vector<PALETTEENTRY>(palette.palPalEntry,
                                                palette.palPalEntry + palette.palNumEntries));
    return HPALETTE{result};
}

HPALETTE MemoryScreen::SelectPalette(HDC context, HPALETTE palette, bool) {
    calls_.push_back("SelectPalette");
    Dc* found = dc(context);
    if (!found || (palette != StockPalette && palettes_.count(palette.value) == 0)) {
        return {};
    }
    found->realized = false;
    return std::exchange(found->palette, palette);
}

std::uint32_t MemoryScreen::RealizePalette(HDC context) {
    calls_.push_back("RealizePalette");
    Dc* found = dc(context);
    if (!found) {
        return 0xFFFFFFFF;
    }
    found->realized = true;
    return 256;
}

bool MemoryScreen::DeleteObject(HPALETTE palette) {
    calls_.push_back("DeleteObject(palette)");
    if (palettes_.count(palette.value) == 0) {
        error("DeleteObject of an unknown palette");
        return false;
    }
    const bool selected = std::any_of(dcs_.begin(), dcs_.end(), [&](const auto& entry) {
        return entry.second.palette == palette;
    });
    if (selected) {
        error("DeleteObject of a palette that is still selected");
        return false;
    }
    palettes_.erase(palette.value);
    return true;
}

PictureRef MemoryScreen::OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                                  bool own) {
    calls_.push_back("OleCreatePictureIndirect");
    pictureRecords_.push_back({description, riid, own});
    if (failPictures_ || description.cbSizeofstruct != sizeof(PICTDESC) ||
        description.picType != PICTYPE_BITMAP) {
        return {};
    }
    const std::uint32_t result = nextHandle();
    pictures_.emplace(result, Picture{1, HBITMAP{description.hbitmap}, own});
    return PictureRef{result};
}

PictureRef MemoryScreen::QueryInterface(PictureRef picture, const GUID& riid) {
    calls_.push_back("QueryInterface");
    const auto found = pictures_.find(picture.value);
    if (found == pictures_.end() || !(riid == IID_IPictureDisp || riid == IID_IDispatch)) {
        return {};
    }
    ++found->second.references;
    return picture;
}

std::uint32_t MemoryScreen::Release(PictureRef picture) {
    calls_.push_back("Release");
    const auto found = pictures_.find(picture.value);
    if (found == pictures_.end()) {
        error("Release of an unknown picture");
        return 0;
    }
    if (--found->second.references > 0) {
        return found->second.references;
    }
    const Picture gone = found->second;
    pictures_.erase(found);
    if (gone.own && gone.bitmap) {
        DeleteObject(gone.bitmap);
    }
    return 0;
}

std::uint32_t MemoryScreen::GetPictureHandle(PictureRef picture) {
    const auto found = pictures_.find(picture.value);
    return found == pictures_.end() ? 0 : found->second.bitmap.value;
}

}  // namespace tarnwick::testing
