#pragma once

// Copies what a window shows into an off-screen bitmap held by an image object.

#include <cstdint>

#include "platform/screen.h"

namespace tarnwick::ModuleCaptureVisual {

// The image object: a picture that owns the bitmap, plus the palette the copy was made through.
// Move-only; when it goes, the bitmap and the palette go with it. Where no picture could be made
// it holds the bitmap itself, so nothing is left behind either way.
class Image {
  public:
    Image() = default;
    Image(platform::Screen& screen, platform::PictureRef picture, platform::HBITMAP bitmap,
          platform::HPALETTE palette);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ~Image();

    // The picture's handle: the bitmap (0 when there is none).
    std::uint32_t Handle() const;
    platform::PictureRef picture() const { return picture_; }
    platform::HPALETTE palette() const { return palette_; }

  private:
    void reset();

    platform::Screen* screen_ = nullptr;
    platform::PictureRef picture_;
    platform::HBITMAP bitmap_;  // held directly only when there is no picture
    platform::HPALETTE palette_;
};

// Copies width x height pixels from (sourceLeft, sourceTop) of the window's client area
// (clientOnly non-zero) or of the whole window, frame included. Examines no platform result: a
// copy that fails yields an image whose pixels do not show the window. On a 256-entry palette
// display the copy is made through a palette built from the system palette.
Image CaptureClientArea(platform::Screen& screen, platform::HWND window, std::int16_t clientOnly,
                        std::int32_t sourceLeft, std::int32_t sourceTop, std::int32_t width,
                        std::int32_t height);

// Wraps the bitmap (and the palette, which may be null) into an image object that owns them.
Image MakeImageFromBitmap(platform::Screen& screen, platform::HBITMAP bitmap,
                          platform::HPALETTE palette);

}  // namespace tarnwick::ModuleCaptureVisual
