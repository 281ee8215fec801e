#include "platform/x11/pixel_format.h"

#include <bit>
#include <cstdint>

namespace tarnwick::platform::x11 {

namespace {

// One channel under its mask, widened or narrowed to 8 bits so that full intensity reads 255
// whatever the depth (a 5-bit 31 becomes 255, not 248).
struct Channel {
    std::uint32_t shift = 0;
    std::uint32_t bits = 0;

    explicit Channel(std::uint32_t mask) {
        if (mask != 0) {
            shift = static_cast<std::uint32_t>(std::countr_zero(mask));
            bits = static_cast<std::uint32_t>(std::popcount(mask));
        }
    }

    std::uint32_t to8(std::uint32_t pixel) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t value = (pixel >> shift) & ((std::uint64_t{1} << bits) - 1);
        if (bits >= 8) {
            return value >> (bits - 8);
        }
        std::uint32_t repeated = 0;
        std::uint32_t filled = 0;
        for (; filled < 8; filled += bits) {
            repeated = repeated << bits | value;
        }
        return repeated >> (filled - 8);
    }
};

std::uint32_t readPixel(const std::uint8_t* at, std::uint32_t bytes, bool msbFirst) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint32_t byte = at[i];
        value |= msbFirst ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
    }
    return value;
}

}  // namespace

bool PixelFormat::supported() const {
    return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

std::size_t PixelFormat::stride(std::uint32_t width) const {
    const std::size_t bits = std::size_t{width} * bitsPerPixel;
    const std::size_t pad = scanlinePad == 0 ? 8 : scanlinePad;
    return (bits + pad - 1) / pad * pad / 8;
}

COLORREF convertPixel(const PixelFormat& format, const std::vector<COLORREF>& colormap,
                      const std::uint8_t* at) {
    const std::uint32_t pixel =
        readPixel(at, format.bitsPerPixel / 8, format.mostSignificantByteFirst);
    if (format.indexed) {
        return pixel < colormap.size() ? colormap[pixel] : 0;
    }
    const Channel red(format.redMask);
    const Channel green(format.greenMask);
    const Channel blue(format.blueMask);
    return RGB(static_cast<std::uint8_t>(red.to8(pixel)),
               static_cast<std::uint8_t>(green.to8(pixel)),
               static_cast<std::uint8_t>(blue.to8(pixel)));
}

}  // namespace tarnwick::platform::x11
