#pragma once

// How the server lays out the pixels of an image of its root window, and the conversion of such an
// image into COLORREF values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace tarnwick::platform::x11 {

struct PixelFormat {
    // TrueColor and DirectColor pixels carry their channels under masks; the other visual classes
    // are indices into a colormap.
    bool indexed = false;
    std::uint32_t bitsPerPixel = 32;
    std::uint32_t scanlinePad = 32;  // bits
    bool mostSignificantByteFirst = false;
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;

    // False for pixel sizes this conversion does not read (below 8 bits).
    bool supported() const;
    // Bytes per row of a Z-format image `width` pixels wide.
    std::size_t stride(std::uint32_t width) const;
};

// One channel under its mask, widened or narrowed to 8 bits so that full intensity reads 255
// whatever the depth (a 5-bit 31 becomes 255, not 248).
class Channel {
  public:
    explicit Channel(std::uint32_t mask);

    std::uint32_t to8(std::uint32_t pixel) const {
        if (bits_ == 0) {
            return 0;
        }
        const std::uint32_t value = (pixel >> shift_) & valueMask_;
        if (bits_ >= 8) {
            return value >> (bits_ - 8);
        }
        std::uint32_t repeated = 0;
        std::uint32_t filled = 0;
        for (; filled < 8; filled += bits_) {
            repeated = repeated << bits_ | value;
        }
        return repeated >> (filled - 8);
    }

  private:
    std::uint32_t shift_ = 0;
    std::uint32_t bits_ = 0;
    std::uint32_t valueMask_ = 0;
};

// The conversion of the pixels of a Z-format image of one format into COLORREF values, worked out
// once for all the pixels it converts. `colormap` maps the pixel values of an indexed format
// (values beyond it read black) and is not used otherwise; it must outlive the converter.
class PixelConverter {
  public:
    PixelConverter(const PixelFormat& format, const std::vector<COLORREF>& colormap);

    // The pixel at `at`.
    COLORREF operator()(const std::uint8_t* at) const {
        if (common_) {
            // 32 bits, least significant byte first, 8 bits a channel: most displays.
            const std::uint32_t pixel = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                        std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
            return RGB(static_cast<std::uint8_t>(pixel >> redShift_),
                       static_cast<std::uint8_t>(pixel >> greenShift_),
                       static_cast<std::uint8_t>(pixel >> blueShift_));
        }
        std::uint32_t pixel = 0;
        for (std::uint32_t i = 0; i < bytes_; ++i) {
            const std::uint32_t byte = at[i];
            pixel |= mostSignificantByteFirst_ ? byte << (8 * (bytes_ - 1 - i)) : byte << (8 * i);
        }
        if (indexed_) {
            return pixel < colormap_.size() ? colormap_[pixel] : 0;
        }
        return RGB(static_cast<std::uint8_t>(red_.to8(pixel)),
                   static_cast<std::uint8_t>(green_.to8(pixel)),
                   static_cast<std::uint8_t>(blue_.to8(pixel)));
    }
    std::uint32_t bytesPerPixel() const { return bytes_; }

  private:
    bool common_ = false;
    std::uint32_t redShift_ = 0;
    std::uint32_t greenShift_ = 0;
    std::uint32_t blueShift_ = 0;
    std::uint32_t bytes_;
    bool mostSignificantByteFirst_;
    bool indexed_;
    const std::vector<COLORREF>& colormap_;
    Channel red_;
    Channel green_;
    Channel blue_;
};

}  // namespace tarnwick::platform::x11
