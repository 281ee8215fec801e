#include "platform/x11/x11_screen.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/x11/pixel_format.h"

namespace tarnwick::platform::x11 {

namespace {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the reply to `cookie`; an error reply is freed and reads as no reply.
template <class ReplyFunction, class Cookie>
auto waitFor(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = replyFunction(connection, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(reply)>>(reply);
}

bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

inline constexpr std::int32_t RC_BITBLT = 0x1;
inline constexpr std::int32_t HORZRES = 8;
inline constexpr std::int32_t VERTRES = 10;
inline constexpr std::int32_t BITSPIXEL = 12;
inline constexpr std::int32_t PLANES = 14;
inline constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFF;
// The entries of the default palette a fresh context has selected, as on Windows.
inline constexpr std::uint32_t StockPaletteEntries = 20;

inline constexpr HBITMAP StockBitmap{1};
inline constexpr HPALETTE StockPalette{2};
inline constexpr std::uint32_t FirstHandle = 16;

// Larger bitmaps are refused as Windows refuses what it cannot hold; a client area that size
// would be many screens.
inline constexpr std::uint64_t MaxBitmapPixels = std::uint64_t{1} << 26;
// Shared segments grow in these steps so that windows of similar sizes share one.
inline constexpr std::size_t SegmentGranule = std::size_t{1} << 20;
// Rows are fetched in bands of about this many bytes: small enough to be converted while still in
// the cache, large enough that the requests cost little.
inline constexpr std::size_t BandBytes = std::size_t{256} << 10;

// A System V segment that the server has attached as well.
struct Segment {
    xcb_shm_seg_t id = 0;
    void* address = nullptr;
    std::size_t size = 0;
};

// A bitmap's pixels, not initialised until a copy writes them: on the heap, or in a shared
// segment that the server writes into directly.
struct PixelBuffer {
    std::unique_ptr<COLORREF[]> heap;
    Segment segment;
    std::size_t capacity = 0;  // pixels

    COLORREF* pixels() const {
        return segment.address != nullptr ? static_cast<COLORREF*>(segment.address) : heap.get();
    }
};

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Empty until the first copy: a bitmap that was never drawn on reads black.
    PixelBuffer storage;
    HDC selectedInto;
};

struct DeviceContext {
    enum class Kind { Window, Memory };
    Kind kind = Kind::Memory;
    HWND window;                  // the window given to GetDC or GetWindowDC
    xcb_drawable_t drawable = 0;  // what that context draws on: the window, its frame or the root
    HBITMAP bitmap = StockBitmap;
    HPALETTE palette = StockPalette;
};

struct Picture {
    std::uint32_t references = 1;
    HBITMAP bitmap;
    bool own = false;
};

// A rectangle in 64-bit coordinates so that no sum of 32-bit inputs can overflow.
struct Span {
    std::int64_t first = 0;
    std::int64_t last = 0;  // one past the end

    std::int64_t length() const { return std::max<std::int64_t>(last - first, 0); }
    Span clipped(std::int64_t low, std::int64_t high) const {
        return Span{std::max(first, low), std::min(last, high)};
    }
};

// The atoms the foreground rules need, interned once at connection.
struct Atoms {
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmTakeFocus = XCB_ATOM_NONE;

    void intern(xcb_connection_t* connection) {
        const std::pair<const char*, xcb_atom_t*> names[] = {
            {"_NET_ACTIVE_WINDOW", &netActiveWindow},
            {"_NET_CLIENT_LIST_STACKING", &netClientListStacking},
            {"_NET_WM_WINDOW_TYPE", &netWmWindowType},
            {"_NET_WM_WINDOW_TYPE_DOCK", &netWmWindowTypeDock},
            {"_NET_WM_WINDOW_TYPE_DESKTOP", &netWmWindowTypeDesktop},
            {"WM_STATE", &wmState},
            {"WM_PROTOCOLS", &wmProtocols},
            {"WM_TAKE_FOCUS", &wmTakeFocus},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [name, atom] : names) {
            cookies.push_back(xcb_intern_atom(connection, 0,
                                              static_cast<std::uint16_t>(std::strlen(name)), name));
        }
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (const auto reply = waitFor(connection, xcb_intern_atom_reply, cookies[i])) {
                *names[i].second = reply->atom;
            }
        }
    }
};

// The 32-bit values of a property reply (none when the property is missing or of another form).
std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* first = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return std::vector<std::uint32_t>(
        first, first + xcb_get_property_value_length(reply) / sizeof(std::uint32_t));
}

}  // namespace

struct X11Screen::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::int64_t rootWidth = 0;
    std::int64_t rootHeight = 0;
    xcb_colormap_t colormap = 0;
    std::uint32_t colormapEntries = 0;
    bool paletteDisplay = false;
    std::uint32_t rootDepth = 0;
    PixelFormat format;
    Atoms atoms;

    bool sharedMemory = false;
    // On the usual TrueColor servers a bitmap holds the server's own pixels, read as COLORREF
    // one at a time by GetPixel: a copy is then the server's alone, with no pass over it here.
    bool serverPixels = false;
    // The segment copies go through when they cannot go straight into a bitmap.
    Segment segment;

    std::uint32_t nextHandle = FirstHandle;
    std::unordered_map<std::uint32_t, DeviceContext> contexts;
    std::unordered_map<std::uint32_t, Bitmap> bitmaps;
    std::unordered_map<std::uint32_t, std::vector<PALETTEENTRY>> palettes;
    std::unordered_map<std::uint32_t, Picture> pictures;
    // The storage of the last bitmap deleted, kept for the next one: a reading a tick makes a
    // bitmap of the same size again, and fresh pages cost as much as the copy itself.
    PixelBuffer spare;

    ~State() {
        release(spare);
        for (auto& entry : bitmaps) {
            release(entry.second.storage);
        }
        detach(segment);
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    std::uint32_t newHandle() {
        // Skips values still in use once the counter has gone round.
        for (;;) {
            const std::uint32_t handle = nextHandle++;
            if (nextHandle == 0) {
                nextHandle = FirstHandle;
            }
            if (handle >= FirstHandle && !contexts.contains(handle) && !bitmaps.contains(handle) &&
                !palettes.contains(handle) && !pictures.contains(handle)) {
                return handle;
            }
        }
    }

    DeviceContext* context(HDC dc) {
        const auto found = contexts.find(dc.value);
        return found == contexts.end() ? nullptr : &found->second;
    }
    Bitmap* bitmap(HBITMAP handle) {
        const auto found = bitmaps.find(handle.value);
        return found == bitmaps.end() ? nullptr : &found->second;
    }

    // --- windows -------------------------------------------------------------------------------

    bool exists(xcb_window_t window) {
        return waitFor(connection, xcb_get_window_attributes_reply,
                       xcb_get_window_attributes(connection, window)) != nullptr;
    }

    // The window's top-left corner in root coordinates, when the window is on the screen (mapped
    // with all its ancestors).
    bool rootOrigin(xcb_window_t window, std::int64_t& x, std::int64_t& y) {
        if (window == root) {
            x = 0;
            y = 0;
            return true;
        }
        const auto attributesCookie = xcb_get_window_attributes(connection, window);
        const auto translateCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
        const auto attributes =
            waitFor(connection, xcb_get_window_attributes_reply, attributesCookie);
        const auto translated =
            waitFor(connection, xcb_translate_coordinates_reply, translateCookie);
        if (!attributes || !translated || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            !translated->same_screen) {
            return false;
        }
        x = translated->dst_x;
        y = translated->dst_y;
        return true;
    }

    // The child of the root that holds `window`: the frame a reparenting window manager put
    // around it, or the window itself. 0 when it is gone.
    xcb_window_t frameOf(xcb_window_t window) {
        while (window != root) {
            const auto tree =
                waitFor(connection, xcb_query_tree_reply, xcb_query_tree(connection, window));
            if (!tree) {
                return 0;
            }
            if (tree->parent == root || tree->parent == XCB_NONE) {
                return window;
            }
            window = tree->parent;
        }
        return window;
    }

    // Without a window manager that keeps _NET_ACTIVE_WINDOW: from the focused window up to the
    // client window that holds it, the first that carries WM_STATE (which a window manager sets on
    // the clients it manages). With no window manager at all nothing carries it, and the top-level
    // window itself is the client, unless it is override-redirect (menus, tooltips and a window
    // manager's own helper windows are never what an operator clicked).
    xcb_window_t clientOf(xcb_window_t window) {
        while (window != root) {
            const auto stateCookie =
                xcb_get_property(connection, 0, window, atoms.wmState, XCB_ATOM_ANY, 0, 0);
            const auto treeCookie = xcb_query_tree(connection, window);
            const auto attributesCookie = xcb_get_window_attributes(connection, window);
            const auto state = waitFor(connection, xcb_get_property_reply, stateCookie);
            const auto tree = waitFor(connection, xcb_query_tree_reply, treeCookie);
            const auto attributes =
                waitFor(connection, xcb_get_window_attributes_reply, attributesCookie);
            if (!state || !tree || !attributes) {
                return 0;
            }
            if (state->type != XCB_ATOM_NONE) {
                return window;
            }
            if (tree->parent == root || tree->parent == XCB_NONE) {
                return attributes->override_redirect ? 0 : window;
            }
            window = tree->parent;
        }
        return 0;
    }

    // The client in front, given the active window and the stacking order (bottom first): the
    // topmost client above the active one that takes no keyboard focus (a window manager raises
    // such a window when it is clicked but cannot make it active, so for the operator it is the
    // window in front), else the active window while it is viewable. 0 when there is none.
    xcb_window_t clientInFront(xcb_window_t active, const std::vector<std::uint32_t>& stacking) {
        const auto at = std::find(stacking.begin(), stacking.end(), active);
        const auto activeAttributes = xcb_get_window_attributes(connection, active);
        struct Asked {
            xcb_window_t window;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t hints;
            xcb_get_property_cookie_t protocols;
            xcb_get_property_cookie_t type;
        };
        std::vector<Asked> above;
        for (auto window = stacking.rbegin(); at != stacking.end() && *window != active; ++window) {
            above.push_back(Asked{
                *window, xcb_get_window_attributes(connection, *window),
                xcb_get_property(connection, 0, *window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0,
                                 2),
                xcb_get_property(connection, 0, *window, atoms.wmProtocols, XCB_ATOM_ATOM, 0, 64),
                xcb_get_property(connection, 0, *window, atoms.netWmWindowType, XCB_ATOM_ATOM, 0,
                                 64)});
        }
        // Every reply is collected, so none is left behind in the connection.
        xcb_window_t found = 0;
        for (const Asked& asked : above) {
            const auto attributes =
                waitFor(connection, xcb_get_window_attributes_reply, asked.attributes);
            const auto hints = waitFor(connection, xcb_get_property_reply, asked.hints);
            const auto protocols = waitFor(connection, xcb_get_property_reply, asked.protocols);
            const auto type = waitFor(connection, xcb_get_property_reply, asked.type);
            if (found != 0 || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                attributes->override_redirect) {
                continue;
            }
            // ICCCM WM_HINTS: flags, then input; InputHint is bit 0.
            const std::vector<std::uint32_t> hint = values32(hints.get(), XCB_ATOM_WM_HINTS);
            const bool refusesInput = hint.size() >= 2 && (hint[0] & 1) != 0 && hint[1] == 0;
            const std::vector<std::uint32_t> offered = values32(protocols.get(), XCB_ATOM_ATOM);
            const bool takesFocus =
                std::find(offered.begin(), offered.end(), atoms.wmTakeFocus) != offered.end();
            const std::vector<std::uint32_t> types = values32(type.get(), XCB_ATOM_ATOM);
            const bool panel = std::any_of(types.begin(), types.end(), [&](std::uint32_t t) {
                return t == atoms.netWmWindowTypeDock || t == atoms.netWmWindowTypeDesktop;
            });
            if (refusesInput && !takesFocus && !panel) {
                found = asked.window;
            }
        }
        const auto attributes =
            waitFor(connection, xcb_get_window_attributes_reply, activeAttributes);
        if (found == 0 && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            found = active;
        }
        return found;
    }

    // --- copies ---------------------------------------------------------------------------------

    void detach(Segment& shared) {
        if (shared.address == nullptr) {
            return;
        }
        if (connection != nullptr) {
            succeeded(connection, xcb_shm_detach_checked(connection, shared.id));
        }
        shmdt(shared.address);
        shared = {};
    }

    // A new segment of at least `size` bytes that the server has attached. It is marked for
    // removal as soon as the server holds it, so it goes away with the last detach whatever
    // happens to either process.
    bool attach(std::size_t size, Segment& shared) {
        const std::size_t rounded = (size + SegmentGranule - 1) / SegmentGranule * SegmentGranule;
        const int shmid = shmget(IPC_PRIVATE, rounded, IPC_CREAT | 0600);
        if (shmid == -1) {
            return false;
        }
        void* address = shmat(shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shmid, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t id = xcb_generate_id(connection);
        const bool attached =
            id != static_cast<xcb_shm_seg_t>(-1) &&
            succeeded(connection,
                      xcb_shm_attach_checked(connection, id, static_cast<std::uint32_t>(shmid), 0));
        shmctl(shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(address);
            // Typically a display on another machine: plain requests from now on.
            sharedMemory = false;
            return false;
        }
        shared = Segment{id, address, rounded};
        return true;
    }

    // The transfer segment, grown to `size` bytes when it is smaller.
    bool segmentOf(std::size_t size) {
        if (segment.address != nullptr && segment.size >= size) {
            return true;
        }
        detach(segment);
        return attach(size, segment);
    }

    // Fetches the root's area into `destination` (rows `destinationStride` pixels apart), or,
    // when `direct` is given, has the server write it straight into that segment at
    // `destination`. The area is asked for in bands, all requests sent at once, so that the
    // server copies the next band while this process converts the last one.
    bool fetch(Span columns, Span rows, COLORREF* destination, std::size_t destinationStride,
               const Segment* direct) {
        if (!format.supported()) {
            return false;
        }
        std::vector<COLORREF> colours;
        if (format.indexed && !colormapColours(0, colormapEntries, colours)) {
            return false;
        }
        const auto width = static_cast<std::uint32_t>(columns.length());
        const auto height = static_cast<std::uint32_t>(rows.length());
        const std::size_t stride = format.stride(width);
        // Straight into a bitmap there is nothing to overlap: one request does.
        const auto bandRows = direct != nullptr
                                  ? height
                                  : static_cast<std::uint32_t>(
                                        std::clamp<std::size_t>(BandBytes / stride, 1, height));
        const auto x = static_cast<std::int16_t>(columns.first);
        auto bandTop = [&](std::uint32_t top) {
            return static_cast<std::int16_t>(rows.first + top);
        };
        auto convert = [&](const std::uint8_t* image, std::uint32_t top, std::uint32_t count) {
            COLORREF* out = destination + top * destinationStride;
            if (serverPixels) {
                for (std::uint32_t row = 0; row < count; ++row) {
                    std::memcpy(out + row * destinationStride, image + row * stride,
                                std::size_t{width} * 4);
                }
            } else {
                convertImage(format, colours, image, stride, out, destinationStride, width, count);
            }
        };

        const Segment* shared = direct;
        std::size_t offset = 0;
        if (direct != nullptr) {
            offset = static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(destination) -
                                              static_cast<std::uint8_t*>(direct->address));
        } else if (sharedMemory && segmentOf(stride * height)) {
            shared = &segment;
        }
        if (shared != nullptr) {
            const auto* base = static_cast<const std::uint8_t*>(shared->address) + offset;
            const bool complete = inBands(
                height, bandRows,
                [&](std::uint32_t top, std::uint32_t count) {
                    return xcb_shm_get_image(
                        connection, root, x, bandTop(top), static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(count), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        shared->id, static_cast<std::uint32_t>(offset + top * stride));
                },
                [&](xcb_shm_get_image_cookie_t cookie, std::uint32_t top, std::uint32_t count) {
                    const auto image = waitFor(connection, xcb_shm_get_image_reply, cookie);
                    if (!image || image->size < stride * count) {
                        return false;
                    }
                    if (direct == nullptr) {
                        convert(base + top * stride, top, count);
                    }
                    return true;
                });
            if (complete) {
                return true;
            }
        }
        return inBands(
            height, bandRows,
            [&](std::uint32_t top, std::uint32_t count) {
                return xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, bandTop(top),
                                     static_cast<std::uint16_t>(width),
                                     static_cast<std::uint16_t>(count), ~0u);
            },
            [&](xcb_get_image_cookie_t cookie, std::uint32_t top, std::uint32_t count) {
                const auto image = waitFor(connection, xcb_get_image_reply, cookie);
                if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) <
                                  stride * count) {
                    return false;
                }
                convert(xcb_get_image_data(image.get()), top, count);
                return true;
            });
    }

    // Sends one request per band of rows, then collects every reply in order (each one, so that
    // none is left unread); true when all bands came.
    template <class Request, class Collect>
    static bool inBands(std::uint32_t height, std::uint32_t bandRows, Request request,
                        Collect collect) {
        std::vector<decltype(request(0u, 0u))> cookies;
        for (std::uint32_t top = 0; top < height; top += bandRows) {
            cookies.push_back(request(top, std::min(bandRows, height - top)));
        }
        bool complete = true;
        std::uint32_t top = 0;
        for (const auto& cookie : cookies) {
            complete = collect(cookie, top, std::min(bandRows, height - top)) && complete;
            top += bandRows;
        }
        return complete;
    }

    // The colours of `count` colormap entries from `first`.
    bool colormapColours(std::uint32_t first, std::uint32_t count, std::vector<COLORREF>& out) {
        std::vector<std::uint32_t> pixels(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            pixels[i] = first + i;
        }
        const auto reply = waitFor(connection, xcb_query_colors_reply,
                                   xcb_query_colors(connection, colormap, count, pixels.data()));
        if (!reply ||
            static_cast<std::uint32_t>(xcb_query_colors_colors_length(reply.get())) < count) {
            return false;
        }
        const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
        out.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            out[i] = RGB(static_cast<std::uint8_t>(colours[i].red >> 8),
                         static_cast<std::uint8_t>(colours[i].green >> 8),
                         static_cast<std::uint8_t>(colours[i].blue >> 8));
        }
        return true;
    }

    // Storage for a bitmap's first copy, from the spare when it is large enough; a segment of its
    // own where the server can write the bitmap's pixels itself.
    bool provideStorage(Bitmap& target) {
        const std::size_t needed = static_cast<std::size_t>(target.width) * target.height;
        if (spare.capacity >= needed && spare.pixels() != nullptr) {
            target.storage = std::exchange(spare, {});
            return true;
        }
        PixelBuffer& storage = target.storage;
        const std::size_t bytes = std::max<std::size_t>(needed, 1) * sizeof(COLORREF);
        if (serverPixels && sharedMemory && attach(bytes, storage.segment)) {
            storage.capacity = storage.segment.size / sizeof(COLORREF);
            return true;
        }
        storage.heap.reset(new (std::nothrow) COLORREF[std::max<std::size_t>(needed, 1)]);
        storage.capacity = storage.heap ? needed : 0;
        return storage.heap != nullptr;
    }

    void release(PixelBuffer& storage) {
        detach(storage.segment);
        storage = {};
    }

    void recycle(PixelBuffer storage) {
        if (storage.capacity > spare.capacity) {
            std::swap(storage, spare);
        }
        release(storage);
    }
};

X11Screen::X11Screen(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Screen::~X11Screen() = default;

std::unique_ptr<X11Screen> X11Screen::connect(const char* displayName) {
    return connect(displayName, Options{});
}

std::unique_ptr<X11Screen> X11Screen::connect(const char* displayName, Options options) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    const bool named = displayName != nullptr && *displayName != '\0';
    if (!named && (fromEnvironment == nullptr || *fromEnvironment == '\0')) {
        throw std::runtime_error("no X display: DISPLAY is not set");
    }
    const std::string name = named ? displayName : fromEnvironment;

    auto state = std::make_unique<State>();
    int screenNumber = 0;
    state->connection = xcb_connect(name.c_str(), &screenNumber);
    if (xcb_connection_has_error(state->connection) != 0) {
        throw std::runtime_error("cannot open X display \"" + name + "\"");
    }
    xcb_connection_t* connection = state->connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        throw std::runtime_error("X display \"" + name + "\" has no screen " +
                                 std::to_string(screenNumber));
    }
    const xcb_screen_t* screen = screens.data;
    state->root = screen->root;
    state->rootWidth = screen->width_in_pixels;
    state->rootHeight = screen->height_in_pixels;
    state->colormap = screen->default_colormap;
    state->rootDepth = screen->root_depth;

    PixelFormat& format = state->format;
    format.mostSignificantByteFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            format.bitsPerPixel = formats.data->bits_per_pixel;
            format.scanlinePad = formats.data->scanline_pad;
        }
    }
    bool visualFound = false;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0 && !visualFound;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* visual = visuals.data;
            if (visual->visual_id != screen->root_visual) {
                continue;
            }
            visualFound = true;
            format.indexed = visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                             visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR;
            format.redMask = visual->red_mask;
            format.greenMask = visual->green_mask;
            format.blueMask = visual->blue_mask;
            state->colormapEntries = visual->colormap_entries;
            state->paletteDisplay =
                visual->_class == XCB_VISUAL_CLASS_PSEUDO_COLOR && visual->colormap_entries == 256;
            break;
        }
    }
    state->serverPixels = format.isCommonLayout();
    if (!visualFound) {
        throw std::runtime_error("X display \"" + name + "\" does not describe its root visual");
    }

    state->atoms.intern(connection);

    if (options.useSharedMemory) {
        // Shared memory only means the same memory on this machine: a local socket.
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const bool local = getsockname(xcb_get_file_descriptor(connection),
                                       reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                           address.ss_family == AF_UNIX;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection, &xcb_shm_id);
        if (local && extension != nullptr && extension->present) {
            state->sharedMemory = waitFor(connection, xcb_shm_query_version_reply,
                                          xcb_shm_query_version(connection)) != nullptr;
        }
    }
    return std::unique_ptr<X11Screen>(new X11Screen(std::move(state)));
}

X11Screen::LiveObjects X11Screen::liveObjects() const {
    return LiveObjects{state_->contexts.size(), state_->bitmaps.size(), state_->palettes.size(),
                       state_->pictures.size()};
}

bool X11Screen::usesSharedMemory() const {
    return state_->sharedMemory;
}

HWND X11Screen::GetForegroundWindow() {
    State& s = *state_;
    // Everything either rule may need, asked at once: one round trip whichever decides.
    const auto activeCookie =
        xcb_get_property(s.connection, 0, s.root, s.atoms.netActiveWindow, XCB_ATOM_WINDOW, 0, 1);
    const auto stackingCookie = xcb_get_property(
        s.connection, 0, s.root, s.atoms.netClientListStacking, XCB_ATOM_WINDOW, 0, 1 << 16);
    const auto focusCookie = xcb_get_input_focus(s.connection);
    const auto active = waitFor(s.connection, xcb_get_property_reply, activeCookie);
    const auto stacking = waitFor(s.connection, xcb_get_property_reply, stackingCookie);
    const auto focus = waitFor(s.connection, xcb_get_input_focus_reply, focusCookie);

    const std::vector<std::uint32_t> activeWindow = values32(active.get(), XCB_ATOM_WINDOW);
    if (!activeWindow.empty()) {
        // The window manager keeps the active window: 0 is its word for none (the bare desktop),
        // and the focus then rests on a helper window of its own.
        if (activeWindow[0] == XCB_NONE) {
            return {};
        }
        return HWND{s.clientInFront(activeWindow[0], values32(stacking.get(), XCB_ATOM_WINDOW))};
    }
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == s.root) {
        return {};
    }
    return HWND{s.clientOf(focus->focus)};
}

bool X11Screen::GetClientRect(HWND window, RECT& rect) {
    State& s = *state_;
    if (!window) {
        return false;
    }
    const auto attributesCookie = xcb_get_window_attributes(s.connection, window.value);
    const auto geometryCookie = xcb_get_geometry(s.connection, window.value);
    const auto attributes =
        waitFor(s.connection, xcb_get_window_attributes_reply, attributesCookie);
    const auto geometry = waitFor(s.connection, xcb_get_geometry_reply, geometryCookie);
    // An iconified window is unmapped; Windows gives a minimised window no client area either.
    if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    rect = RECT{0, 0, geometry->width, geometry->height};
    return true;
}

bool X11Screen::ClientToScreen(HWND window, POINT& point) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (!window || !state_->rootOrigin(window.value, x, y)) {
        return false;
    }
    x += point.x;
    y += point.y;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (x < low || x > high || y < low || y > high) {
        return false;
    }
    point = POINT{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    return true;
}

bool X11Screen::GetCursorPos(POINT& point) {
    State& s = *state_;
    const auto pointer =
        waitFor(s.connection, xcb_query_pointer_reply, xcb_query_pointer(s.connection, s.root));
    if (!pointer) {
        return false;
    }
    point = POINT{pointer->root_x, pointer->root_y};
    return true;
}

HDC X11Screen::GetDC(HWND window) {
    State& s = *state_;
    const xcb_window_t drawable = window ? window.value : s.root;
    if (!s.exists(drawable)) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.contexts.emplace(handle,
                       DeviceContext{DeviceContext::Kind::Window, window, drawable, {}, {}});
    return HDC{handle};
}

HDC X11Screen::GetWindowDC(HWND window) {
    State& s = *state_;
    const xcb_window_t frame = window ? s.frameOf(window.value) : s.root;
    if (frame == 0) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.contexts.emplace(handle, DeviceContext{DeviceContext::Kind::Window, window, frame, {}, {}});
    return HDC{handle};
}

bool X11Screen::ReleaseDC(HWND window, HDC dc) {
    const DeviceContext* found = state_->context(dc);
    if (found == nullptr || found->kind != DeviceContext::Kind::Window || found->window != window) {
        return false;
    }
    state_->contexts.erase(dc.value);
    return true;
}

HDC X11Screen::CreateCompatibleDC(HDC dc) {
    State& s = *state_;
    if (dc && s.context(dc) == nullptr) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.contexts.emplace(handle, DeviceContext{});
    return HDC{handle};
}

bool X11Screen::DeleteDC(HDC dc) {
    State& s = *state_;
    const DeviceContext* found = s.context(dc);
    if (found == nullptr || found->kind != DeviceContext::Kind::Memory) {
        return false;
    }
    // As on Windows, the bitmap survives its context and is free to be selected elsewhere.
    if (Bitmap* selected = s.bitmap(found->bitmap)) {
        selected->selectedInto = {};
    }
    s.contexts.erase(dc.value);
    return true;
}

HBITMAP X11Screen::CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) {
    State& s = *state_;
    if (s.context(dc) == nullptr || width < 0 || height < 0 ||
        std::uint64_t(width) * std::uint64_t(height) > MaxBitmapPixels) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.bitmaps.emplace(handle, Bitmap{width, height, {}, {}});
    return HBITMAP{handle};
}

HBITMAP X11Screen::SelectObject(HDC dc, HBITMAP bitmap) {
    State& s = *state_;
    DeviceContext* target = s.context(dc);
    Bitmap* selected = s.bitmap(bitmap);
    if (target == nullptr || target->kind != DeviceContext::Kind::Memory ||
        (selected == nullptr && bitmap != StockBitmap)) {
        return {};
    }
    if (selected != nullptr && selected->selectedInto && selected->selectedInto != dc) {
        return {};  // one context at a time
    }
    if (Bitmap* previous = s.bitmap(target->bitmap)) {
        previous->selectedInto = {};
    }
    if (selected != nullptr) {
        selected->selectedInto = dc;
    }
    return std::exchange(target->bitmap, bitmap);
}

bool X11Screen::DeleteObject(HBITMAP bitmap) {
    State& s = *state_;
    if (bitmap == StockBitmap) {
        return true;
    }
    Bitmap* found = s.bitmap(bitmap);
    if (found == nullptr || found->selectedInto) {
        return false;
    }
    s.recycle(std::move(found->storage));
    s.bitmaps.erase(bitmap.value);
    return true;
}

bool X11Screen::BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
                       std::uint32_t rasterOperation) {
    State& s = *state_;
    const DeviceContext* target = s.context(destination);
    const DeviceContext* from = s.context(source);
    if (target == nullptr || from == nullptr || from->kind != DeviceContext::Kind::Window ||
        rasterOperation != SRCCOPY || width < 0 || height < 0) {
        return false;
    }
    Bitmap* bitmap = s.bitmap(target->bitmap);
    if (bitmap == nullptr) {
        return false;
    }
    std::int64_t originX = 0;
    std::int64_t originY = 0;
    if (!s.rootOrigin(from->drawable, originX, originY)) {
        return false;
    }

    // The part of the bitmap written, and where on the root it comes from.
    const Span columns = Span{x, std::int64_t{x} + width}.clipped(0, bitmap->width);
    const Span rows = Span{y, std::int64_t{y} + height}.clipped(0, bitmap->height);
    if (columns.length() == 0 || rows.length() == 0) {
        return true;
    }
    const std::int64_t shiftX = originX + sourceX - x;
    const std::int64_t shiftY = originY + sourceY - y;
    const Span rootColumns =
        Span{columns.first + shiftX, columns.last + shiftX}.clipped(0, s.rootWidth);
    const Span rootRows = Span{rows.first + shiftY, rows.last + shiftY}.clipped(0, s.rootHeight);

    const bool firstCopy = bitmap->storage.pixels() == nullptr;
    if (firstCopy && !s.provideStorage(*bitmap)) {
        return false;
    }
    COLORREF* pixels = bitmap->storage.pixels();
    const auto stride = static_cast<std::size_t>(bitmap->width);
    const bool wholeBitmap = columns.length() == bitmap->width && rows.length() == bitmap->height;
    if (firstCopy && !wholeBitmap) {
        std::fill_n(pixels, stride * static_cast<std::size_t>(bitmap->height), COLORREF{0});
    }
    // Black wherever the area lies off the root; the rest is overwritten by the fetch.
    const bool allOnScreen =
        rootColumns.length() == columns.length() && rootRows.length() == rows.length();
    if (!allOnScreen) {
        for (std::int64_t row = rows.first; row < rows.last; ++row) {
            std::fill_n(pixels + static_cast<std::size_t>(row) * stride + columns.first,
                        columns.length(), COLORREF{0});
        }
    }
    if (rootColumns.length() == 0 || rootRows.length() == 0) {
        return true;
    }
    COLORREF* first = pixels + static_cast<std::size_t>(rootRows.first - shiftY) * stride +
                      static_cast<std::size_t>(rootColumns.first - shiftX);
    // Whole rows of a bitmap in a segment are the layout the server writes.
    const Segment* direct = bitmap->storage.segment.address != nullptr && s.sharedMemory &&
                                    rootColumns.length() == bitmap->width
                                ? &bitmap->storage.segment
                                : nullptr;
    if (!s.fetch(rootColumns, rootRows, first, stride, direct)) {
        // Nothing of the screen, but nothing left over from before either.
        for (std::int64_t row = 0; row < rootRows.length(); ++row) {
            std::fill_n(first + static_cast<std::size_t>(row) * stride, rootColumns.length(),
                        COLORREF{0});
        }
        return false;
    }
    return true;
}

COLORREF X11Screen::GetPixel(HDC dc, std::int32_t x, std::int32_t y) {
    State& s = *state_;
    const DeviceContext* found = s.context(dc);
    if (found == nullptr || found->kind != DeviceContext::Kind::Memory) {
        return CLR_INVALID;
    }
    const Bitmap* bitmap = s.bitmap(found->bitmap);
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
        return CLR_INVALID;
    }
    if (bitmap->storage.pixels() == nullptr) {
        return 0;
    }
    const COLORREF pixel =
        bitmap->storage.pixels()[static_cast<std::size_t>(y) * bitmap->width + x];
    return s.serverPixels ? colourOfCommonPixel(pixel) : pixel;
}

std::int32_t X11Screen::GetDeviceCaps(HDC dc, std::int32_t index) {
    const State& s = *state_;
    if (state_->context(dc) == nullptr) {
        return 0;
    }
    switch (index) {
        case RASTERCAPS:
            return RC_BITBLT | (s.paletteDisplay ? RC_PALETTE : 0);
        case SIZEPALETTE:
            return s.paletteDisplay ? 256 : 0;
        case BITSPIXEL:
            return static_cast<std::int32_t>(s.rootDepth);
        case PLANES:
            return 1;
        case HORZRES:
            return static_cast<std::int32_t>(s.rootWidth);
        case VERTRES:
            return static_cast<std::int32_t>(s.rootHeight);
        default:
            return 0;
    }
}

std::uint32_t X11Screen::GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                                 PALETTEENTRY* entries) {
    State& s = *state_;
    if (s.context(dc) == nullptr || !s.paletteDisplay || start >= s.colormapEntries) {
        return 0;
    }
    if (entries == nullptr) {
        return s.colormapEntries;
    }
    const std::uint32_t copied = std::min(count, s.colormapEntries - start);
    std::vector<COLORREF> colours;
    if (copied == 0 || !s.colormapColours(start, copied, colours)) {
        return 0;
    }
    for (std::uint32_t i = 0; i < copied; ++i) {
        entries[i] = PALETTEENTRY{static_cast<std::uint8_t>(colours[i] & 0xFF),
                                  static_cast<std::uint8_t>(colours[i] >> 8 & 0xFF),
                                  static_cast<std::uint8_t>(colours[i] >> 16 & 0xFF), 0};
    }
    return copied;
}

HPALETTE X11Screen::CreatePalette(const LOGPALETTE256& palette) {
    State& s = *state_;
    if (palette.palVersion != 0x300 || palette.palNumEntries == 0 || palette.palNumEntries > 256) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.palettes.emplace(handle,
                       std::vector<PALETTEENTRY>(palette.palPalEntry,
                                                 palette.palPalEntry + palette.palNumEntries));
    return HPALETTE{handle};
}

HPALETTE X11Screen::SelectPalette(HDC dc, HPALETTE palette, bool) {
    State& s = *state_;
    DeviceContext* found = s.context(dc);
    if (found == nullptr || (palette != StockPalette && !s.palettes.contains(palette.value))) {
        return {};
    }
    return std::exchange(found->palette, palette);
}

std::uint32_t X11Screen::RealizePalette(HDC dc) {
    State& s = *state_;
    const DeviceContext* found = s.context(dc);
    if (found == nullptr) {
        return GDI_ERROR;
    }
    const auto palette = s.palettes.find(found->palette.value);
    return palette == s.palettes.end() ? StockPaletteEntries
                                       : static_cast<std::uint32_t>(palette->second.size());
}

bool X11Screen::DeleteObject(HPALETTE palette) {
    State& s = *state_;
    if (palette == StockPalette) {
        return true;
    }
    const bool selected = std::any_of(s.contexts.begin(), s.contexts.end(), [&](const auto& entry) {
        return entry.second.palette == palette;
    });
    if (selected || s.palettes.erase(palette.value) == 0) {
        return false;
    }
    return true;
}

namespace {

bool isPictureInterface(const GUID& riid) {
    return riid == IID_IDispatch || riid == IID_IPictureDisp;
}

}  // namespace

PictureRef X11Screen::OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                               bool own) {
    State& s = *state_;
    const HBITMAP bitmap{description.hbitmap};
    if (description.cbSizeofstruct != sizeof(PICTDESC) || description.picType != PICTYPE_BITMAP ||
        !isPictureInterface(riid) || (bitmap && s.bitmap(bitmap) == nullptr)) {
        return {};
    }
    const std::uint32_t handle = s.newHandle();
    s.pictures.emplace(handle, Picture{1, bitmap, own});
    return PictureRef{handle};
}

PictureRef X11Screen::QueryInterface(PictureRef picture, const GUID& riid) {
    const auto found = state_->pictures.find(picture.value);
    if (found == state_->pictures.end() || !isPictureInterface(riid)) {
        return {};
    }
    ++found->second.references;
    return picture;
}

std::uint32_t X11Screen::Release(PictureRef picture) {
    const auto found = state_->pictures.find(picture.value);
    if (found == state_->pictures.end()) {
        return 0;
    }
    if (--found->second.references > 0) {
        return found->second.references;
    }
    const Picture gone = found->second;
    state_->pictures.erase(found);
    if (gone.own && gone.bitmap) {
        DeleteObject(gone.bitmap);
    }
    return 0;
}

std::uint32_t X11Screen::GetPictureHandle(PictureRef picture) {
    const auto found = state_->pictures.find(picture.value);
    return found == state_->pictures.end() ? 0 : found->second.bitmap.value;
}

}  // namespace tarnwick::platform::x11
