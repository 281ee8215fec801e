#pragma once

// A bitmap's pixels on X11. A copy into the bitmap only records where on the root its pixels
// come from; the first read fetches, in one request, a block around the pixel read that holds both
// scans of a reading, and later reads inside it cost nothing. So a reading costs the same at every
// window size and nothing is held in proportion to the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// The window a copy was made from, as the copy found it; every fetch asks after it again, in the
// same server grab as its pixels, so that a block's pixels and the window's state are of one
// moment.
struct WatchedWindow {
    xcb_window_t window = 0;  // 0: nothing to watch (the root, a frame)
    std::int64_t width = -1;  // the client size the reading was told; -1 when it was not told
    std::int64_t height = -1;
    std::int64_t x = 0;  // its client origin on the root at the copy
    std::int64_t y = 0;
};

// Where a compositing manager keeps the copied window's own contents: the pixmap of its top-level
// window (Composite's), whose border's outer corner lay on the root at (x, y) when the copy was
// made, `width` x `height` with the border, in the root's depth.
struct OwnContents {
    xcb_window_t topLevel = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// What a fetch found of the watched window.
struct WindowCheck {
    bool gone = false;
    bool hidden = false;
    bool changed = false;
};

// One image that the server sent, with the colours of an indexed visual as they were when it was
// taken and the conversion of its pixels, worked out once for all of them.
struct FetchedImage {
    FetchedImage(Reply<xcb_get_image_reply_t> image, const PixelFormat& format,
                 std::vector<COLORREF> colours)
        : reply(std::move(image)), colormap(std::move(colours)), convert(format, colormap) {}
    FetchedImage(const FetchedImage&) = delete;
    FetchedImage& operator=(const FetchedImage&) = delete;

    const std::uint8_t* data() const { return xcb_get_image_data(reply.get()); }

    Reply<xcb_get_image_reply_t> reply;
    std::vector<COLORREF> colormap;
    PixelConverter convert;  // refers to colormap, which is made first
};

// A block of a copy as one GetImage gave it: the server's own pixels, each turned into a COLORREF
// only when it is read, which costs nothing for the many a reading never looks at.
struct PixelBlock {
    // The block in bitmap coordinates.
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;  // one past the end
    std::int64_t bottom = 0;
    // The part of it that lies on the root and was fetched; the rest is black.
    std::int64_t fetchedLeft = 0;
    std::int64_t fetchedTop = 0;
    std::int64_t fetchedRight = 0;
    std::int64_t fetchedBottom = 0;
    // Blocks fetched together share one image; the block's pixels start `offset` bytes into it.
    std::shared_ptr<const FetchedImage> image;
    std::size_t offset = 0;
    std::size_t stride = 0;
    WindowCheck check;  // of the watched window, at the fetch
    // The window's own contents of the part fetched (bitmap coordinates), taken in the same grab
    // where the copy has them; null where it has none or the server gave none.
    std::shared_ptr<const FetchedImage> own;
    std::size_t ownStride = 0;
    std::int64_t ownLeft = 0;
    std::int64_t ownTop = 0;
    std::int64_t ownRight = 0;
    std::int64_t ownBottom = 0;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && y >= top && x < right && y < bottom;
    }
    bool fetched(std::int64_t x, std::int64_t y) const {
        return x >= fetchedLeft && y >= fetchedTop && x < fetchedRight && y < fetchedBottom;
    }
    COLORREF at(std::int64_t x, std::int64_t y) const;
    // Whether the fetched pixel differs from the window's own there; false where either is not
    // known.
    bool differs(std::int64_t x, std::int64_t y) const;
    // Row `y` of the block from `left` to `right` (one past) into `out`, each as at() gives it.
    void row(std::int64_t y, std::int64_t left, std::int64_t right, COLORREF* out) const;
};

// One BitBlt into the bitmap: the area of the bitmap written, and where the root shows it.
struct RecordedCopy {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;  // one past the end
    std::int64_t bottom = 0;
    std::int64_t shiftX = 0;  // root = bitmap + shift
    std::int64_t shiftY = 0;
    WatchedWindow watched;
    // Where a compositor keeps the watched window's contents, to compare each fetch with.
    std::optional<OwnContents> own;
    std::vector<PixelBlock> blocks;
    // The block the last read found: a scan reads many pixels of one block in a row.
    std::size_t lastRead = 0;

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && y >= top && x < right && y < bottom;
    }
};

struct LazyPixels {
    // On either axis, how far from a pixel read the pixels fetched with it reach: a reading's
    // reach, so that one block holds all that a reading reads.
    std::int64_t reach = 0;
    // Oldest first; a later copy covers an earlier one where they overlap.
    std::vector<RecordedCopy> copies;
    // Called inside a fetch's server grab, once its requests are made: where a test makes a fetch
    // fail as running out of memory would.
    std::function<void()> whileGrabbed;

    void record(RecordedCopy copy);
    // How one read was served: from the screen or not, and what the fetch behind it found of the
    // watched window (null when no copy wrote the pixel).
    struct ReadNote {
        bool onScreen = false;
        const WindowCheck* check = nullptr;
    };
    // The pixel at (x, y) of a bitmap, which the caller has checked lies inside it: what the last
    // copy that wrote it fetched, black where no copy did.
    COLORREF read(XDisplay& display, std::int64_t x, std::int64_t y, ReadNote* note = nullptr);
    // Whether a copy compares its pixels with the window's own contents.
    bool comparesWithWindow() const;
    // Whether the pixel at (x, y), as read() gave it, differs from the window's own contents;
    // fetches nothing, so false for a pixel never read.
    bool differs(std::int64_t x, std::int64_t y) const;
    // What the reads of an area found: how many of its pixels lay on the screen, and the watched
    // window's state at their fetches.
    struct AreaNote {
        std::uint32_t onScreen = 0;
        WindowCheck check;
    };
    // The pixels of an area of a bitmap (inside it, as for read()) into `out`, row by row, as
    // read() gives them; an area that one fetched block holds is read without looking for the
    // block of every pixel.
    void readArea(XDisplay& display, const PixelBlock& area, COLORREF* out, AreaNote& note);
    // Rows `first` to `first + rows - 1` of a bitmap `width` wide into `out`, as read() gives
    // them: the band of each copy fetched in one request and let go again, black where no copy
    // wrote. With `differs`, also one byte a pixel there: 1 where the pixel differs from the
    // window's own contents.
    void readRows(XDisplay& display, std::int64_t width, std::int64_t first, std::int64_t rows,
                  COLORREF* out, std::uint8_t* differs = nullptr);
    // Fetches each of `areas` (bitmap coordinates, inside the bitmap) that no block holds yet,
    // asking for all of them (in one grab, with the watched window's state) before waiting for
    // the first and gathering them on the server into one image, so that the reads inside them
    // cost one round trip and one reply together.
    void prefetch(XDisplay& display, const std::vector<PixelBlock>& areas);
};

}  // namespace tarnwick::platform::x11
