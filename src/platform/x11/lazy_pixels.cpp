#include "platform/x11/lazy_pixels.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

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
        // X gives 16 bits per channel and the upper 8 are kept: 0xFFFF becomes 255, 0x8080 becomes
        // 128.
        result.push_back(RGB(static_cast<std::uint8_t>(entries[i].red >> 8),
                             static_cast<std::uint8_t>(entries[i].green >> 8),
                             static_cast<std::uint8_t>(entries[i].blue >> 8)));
    }
    return result;
}

struct WindowQuestions {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t translate;
};

WindowQuestions ask(XDisplay& display, xcb_window_t window) {
    xcb_connection_t* c = display.connection();
    return WindowQuestions{
        display.ask(xcb_get_window_attributes(c, window)),
        display.ask(xcb_get_geometry(c, window)),
        display.ask(xcb_translate_coordinates(c, window, display.root(), 0, 0)),
    };
}

WindowCheck answer(XDisplay& display, const WindowQuestions& questions,
                   const WatchedWindow& watched) {
    const auto attributes = display.wait(xcb_get_window_attributes_reply, questions.attributes);
    const auto geometry = display.wait(xcb_get_geometry_reply, questions.geometry);
    const auto translated = display.wait(xcb_translate_coordinates_reply, questions.translate);
    WindowCheck check;
    if (!attributes || !geometry || !translated) {
        check.gone = true;
    } else if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        check.hidden = true;
    } else {
        const bool sized = watched.width < 0 ||
                           (geometry->width == watched.width && geometry->height == watched.height);
        check.changed = !sized || !translated->same_screen || translated->dst_x != watched.x ||
                        translated->dst_y != watched.y;
    }
    return check;
}

// Where blocks fetched together lie in the one pixmap that gathers them: in shelves, tallest
// first, so that a book's rows and columns of pixels pack tightly.
struct Packing {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> places;  // per block; unused if not fetched
};

constexpr std::int64_t LargestPixmap = 32767;  // on either side, as the server allows

std::int64_t fetchedWidth(const PixelBlock& block) {
    return block.fetchedRight - block.fetchedLeft;
}
std::int64_t fetchedHeight(const PixelBlock& block) {
    return block.fetchedBottom - block.fetchedTop;
}

// Shelves as wide as the widest block first (a book's columns of pixels side by side, its rows
// one above the other); where that grows too tall, shelves of a square's width.
std::optional<Packing> pack(const std::vector<PixelBlock>& blocks) {
    std::vector<std::size_t> order;
    std::int64_t area = 0;
    std::int64_t widest = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (fetchedWidth(blocks[i]) > 0) {
            order.push_back(i);
            area += fetchedWidth(blocks[i]) * fetchedHeight(blocks[i]);
            widest = std::max(widest, fetchedWidth(blocks[i]));
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return fetchedHeight(blocks[a]) > fetchedHeight(blocks[b]);
    });
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(area))));
    for (const std::int64_t shelfWidth : {widest, std::max(widest, side)}) {
        Packing packing;
        packing.places.resize(blocks.size());
        std::int64_t x = 0;
        std::int64_t shelfTop = 0;
        std::int64_t shelfHeight = 0;
        for (const std::size_t i : order) {
            if (x + fetchedWidth(blocks[i]) > shelfWidth) {
                shelfTop += shelfHeight;
                x = 0;
                shelfHeight = 0;
            }
            packing.places[i] = {x, shelfTop};
            x += fetchedWidth(blocks[i]);
            shelfHeight = std::max(shelfHeight, fetchedHeight(blocks[i]));
            packing.width = std::max(packing.width, x);
        }
        packing.height = shelfTop + shelfHeight;
        if (packing.width <= LargestPixmap && packing.height <= LargestPixmap) {
            return packing;
        }
    }
    return {};
}

// The server grab of one fetch. Its release normally goes out in the same flush as the questions
// asked under it; a fetch that ends early (an exception) releases it here and flushes, so that
// the server is never left grabbed by a connection that has stopped asking.
class ServerGrab {
  public:
    ServerGrab(XDisplay& display, bool grab) : display_(display), held_(grab) {
        if (held_) {
            display_.ask(xcb_grab_server(display_.connection()));
        }
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
    ~ServerGrab() {
        if (held_) {
            release();
            xcb_flush(display_.connection());
        }
    }
    bool held() const { return held_; }
    void release() {
        if (std::exchange(held_, false)) {
            display_.ask(xcb_ungrab_server(display_.connection()));
        }
    }

  private:
    XDisplay& display_;
    bool held_;
};

// A pixmap or graphics context of one fetch: made by its owner, in a checked request whose
// outcome is read once the image is in, and freed when the owner goes, with any error dropped.
template <xcb_void_cookie_t (*FreeChecked)(xcb_connection_t*, std::uint32_t)>
class FetchResource {
  public:
    // `make(id)` asks for the checked request that makes the resource and returns its cookie.
    template <class Make>
    FetchResource(XDisplay& display, Make&& make)
        : display_(display), id_(xcb_generate_id(display.connection())), made_(make(id_)) {}
    FetchResource(const FetchResource&) = delete;
    FetchResource& operator=(const FetchResource&) = delete;
    ~FetchResource() {
        display_.discard(display_.ask(FreeChecked(display_.connection(), id_)).sequence);
    }

    std::uint32_t id() const { return id_; }
    xcb_void_cookie_t made() const { return made_; }

  private:
    XDisplay& display_;
    std::uint32_t id_;
    xcb_void_cookie_t made_;
};
using FetchPixmap = FetchResource<xcb_free_pixmap_checked>;
using FetchGc = FetchResource<xcb_free_gc_checked>;

// Checked requests whose errors, if any, are dropped: their replies are let go when the owner
// goes, however the fetch ends.
struct DroppedOutcomes {
    explicit DroppedOutcomes(XDisplay& owner) : display(owner) {}
    DroppedOutcomes(const DroppedOutcomes&) = delete;
    DroppedOutcomes& operator=(const DroppedOutcomes&) = delete;
    ~DroppedOutcomes() {
        for (const xcb_void_cookie_t cookie : cookies) {
            display.discard(cookie.sequence);
        }
    }
    XDisplay& display;
    std::vector<xcb_void_cookie_t> cookies;
};

// The window's own images asked for with a fetch, into its blocks, where the top-level still lay
// where the copy found it, in the root's depth; every reply is waited for either way.
void takeOwnImages(XDisplay& display, const OwnContents& own,
                   xcb_get_geometry_cookie_t geometryCookie,
                   std::vector<std::optional<xcb_get_image_cookie_t>>& cookies,
                   std::vector<PixelBlock>& blocks) {
    const auto geometry = display.wait(xcb_get_geometry_reply, geometryCookie);
    const bool inPlace = geometry && geometry->depth == display.rootDepth() &&
                         geometry->x == own.x && geometry->y == own.y &&
                         geometry->width + 2 * geometry->border_width == own.width &&
                         geometry->height + 2 * geometry->border_width == own.height;
    const PixelFormat& format = display.format();
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (!cookies[i]) {
            continue;
        }
        PixelBlock& block = blocks[i];
        Reply<xcb_get_image_reply_t> reply = display.wait(xcb_get_image_reply, *cookies[i]);
        const auto width = static_cast<std::uint32_t>(block.ownRight - block.ownLeft);
        const auto height = static_cast<std::size_t>(block.ownBottom - block.ownTop);
        const std::size_t stride = format.stride(width);
        if (!inPlace || !reply || reply->depth != display.rootDepth() ||
            static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < stride * height) {
            block.ownRight = block.ownLeft;
            continue;
        }
        block.ownStride = stride;
        block.own =
            std::make_shared<const FetchedImage>(std::move(reply), format, std::vector<COLORREF>{});
    }
}

// The parts of `copy` within `areas`, all asked for before the first reply is read. The pixels,
// their colours on an indexed visual and the watched window's state go inside one grab, sent in
// the same flush as its release: one moment for all of them, at no extra round trip. Several
// blocks are gathered `together` into one pixmap of the server and come back as one image:
// the server writes every reply on its own, and reading many small ones costs far more than
// the pixels in them.
std::vector<PixelBlock> fetchBlocks(XDisplay& display, const RecordedCopy& copy,
                                    const std::vector<PixelBlock>& areas,
                                    const std::function<void()>& whileGrabbed,
                                    bool together = true) {
    const PixelFormat& format = display.format();
    xcb_connection_t* c = display.connection();
    std::vector<PixelBlock> blocks(areas.size());
    std::vector<std::optional<xcb_get_image_cookie_t>> images(areas.size());
    bool onScreen = false;
    std::size_t fetched = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        PixelBlock& block = blocks[i];
        block.left = std::max(areas[i].left, copy.left);
        block.top = std::max(areas[i].top, copy.top);
        block.right = std::min(areas[i].right, copy.right);
        block.bottom = std::min(areas[i].bottom, copy.bottom);
        block.fetchedLeft = std::max(block.left, -copy.shiftX);
        block.fetchedTop = std::max(block.top, -copy.shiftY);
        block.fetchedRight = std::min(block.right, display.rootWidth() - copy.shiftX);
        block.fetchedBottom = std::min(block.bottom, display.rootHeight() - copy.shiftY);
        if (block.fetchedRight <= block.fetchedLeft || block.fetchedBottom <= block.fetchedTop ||
            !format.supported()) {
            block.fetchedRight = block.fetchedLeft;  // all off the screen: black
        } else {
            onScreen = true;
            ++fetched;
        }
    }
    const std::optional<Packing> packing =
        together && fetched > 1 ? pack(blocks) : std::optional<Packing>{};
    const xcb_window_t watched = copy.watched.window;
    // Room first, so that nothing under the grab throws but what the owners below let go of.
    std::vector<xcb_void_cookie_t> made;  // checked once the image is in: no round trip then
    DroppedOutcomes copies(display);
    // The window's own contents beside what the screen shows, where a compositor keeps them: an
    // indexed visual's pixels would need the colours of another moment too, so none there.
    const bool compared = copy.own.has_value() && watched != 0 && onScreen && !format.indexed;
    std::vector<std::optional<xcb_get_image_cookie_t>> ownImages(compared ? areas.size() : 0);
    if (packing) {
        made.reserve(2);
    }
    copies.cookies.reserve((packing ? blocks.size() : 0) + (compared ? 1 : 0));
    ServerGrab grab(display, onScreen && (format.indexed || watched != 0));
    // Declared after the grab, so that an early end frees them before it lets the server go.
    std::optional<FetchPixmap> ownPixmap;
    std::optional<xcb_get_geometry_cookie_t> ownGeometry;
    std::optional<FetchPixmap> pixmap;
    std::optional<FetchGc> gc;
    std::optional<xcb_get_image_cookie_t> gathered;
    if (compared) {
        const OwnContents& own = *copy.own;
        ownPixmap.emplace(display, [&](xcb_pixmap_t id) {
            return display.ask(xcb_composite_name_window_pixmap_checked(c, own.topLevel, id));
        });
        // A pixmap that could not be named gives no image: nothing is compared then.
        copies.cookies.push_back(ownPixmap->made());
        // Its place in the same grab: a top-level that moved since the copy is not compared.
        ownGeometry = display.ask(xcb_get_geometry(c, own.topLevel));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PixelBlock& block = blocks[i];
            const std::int64_t left = std::max(block.fetchedLeft + copy.shiftX, own.x);
            const std::int64_t top = std::max(block.fetchedTop + copy.shiftY, own.y);
            const std::int64_t right =
                std::min(block.fetchedRight + copy.shiftX, own.x + own.width);
            const std::int64_t bottom =
                std::min(block.fetchedBottom + copy.shiftY, own.y + own.height);
            if (fetchedWidth(block) > 0 && left < right && top < bottom) {
                ownImages[i] = display.ask(xcb_get_image(
                    c, XCB_IMAGE_FORMAT_Z_PIXMAP, ownPixmap->id(),
                    static_cast<std::int16_t>(left - own.x), static_cast<std::int16_t>(top - own.y),
                    static_cast<std::uint16_t>(right - left),
                    static_cast<std::uint16_t>(bottom - top), ~0u));
                PixelBlock& placed = blocks[i];
                placed.ownLeft = left - copy.shiftX;
                placed.ownTop = top - copy.shiftY;
                placed.ownRight = right - copy.shiftX;
                placed.ownBottom = bottom - copy.shiftY;
            }
        }
    }
    if (packing) {
        const auto width = static_cast<std::uint16_t>(packing->width);
        const auto height = static_cast<std::uint16_t>(packing->height);
        pixmap.emplace(display, [&](xcb_pixmap_t id) {
            return display.ask(
                xcb_create_pixmap_checked(c, static_cast<std::uint8_t>(display.rootDepth()), id,
                                          display.root(), width, height));
        });
        made.push_back(pixmap->made());
        // What the screen shows, windows on the root included, as GetImage of the root gives it;
        // and no exposure events for the copies.
        const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
        gc.emplace(display, [&](xcb_gcontext_t id) {
            return display.ask(xcb_create_gc_checked(
                c, id, pixmap->id(), XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values));
        });
        made.push_back(gc->made());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PixelBlock& block = blocks[i];
            if (fetchedWidth(block) > 0) {
                copies.cookies.push_back(display.ask(xcb_copy_area_checked(
                    c, display.root(), pixmap->id(), gc->id(),
                    static_cast<std::int16_t>(block.fetchedLeft + copy.shiftX),
                    static_cast<std::int16_t>(block.fetchedTop + copy.shiftY),
                    static_cast<std::int16_t>(packing->places[i].first),
                    static_cast<std::int16_t>(packing->places[i].second),
                    static_cast<std::uint16_t>(fetchedWidth(block)),
                    static_cast<std::uint16_t>(fetchedHeight(block)))));
            }
        }
        gathered = display.ask(
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap->id(), 0, 0, width, height, ~0u));
    } else {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PixelBlock& block = blocks[i];
            if (fetchedWidth(block) > 0) {
                images[i] = display.ask(
                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(),
                                  static_cast<std::int16_t>(block.fetchedLeft + copy.shiftX),
                                  static_cast<std::int16_t>(block.fetchedTop + copy.shiftY),
                                  static_cast<std::uint16_t>(fetchedWidth(block)),
                                  static_cast<std::uint16_t>(fetchedHeight(block)), ~0u));
            }
        }
    }
    if (grab.held() && whileGrabbed) {
        whileGrabbed();
    }
    std::optional<xcb_query_colors_cookie_t> coloursCookie;
    if (onScreen && format.indexed) {
        std::vector<std::uint32_t> entries(display.colormapEntries());
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            entries[i] = i;
        }
        coloursCookie = display.ask(xcb_query_colors(
            c, display.colormap(), static_cast<std::uint32_t>(entries.size()), entries.data()));
    }
    std::optional<WindowQuestions> questions;
    if (watched != 0) {
        questions = ask(display, watched);
    }
    gc.reset();
    pixmap.reset();
    ownPixmap.reset();
    grab.release();
    Reply<xcb_get_image_reply_t> image;
    if (gathered) {
        image = display.wait(xcb_get_image_reply, *gathered);
        for (const xcb_void_cookie_t cookie : made) {
            if (checkedRequest(c, cookie)) {
                image.reset();
            }
        }
    }
    std::vector<COLORREF> colormap;
    if (coloursCookie) {
        colormap = colours(display.wait(xcb_query_colors_reply, *coloursCookie).get());
    }
    WindowCheck check;
    if (questions) {
        check = answer(display, *questions, copy.watched);
    }
    if (compared) {
        takeOwnImages(display, *copy.own, *ownGeometry, ownImages, blocks);
    }
    if (packing) {
        const std::size_t stride = format.stride(static_cast<std::uint32_t>(packing->width));
        if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) <
                          stride * static_cast<std::size_t>(packing->height)) {
            // The server could not gather them (no room for the pixmap): one image each.
            return fetchBlocks(display, copy, areas, whileGrabbed, false);
        }
        const auto shared =
            std::make_shared<const FetchedImage>(std::move(image), format, std::move(colormap));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            PixelBlock& block = blocks[i];
            block.check = check;
            if (fetchedWidth(block) > 0) {
                block.image = shared;
                block.stride = stride;
                block.offset =
                    static_cast<std::size_t>(packing->places[i].second) * stride +
                    static_cast<std::size_t>(packing->places[i].first) * (format.bitsPerPixel / 8);
            }
        }
        return blocks;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        PixelBlock& block = blocks[i];
        block.check = check;
        if (!images[i]) {
            continue;
        }
        const auto width = static_cast<std::uint16_t>(fetchedWidth(block));
        const auto height = static_cast<std::uint16_t>(fetchedHeight(block));
        Reply<xcb_get_image_reply_t> reply = display.wait(xcb_get_image_reply, *images[i]);
        block.stride = format.stride(width);
        if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) <
                          block.stride * height) {
            block.fetchedRight = block.fetchedLeft;  // nothing came: black
            continue;
        }
        block.image = std::make_shared<const FetchedImage>(std::move(reply), format, colormap);
    }
    return blocks;
}

// The part of `copy` within `area`, in one GetImage of the root: one moment of the screen.
PixelBlock fetchBlock(XDisplay& display, const RecordedCopy& copy, const PixelBlock& area,
                      const std::function<void()>& whileGrabbed) {
    std::vector<PixelBlock> one(1);
    one[0].left = area.left;
    one[0].top = area.top;
    one[0].right = area.right;
    one[0].bottom = area.bottom;
    return std::move(fetchBlocks(display, copy, one, whileGrabbed).front());
}

}  // namespace

COLORREF PixelBlock::at(std::int64_t x, std::int64_t y) const {
    if (!fetched(x, y)) {
        return 0;
    }
    return image->convert(
        image->data() + offset + static_cast<std::size_t>(y - fetchedTop) * stride +
        static_cast<std::size_t>(x - fetchedLeft) * image->convert.bytesPerPixel());
}

bool PixelBlock::differs(std::int64_t x, std::int64_t y) const {
    if (!own || !fetched(x, y) || x < ownLeft || y < ownTop || x >= ownRight || y >= ownBottom) {
        return false;
    }
    return at(x, y) !=
           own->convert(own->data() + static_cast<std::size_t>(y - ownTop) * ownStride +
                        static_cast<std::size_t>(x - ownLeft) * own->convert.bytesPerPixel());
}

void PixelBlock::row(std::int64_t y, std::int64_t from, std::int64_t to, COLORREF* out) const {
    if (y < fetchedTop || y >= fetchedBottom || fetchedRight <= fetchedLeft) {
        std::fill(out, out + (to - from), COLORREF{0});
        return;
    }
    const std::int64_t start = std::clamp(fetchedLeft, from, to);
    const std::int64_t end = std::clamp(fetchedRight, start, to);
    out = std::fill_n(out, start - from, COLORREF{0});
    const std::size_t bytes = image->convert.bytesPerPixel();
    const std::uint8_t* at = image->data() + offset +
                             static_cast<std::size_t>(y - fetchedTop) * stride +
                             static_cast<std::size_t>(start - fetchedLeft) * bytes;
    for (std::int64_t x = start; x < end; ++x, at += bytes) {
        *out++ = image->convert(at);
    }
    std::fill_n(out, to - end, COLORREF{0});
}

void LazyPixels::record(RecordedCopy copy) {
    // What the new copy covers whole is never read again.
    std::erase_if(copies, [&](const RecordedCopy& earlier) {
        // A copy covered only in part stays, since its uncovered rest can still be read. The new
        // copy is added after this step, as it would otherwise cover and remove itself.
        return copy.left <= earlier.left && copy.top <= earlier.top &&
               copy.right >= earlier.right && copy.bottom >= earlier.bottom;
    });
    copies.push_back(std::move(copy));
}

COLORREF LazyPixels::read(XDisplay& display, std::int64_t x, std::int64_t y, ReadNote* note) {
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        if (!copy->contains(x, y)) {
            continue;
        }
        // A scan reads many pixels of one block in a row.
        const bool again =
            copy->lastRead < copy->blocks.size() && copy->blocks[copy->lastRead].contains(x, y);
        const auto found =
            again ? copy->blocks.begin() + static_cast<std::ptrdiff_t>(copy->lastRead)
                  : std::find_if(copy->blocks.begin(), copy->blocks.end(),
                                 [&](const PixelBlock& block) { return block.contains(x, y); });
        PixelBlock around;
        around.left = x - reach;
        around.top = y - reach;
        around.right = x + reach;
        around.bottom = y + reach;
        const PixelBlock& block =
            found != copy->blocks.end()
                ? *found
                : copy->blocks.emplace_back(fetchBlock(display, *copy, around, whileGrabbed));
        copy->lastRead = static_cast<std::size_t>(&block - copy->blocks.data());
        if (note != nullptr) {
            *note = ReadNote{block.fetched(x, y), &block.check};
        }
        return block.at(x, y);
    }
    return 0;  // never drawn on
}

bool LazyPixels::comparesWithWindow() const {
    return std::any_of(copies.begin(), copies.end(),
                       [](const RecordedCopy& copy) { return copy.own.has_value(); });
}

bool LazyPixels::differs(std::int64_t x, std::int64_t y) const {
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        if (!copy->contains(x, y)) {
            continue;
        }
        // The block that read() served the pixel from: the last one holding it, as it looks.
        if (copy->lastRead < copy->blocks.size() && copy->blocks[copy->lastRead].contains(x, y)) {
            return copy->blocks[copy->lastRead].differs(x, y);
        }
        const auto found =
            std::find_if(copy->blocks.begin(), copy->blocks.end(),
                         [&](const PixelBlock& block) { return block.contains(x, y); });
        return found != copy->blocks.end() && found->differs(x, y);
    }
    return false;
}

void LazyPixels::readArea(XDisplay& display, const PixelBlock& area, COLORREF* out,
                          AreaNote& note) {
    const auto noted = [&](const WindowCheck& check) {
        note.check.gone = note.check.gone || check.gone;
        note.check.hidden = note.check.hidden || check.hidden;
        note.check.changed = note.check.changed || check.changed;
    };
    const auto holds = [&](const PixelBlock& block) {
        return block.contains(area.left, area.top) &&
               block.contains(area.right - 1, area.bottom - 1);
    };
    // With one copy, the block that holds the whole area gives every pixel of it.
    if (copies.size() == 1 && copies.front().contains(area.left, area.top) &&
        copies.front().contains(area.right - 1, area.bottom - 1)) {
        RecordedCopy& copy = copies.front();
        const bool again = copy.lastRead < copy.blocks.size() && holds(copy.blocks[copy.lastRead]);
        const auto found = again ? copy.blocks.begin() + static_cast<std::ptrdiff_t>(copy.lastRead)
                                 : std::find_if(copy.blocks.begin(), copy.blocks.end(), holds);
        if (found != copy.blocks.end()) {
            copy.lastRead = static_cast<std::size_t>(found - copy.blocks.begin());
            const PixelBlock& block = *found;
            noted(block.check);
            if (!block.fetched(area.left, area.top) ||
                !block.fetched(area.right - 1, area.bottom - 1)) {
                for (std::int64_t y = area.top; y < area.bottom; ++y) {
                    for (std::int64_t x = area.left; x < area.right; ++x) {
                        *out++ = block.at(x, y);
                        note.onScreen += block.fetched(x, y) ? 1 : 0;
                    }
                }
                return;
            }
            // All of it came from the screen: row by row straight from the image.
            for (std::int64_t y = area.top; y < area.bottom; ++y) {
                block.row(y, area.left, area.right, out);
                out += area.right - area.left;
            }
            note.onScreen +=
                static_cast<std::uint32_t>((area.right - area.left) * (area.bottom - area.top));
            return;
        }
    }
    for (std::int64_t y = area.top; y < area.bottom; ++y) {
        for (std::int64_t x = area.left; x < area.right; ++x) {
            ReadNote one;
            *out++ = read(display, x, y, &one);
            note.onScreen += one.onScreen ? 1 : 0;
            if (one.check != nullptr) {
                noted(*one.check);
            }
        }
    }
}

void LazyPixels::prefetch(XDisplay& display, const std::vector<PixelBlock>& areas) {
    // Each copy's wanted areas, the copy being the one that an area's first pixel is read from;
    // what of an area that copy does not cover is left to the reads.
    std::vector<std::vector<PixelBlock>> wanted(copies.size());
    for (const PixelBlock& area : areas) {
        const auto copy = std::find_if(copies.rbegin(), copies.rend(), [&](const RecordedCopy& c) {
            return c.contains(area.left, area.top);
        });
        if (copy == copies.rend()) {
            continue;
        }
        const auto holds = [&](const PixelBlock& block) {
            return block.contains(area.left, area.top) &&
                   block.contains(area.right - 1, area.bottom - 1);
        };
        std::vector<PixelBlock>& mine = wanted[copies.rend() - copy - 1];
        if (std::none_of(copy->blocks.begin(), copy->blocks.end(), holds) &&
            std::none_of(mine.begin(), mine.end(), holds)) {
            PixelBlock block;
            block.left = area.left;
            block.top = area.top;
            block.right = area.right;
            block.bottom = area.bottom;
            mine.push_back(std::move(block));
        }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!wanted[i].empty()) {
            for (PixelBlock& block : fetchBlocks(display, copies[i], wanted[i], whileGrabbed)) {
                copies[i].blocks.push_back(std::move(block));
            }
        }
    }
}

void LazyPixels::readRows(XDisplay& display, std::int64_t width, std::int64_t first,
                          std::int64_t rows, COLORREF* out, std::uint8_t* differs) {
    std::fill(out, out + width * rows, COLORREF{0});
    if (differs != nullptr) {
        std::fill(differs, differs + width * rows, std::uint8_t{0});
    }
    const std::int64_t end = first + rows;
    const auto fill = [&](const PixelBlock& block) {
        for (std::int64_t y = std::max(block.top, first); y < std::min(block.bottom, end); ++y) {
            block.row(y, block.left, block.right, out + (y - first) * width + block.left);
            if (differs != nullptr) {
                for (std::int64_t x = block.left; x < block.right; ++x) {
                    differs[(y - first) * width + x] = block.differs(x, y) ? 1 : 0;
                }
            }
        }
    };
    // Oldest first, so that a later copy covers an earlier one.
    for (const RecordedCopy& copy : copies) {
        PixelBlock band;
        band.top = first;
        band.right = width;
        band.bottom = end;
        fill(fetchBlock(display, copy, band, whileGrabbed));
        for (const PixelBlock& block : copy.blocks) {
            fill(block);
        }
    }
}

}  // namespace tarnwick::platform::x11
