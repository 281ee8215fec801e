#pragma once

// The GDI object model for screens that are not Windows: window and memory contexts (a fresh
// memory context has the stock bitmap and palette selected), bitmaps that are selected into one
// context at a time and cannot be deleted while selected, palettes, and reference-counted pictures
// that own a bitmap. What a bitmap holds is the screen's own business (`Pixels`). Calls that
// break Windows' rules fail as Windows fails them and are reported to `onBreach`, where a test
// screen records them.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/screen.h"

namespace tarnwick::platform {

template <class Pixels>
class GdiObjects {
  public:
    static constexpr HBITMAP StockBitmap{1};
    static constexpr HPALETTE StockPalette{2};
    // The entries of the default palette a fresh context has selected, as on Windows.
    static constexpr std::uint32_t StockPaletteEntries = 20;

    struct Context {
        bool memory = true;
        HWND window;               // the window given to GetDC or GetWindowDC
        std::uint32_t source = 0;  // what a window context draws on, in the screen's own terms
        HBITMAP bitmap = StockBitmap;
        HPALETTE palette = StockPalette;
    };
    struct Bitmap {
        std::int32_t width = 0;
        std::int32_t height = 0;
        Pixels pixels{};
    };
    struct Picture {
        std::uint32_t references = 1;
        HBITMAP bitmap;
        bool own = false;
    };

    // Called with a description of each breach of Windows' rules.
    std::function<void(const char*)> onBreach;

    // --- contexts ------------------------------------------------------------------------------

    HDC addWindowContext(HWND window, std::uint32_t source) {
        return HDC{add(contexts_, Context{false, window, source, {}, {}})};
    }
    bool ReleaseDC(HWND window, HDC dc) {
        const Context* found = context(dc);
        if (found == nullptr || found->memory || found->window != window) {
            return breach("ReleaseDC of a context that is not that window's");
        }
        contexts_.erase(dc.value);
        return true;
    }
    HDC CreateCompatibleDC(HDC dc) {
        if (dc && context(dc) == nullptr) {
            return {};
        }
        return HDC{add(contexts_, Context{})};
    }
    bool DeleteDC(HDC dc) {
        const Context* found = context(dc);
        if (found == nullptr || !found->memory) {
            return breach("DeleteDC of a context that is not a memory context");
        }
        // Windows deletes it all the same; the bitmap survives, free to be selected elsewhere.
        if (found->bitmap != StockBitmap) {
            breach("DeleteDC with a bitmap still selected");
        }
        contexts_.erase(dc.value);
        return true;
    }
    Context* context(HDC dc) { return find(contexts_, dc.value); }

    // --- bitmaps -------------------------------------------------------------------------------

    HBITMAP addBitmap(std::int32_t width, std::int32_t height, Pixels pixels) {
        return HBITMAP{add(bitmaps_, Bitmap{width, height, std::move(pixels)})};
    }
    Bitmap* bitmap(HBITMAP handle) { return find(bitmaps_, handle.value); }
    // The bitmap selected into a memory context, or null.
    Bitmap* selectedBitmap(HDC dc) {
        const Context* found = context(dc);
        return found != nullptr && found->memory ? bitmap(found->bitmap) : nullptr;
    }
    bool isSelectedAnywhere(HBITMAP handle) const {
        return std::any_of(contexts_.begin(), contexts_.end(),
                           [&](const auto& entry) { return entry.second.bitmap == handle; });
    }
    HBITMAP SelectObject(HDC dc, HBITMAP handle) {
        Context* target = context(dc);
        if (target == nullptr || !target->memory ||
            (handle != StockBitmap && bitmap(handle) == nullptr)) {
            return {};
        }
        if (handle != StockBitmap && target->bitmap != handle && isSelectedAnywhere(handle)) {
            return {};  // one context at a time
        }
        return std::exchange(target->bitmap, handle);
    }
    bool DeleteObject(HBITMAP handle) {
        if (handle == StockBitmap) {
            return true;
        }
        if (bitmap(handle) == nullptr) {
            return breach("DeleteObject of an unknown bitmap");
        }
        if (isSelectedAnywhere(handle)) {
            return breach("DeleteObject of a bitmap that is still selected");
        }
        bitmaps_.erase(handle.value);
        return true;
    }

    // --- palettes ------------------------------------------------------------------------------

    HPALETTE CreatePalette(const LOGPALETTE256& palette) {
        if (palette.palVersion != 0x300 || palette.palNumEntries == 0 ||
            palette.palNumEntries > 256) {
            return {};
        }
        return HPALETTE{
            add(palettes_, std::vector<PALETTEENTRY>(palette.palPalEntry,
                                                     palette.palPalEntry + palette.palNumEntries))};
    }
    HPALETTE SelectPalette(HDC dc, HPALETTE palette) {
        Context* found = context(dc);
        if (found == nullptr ||
            (palette != StockPalette && find(palettes_, palette.value) == nullptr)) {
            return {};
        }
        return std::exchange(found->palette, palette);
    }
    // How many entries the selected palette maps, or 0xFFFFFFFF for an unknown context.
    std::uint32_t RealizePalette(HDC dc) {
        const Context* found = context(dc);
        if (found == nullptr) {
            return 0xFFFFFFFF;
        }
        const auto* entries = find(palettes_, found->palette.value);
        return entries == nullptr ? StockPaletteEntries
                                  : static_cast<std::uint32_t>(entries->size());
    }
    bool DeleteObject(HPALETTE palette) {
        if (palette == StockPalette) {
            return true;
        }
        if (find(palettes_, palette.value) == nullptr) {
            return breach("DeleteObject of an unknown palette");
        }
        const bool selected =
            std::any_of(contexts_.begin(), contexts_.end(),
                        [&](const auto& entry) { return entry.second.palette == palette; });
        if (selected) {
            return breach("DeleteObject of a palette that is still selected");
        }
        palettes_.erase(palette.value);
        return true;
    }

    // --- pictures ------------------------------------------------------------------------------

    PictureRef OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid, bool own) {
        const HBITMAP held{description.hbitmap};
        if (description.cbSizeofstruct != sizeof(PICTDESC) ||
            description.picType != PICTYPE_BITMAP || !isPictureInterface(riid) ||
            (held && bitmap(held) == nullptr)) {
            return {};
        }
        return PictureRef{add(pictures_, Picture{1, held, own})};
    }
    PictureRef QueryInterface(PictureRef picture, const GUID& riid) {
        Picture* found = find(pictures_, picture.value);
        if (found == nullptr || !isPictureInterface(riid)) {
            return {};
        }
        ++found->references;
        return picture;
    }
    std::uint32_t Release(PictureRef picture) {
        Picture* found = find(pictures_, picture.value);
        if (found == nullptr) {
            breach("Release of an unknown picture");
            return 0;
        }
        if (--found->references > 0) {
            return found->references;
        }
        const Picture gone = *found;
        pictures_.erase(picture.value);
        if (gone.own && gone.bitmap) {
            DeleteObject(gone.bitmap);
        }
        return 0;
    }
    std::uint32_t GetPictureHandle(PictureRef picture) {
        const Picture* found = find(pictures_, picture.value);
        return found == nullptr ? 0 : found->bitmap.value;
    }

    // --- bookkeeping ---------------------------------------------------------------------------

    std::size_t contexts() const { return contexts_.size(); }
    std::size_t bitmaps() const { return bitmaps_.size(); }
    std::size_t palettes() const { return palettes_.size(); }
    std::size_t pictures() const { return pictures_.size(); }

  private:
    static constexpr std::uint32_t FirstHandle = 16;

    static bool isPictureInterface(const GUID& riid) {
        return riid == IID_IDispatch || riid == IID_IPictureDisp;
    }

    bool breach(const char* what) {
        if (onBreach) {
            onBreach(what);
        }
        return false;
    }

    template <class T>
    static T* find(std::map<std::uint32_t, T>& table, std::uint32_t handle) {
        const auto found = table.find(handle);
        return found == table.end() ? nullptr : &found->second;
    }

    // A handle not in use by any kind, skipping values still taken once the counter has gone
    // round.
    template <class T>
    std::uint32_t add(std::map<std::uint32_t, T>& table, T object) {
        for (;;) {
            const std::uint32_t handle = next_++;
            if (next_ == 0) {
                next_ = FirstHandle;
            }
            if (handle >= FirstHandle && !contexts_.contains(handle) &&
                !bitmaps_.contains(handle) && !palettes_.contains(handle) &&
                !pictures_.contains(handle)) {
                table.emplace(handle, std::move(object));
                return handle;
            }
        }
    }

    std::uint32_t next_ = FirstHandle;
    std::map<std::uint32_t, Context> contexts_;
    std::map<std::uint32_t, Bitmap> bitmaps_;
    std::map<std::uint32_t, std::vector<PALETTEENTRY>> palettes_;
    std::map<std::uint32_t, Picture> pictures_;
};

}  // namespace tarnwick::platform
