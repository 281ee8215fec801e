#include "platform/x11/pixel_format.h"

#include <bit>
#include <cstdint>

namespace tarnwick::platform::x11 {

Channel::Channel(std::uint32_t mask) {
    if (mask != 0) {
        // A visual's masks are runs of contiguous bits; counting the run, not the bits, keeps
        // this to an instruction on every processor.
        shift_ = static_cast<std::uint32_t>(std::countr_zero(mask));
        bits_ = static_cast<std::uint32_t>(std::countr_one(mask >> shift_));
        valueMask_ = static_cast<std::uint32_t>((std::uint64_t{1} << bits_) - 1);
    }
}

PixelConverter::PixelConverter(const PixelFormat& format, const std::vector<COLORREF>& colormap)
    : bytes_(format.bitsPerPixel / 8),
      mostSignificantByteFirst_(format.mostSignificantByteFirst),
      indexed_(format.indexed),
      colormap_(colormap),
      red_(format.redMask),
      green_(format.greenMask),
      blue_(format.blueMask) {
    const auto byteAt = [](std::uint32_t mask) {
        return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
    };
    common_ = bytes_ == 4 && !mostSignificantByteFirst_ && !indexed_ && byteAt(format.redMask) &&
              byteAt(format.greenMask) && byteAt(format.blueMask);
    redShift_ = static_cast<std::uint32_t>(std::countr_zero(format.redMask));
    greenShift_ = static_cast<std::uint32_t>(std::countr_zero(format.greenMask));
    blueShift_ = static_cast<std::uint32_t>(std::countr_zero(format.blueMask));
}

bool PixelFormat::supported() const {
    return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

std::size_t PixelFormat::stride(std::uint32_t width) const {
    const std::size_t bits = std::size_t{width} * bitsPerPixel;
    const std::size_t pad = scanlinePad == 0 ? 8 : scanlinePad;
    return (bits + pad - 1) / pad * pad / 8;
}

}  // namespace tarnwick::platform::x11
