// Every pixel layout an X server can give the screen, turned into COLORREF values.

#include "platform/x11/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarnwick::platform::x11 {
namespace {

// Table-driven checks feed raw pixel bytes, in the order they lie in memory, to a PixelConverter
// built from a PixelFormat and a colormap, and compare the result with a COLORREF worked out by
// hand. One test converts a single pixel per layout with a fresh converter, the next walks several
// pixels with one converter, and the last checks row length and a refused depth. This helper fills
// in the depth, byte order and channel masks of the true-colour layouts; the indexed ones are set
// up in the tests.
PixelFormat trueColour(std::uint32_t bits, bool msbFirst, std::uint32_t red, std::uint32_t green,
                       std::uint32_t blue) {
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.mostSignificantByteFirst = msbFirst;
    format.redMask = red;
    format.greenMask = green;
    format.blueMask = blue;
    return format;
}

TEST(PixelFormat, ConvertsEveryLayoutTheScreenAccepts) {
    PixelFormat indexed;
    indexed.indexed = true;
    indexed.bitsPerPixel = 8;
    // Two entries make index 1 the last valid one and 200 out of range. Entry 0 is not black, so
    // falling back to it would not pass for the expected 0.
    const std::vector<COLORREF> colormap{RGB(9, 9, 9), RGB(1, 2, 3)};
    struct Case {
        const char* name;
        PixelFormat format;
        // One pixel in memory order. For 565, the bytes 0x01, 0x84 read LSB first give 0x8401: red
        // 10000 widens to 10000100 (0x84), green 100000 to 10000010 (0x82), blue 00001 to 00001000
        // (0x08).
        std::vector<std::uint8_t> bytes;
        COLORREF colour;
    } cases[] = {
        {"32 bits, LSB first",
         trueColour(32, false, 0xFF0000, 0xFF00, 0xFF),
         {0x33, 0x22, 0x11, 0x00},
         RGB(0x11, 0x22, 0x33)},
        {"32 bits, MSB first",
         trueColour(32, true, 0xFF0000, 0xFF00, 0xFF),
         {0x00, 0x11, 0x22, 0x33},
         RGB(0x11, 0x22, 0x33)},
        {"32 bits, blue high",
         trueColour(32, false, 0xFF, 0xFF00, 0xFF0000),
         {0x11, 0x22, 0x33, 0x00},
         RGB(0x11, 0x22, 0x33)},
        {"24 bits, LSB first",
         trueColour(24, false, 0xFF0000, 0xFF00, 0xFF),
         {0x33, 0x22, 0x11},
         RGB(0x11, 0x22, 0x33)},
        {"24 bits, MSB first",
         trueColour(24, true, 0xFF0000, 0xFF00, 0xFF),
         {0x11, 0x22, 0x33},
         RGB(0x11, 0x22, 0x33)},
        // 5-6-5: full intensity reads 255, and narrow channels widen by repeating their bits.
        {"16 bits 565, LSB first, full",
         trueColour(16, false, 0xF800, 0x07E0, 0x001F),
         {0x1F, 0xF8},
         RGB(255, 0, 255)},
        {"16 bits 565, MSB first, full",
         trueColour(16, true, 0xF800, 0x07E0, 0x001F),
         {0xF8, 0x1F},
         RGB(255, 0, 255)},
        {"16 bits 565, LSB first, middle",
         trueColour(16, false, 0xF800, 0x07E0, 0x001F),
         {0x01, 0x84},
         RGB(0x84, 0x82, 0x08)},
        {"16 bits 555",
         trueColour(16, false, 0x7C00, 0x03E0, 0x001F),
         {0xE0, 0x03},
         RGB(0, 255, 0)},
        {"8 bits indexed", indexed, {1}, RGB(1, 2, 3)},
        {"8 bits indexed, beyond the colormap", indexed, {200}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.format.supported());
        // The converter gets a bare pointer with no length, so each case must supply at least one
        // whole pixel.
        EXPECT_EQ(PixelConverter(c.format, colormap)(c.bytes.data()), c.colour);
    }
}

// One converter serves every pixel of an image: each pixel reads as it would alone, the common
// layout and the others alike.
TEST(PixelFormat, OneConverterConvertsEveryPixelOfAnImage) {
    PixelFormat indexed;
    indexed.indexed = true;
    indexed.bitsPerPixel = 8;
    const std::vector<COLORREF> colormap{RGB(9, 9, 9), RGB(1, 2, 3), RGB(4, 5, 6)};
    struct Case {
        const char* name;
        PixelFormat format;
        std::vector<std::uint8_t> bytes;
        // One colour per pixel, in order. In the indexed case the bad index 200 sits between two
        // good ones, so it must give 0 without disturbing the pixel after it.
        std::vector<COLORREF> colours;
    } cases[] = {
        {"32 bits, LSB first",
         trueColour(32, false, 0xFF0000, 0xFF00, 0xFF),
         {0x33, 0x22, 0x11, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00},
         {RGB(0x11, 0x22, 0x33), RGB(0x80, 0x00, 0xFF), RGB(0, 0, 0)}},
        {"16 bits 565, MSB first",
         trueColour(16, true, 0xF800, 0x07E0, 0x001F),
         {0xF8, 0x1F, 0x00, 0x00, 0x84, 0x01},
         {RGB(255, 0, 255), RGB(0, 0, 0), RGB(0x84, 0x82, 0x08)}},
        {"8 bits indexed", indexed, {2, 200, 1}, {RGB(4, 5, 6), 0, RGB(1, 2, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelConverter convert(c.format, colormap);
        // Ties the table to the converter's step, such as 12 bytes for 3 colours at 4 bytes each.
        // It must hold before the loop, which would otherwise read past the last pixel when the
        // bytes end in a partial one.
        ASSERT_EQ(c.bytes.size(), c.colours.size() * convert.bytesPerPixel());
        std::vector<COLORREF> colours;
        for (std::size_t at = 0; at < c.bytes.size(); at += convert.bytesPerPixel()) {
            colours.push_back(convert(c.bytes.data() + at));
        }
        EXPECT_EQ(colours, c.colours);
    }
}

TEST(PixelFormat, RowsArePaddedAsTheServerSays) {
    PixelFormat format = trueColour(24, false, 0xFF0000, 0xFF00, 0xFF);
    format.scanlinePad = 32;
    EXPECT_EQ(format.stride(5), 16u);  // 15 bytes, padded to 4
    format.bitsPerPixel = 16;
    format.scanlinePad = 8;
    // 5 pixels of 16 bits take 10 bytes, already a multiple of the 8-bit pad, so nothing is added;
    // a 32-bit pad would make it 12.
    EXPECT_EQ(format.stride(5), 10u);
    format.bitsPerPixel = 4;
    EXPECT_FALSE(format.supported());
}

}  // namespace
}  // namespace tarnwick::platform::x11
