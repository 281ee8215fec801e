#include "capture/module_capture_visual.h"

#include <optional>
#include <utility>

#include "platform/screen_objects.h"

namespace tarnwick::ModuleCaptureVisual {

using namespace platform;

Image::Image(Screen& screen, PictureRef picture, HBITMAP bitmap, HPALETTE palette)
    : screen_(&screen), picture_(picture), bitmap_(bitmap), palette_(palette) {}

Image::Image(Image&& other) noexcept
    : screen_(other.screen_),
      picture_(std::exchange(other.picture_, {})),
      bitmap_(std::exchange(other.bitmap_, {})),
      palette_(std::exchange(other.palette_, {})) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        reset();
        screen_ = other.screen_;
        picture_ = std::exchange(other.picture_, {});
        bitmap_ = std::exchange(other.bitmap_, {});
        palette_ = std::exchange(other.palette_, {});
    }
    return *this;
}

Image::~Image() {
    reset();
}

void Image::reset() {
    if (picture_) {
        screen_->Release(std::exchange(picture_, {}));
    }
    if (bitmap_) {
        screen_->DeleteObject(std::exchange(bitmap_, {}));
    }
    // The picture never destroys the palette; left alone it would leak once per reading.
    if (palette_) {
        screen_->DeleteObject(std::exchange(palette_, {}));
    }
}

std::uint32_t Image::Handle() const {
    return picture_ ? screen_->GetPictureHandle(picture_) : bitmap_.value;
}

Image CaptureClientArea(Screen& screen, HWND window, std::int16_t clientOnly,
                        std::int32_t sourceLeft, std::int32_t sourceTop, std::int32_t width,
                        std::int32_t height) {
    const WindowDC source(screen, window,
                          clientOnly != 0 ? WindowDC::Area::Client : WindowDC::Area::Whole);
    MemoryDC memory(screen, source.get());
    // Owned from creation until the image takes them, so that nothing in between can leak them.
    OwnedBitmap bitmap(screen, screen.CreateCompatibleBitmap(source.get(), width, height));
    SelectedBitmap selectedBitmap(screen, memory.get(), bitmap.get());

    const bool hasPalette = (screen.GetDeviceCaps(source.get(), RASTERCAPS) & RC_PALETTE) != 0;
    const std::int32_t paletteSize = screen.GetDeviceCaps(source.get(), SIZEPALETTE);

    std::optional<OwnedPalette> palette;
    std::optional<SelectedPalette> selectedPalette;
    if (hasPalette && paletteSize == 256) {
        LOGPALETTE256 entries{};
        entries.palVersion = 0x300;
        entries.palNumEntries = 256;
        screen.GetSystemPaletteEntries(source.get(), 0, 256, entries.palPalEntry);
        palette.emplace(screen, screen.CreatePalette(entries));
        selectedPalette.emplace(screen, memory.get(), palette->get(), false);
        screen.RealizePalette(memory.get());
    }

    screen.BitBlt(memory.get(), 0, 0, width, height, source.get(), sourceLeft, sourceTop, SRCCOPY);
    Image image = MakeImageFromBitmap(screen, bitmap.get(), palette ? palette->get() : HPALETTE{});
    // The image holds them now, on every path of MakeImageFromBitmap.
    bitmap.release();
    if (palette) {
        palette->release();
    }

    selectedBitmap.restore();
    if (selectedPalette) {
        selectedPalette->restore();
    }
    return image;
}

Image MakeImageFromBitmap(Screen& screen, HBITMAP bitmap, HPALETTE palette) {
    PICTDESC description;
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = PICTYPE_BITMAP;
    description.hbitmap = bitmap.value;
    description.hpal = palette.value;

    const PictureRef created = screen.OleCreatePictureIndirect(description, IID_IDispatch, true);
    if (!created) {
        return Image(screen, {}, bitmap, palette);
    }
    const PictureRef picture = screen.QueryInterface(created, IID_IPictureDisp);
    if (!picture) {
        // Released now, the only reference would take the bitmap with it while it is still
        // selected for the copy, and so fail to free it: the image keeps this one instead.
        return Image(screen, created, {}, palette);
    }
    // Without the second reference this release destroys the picture and the bitmap with it.
    screen.Release(created);
    return Image(screen, picture, {}, palette);
}

}  // namespace tarnwick::ModuleCaptureVisual
