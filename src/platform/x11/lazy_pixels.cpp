#include "platform/x11/lazy_pixels.h"

#include <algorithm>

namespace tarnwick::platform::x11 {

namespace {

// The colours of the default colormap's entries, for an indexed visual.
std::vector<COLORREF> colours(const xcb_query_colors_reply_t* reply) {
    std::vector<COLORREF> result;
    if (reply == nullptr) {
        return result;
    }
    const xcb_rgb_t* entries = xcb_query_colors_colors(reply);
    const int count = xcb_query_colors_colors_length(reply);
    for (int i = 0; i < count; ++i) {
        result.push_back(RGB(static_cast<std::uint8_t>(entries[i].red >> 8),
                             static_cast<std::uint8_t>(entries[i].green >> 8),
                             static_cast<std::uint8_t>(entries[i].blue >> 8)));
    }
    return result;
}

// The block of `copy` around (x, y), in one GetImage of the root: one moment of the screen. On
// an indexed visual the colormap goes in the same flush.
PixelBlock fetchBlock(XDisplay& display, const RecordedCopy& copy, std::int64_t x, std::int64_t y) {
    PixelBlock block;
    block.left = std::max(x - BlockReach, copy.left);
    block.top = std::max(y - BlockReach, copy.top);
    block.width = std::min(x + BlockReach, copy.right) - block.left;
    block.height = std::min(y + BlockReach, copy.bottom) - block.top;
    block.pixels.assign(static_cast<std::size_t>(block.width * block.height), COLORREF{0});

    const std::int64_t rootLeft = std::max<std::int64_t>(block.left + copy.shiftX, 0);
    const std::int64_t rootTop = std::max<std::int64_t>(block.top + copy.shiftY, 0);
    const std::int64_t rootRight =
        std::min(block.left + block.width + copy.shiftX, display.rootWidth());
    const std::int64_t rootBottom =
        std::min(block.top + block.height + copy.shiftY, display.rootHeight());
    const PixelFormat& format = display.format();
    if (rootRight <= rootLeft || rootBottom <= rootTop || !format.supported()) {
        return block;  // all off the screen: black
    }
    const auto width = static_cast<std::uint16_t>(rootRight - rootLeft);
    const auto height = static_cast<std::uint16_t>(rootBottom - rootTop);
    xcb_connection_t* c = display.connection();
    const auto imageCookie = display.ask(xcb_get_image(
        c, XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(), static_cast<std::int16_t>(rootLeft),
        static_cast<std::int16_t>(rootTop), width, height, ~0u));
    std::vector<COLORREF> colormap;
    if (format.indexed) {
        std::vector<std::uint32_t> entries(display.colormapEntries());
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            entries[i] = i;
        }
        const auto coloursCookie = display.ask(xcb_query_colors(
            c, display.colormap(), static_cast<std::uint32_t>(entries.size()), entries.data()));
        colormap = colours(display.wait(xcb_query_colors_reply, coloursCookie).get());
    }
    const auto image = display.wait(xcb_get_image_reply, imageCookie);
    const std::size_t stride = format.stride(width);
    if (!image ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < stride * height) {
        return block;
    }
    COLORREF* first = block.pixels.data() +
                      static_cast<std::size_t>((rootTop - copy.shiftY - block.top) * block.width +
                                               (rootLeft - copy.shiftX - block.left));
    convertImage(format, colormap, xcb_get_image_data(image.get()), stride, first,
                 static_cast<std::size_t>(block.width), width, height);
    return block;
}

}  // namespace

void LazyPixels::record(RecordedCopy copy) {
    // What the new copy covers whole is never read again.
    std::erase_if(copies, [&](const RecordedCopy& earlier) {
        return copy.left <= earlier.left && copy.top <= earlier.top &&
               copy.right >= earlier.right && copy.bottom >= earlier.bottom;
    });
    copies.push_back(std::move(copy));
}

COLORREF LazyPixels::read(XDisplay& display, std::int64_t x, std::int64_t y) {
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        if (!copy->contains(x, y)) {
            continue;
        }
        for (const PixelBlock& block : copy->blocks) {
            if (block.contains(x, y)) {
                return block.at(x, y);
            }
        }
        copy->blocks.push_back(fetchBlock(display, *copy, x, y));
        return copy->blocks.back().at(x, y);
    }
    return 0;  // never drawn on
}

}  // namespace tarnwick::platform::x11
