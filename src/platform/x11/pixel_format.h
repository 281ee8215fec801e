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

// The COLORREF of the one pixel of a Z-format image at `at`. `colormap` maps the pixel values of
// an indexed format (values beyond it read black) and is not used otherwise.
COLORREF convertPixel(const PixelFormat& format, const std::vector<COLORREF>& colormap,
                      const std::uint8_t* at);

}  // namespace tarnwick::platform::x11
