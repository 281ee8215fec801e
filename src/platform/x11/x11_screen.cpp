#include "platform/x11/x11_screen.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gdi_objects.h"
#include "platform/told_place.h"
#include "platform/x11/client_window.h"
#include "platform/x11/compositor_watch.h"
#include "platform/x11/foreground_tracker.h"
#include "platform/x11/lazy_pixels.h"
#include "platform/x11/monitors.h"
#include "platform/x11/shown_windows.h"
#include "platform/x11/window_tree.h"
#include "platform/x11/windows_above.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

namespace {

inline constexpr std::int32_t RC_BITBLT = 0x1;
inline constexpr std::int32_t HORZRES = 8;
inline constexpr std::int32_t VERTRES = 10;
inline constexpr std::int32_t BITSPIXEL = 12;
inline constexpr std::int32_t PLANES = 14;

// Larger bitmaps are refused as Windows refuses what it cannot hold; a client area that size
// would be many screens.
inline constexpr std::uint64_t MaxBitmapPixels = std::uint64_t{1} << 26;

using Objects = GdiObjects<LazyPixels>;

}  // namespace

struct X11Screen::State {
    State(std::int64_t reach, const char* displayName)
        : fetchReach(reach),
          display(displayName),
          tree(display),
          tracker(display),
          compositor(display) {}

    std::int64_t fetchReach;
    XDisplay display;
    WindowTree tree;
    ForegroundTracker tracker;
    CompositorWatch compositor;
    bool compareNextCopy = false;
    ShapeExtension shape;
    Objects objects;
    bool windowsAboveWithReadings = false;
    // What lies above the window a reading reads, asked a step at a time with its round trips.
    std::optional<WindowsAboveQuery> above;
    RandrExtension randr;
    // The monitors as the reading saw them, asked along with it in the same way.
    std::optional<MonitorsQuery> monitors;

    ToldPlace told;
    // The last copy from a window's context, and the bitmap it went into.
    ReadingMoment moment;
    HBITMAP momentBitmap;
};

X11Screen::X11Screen(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Screen::~X11Screen() = default;

std::unique_ptr<X11Screen> X11Screen::connect(std::int64_t fetchReach, const char* displayName) {
    return std::unique_ptr<X11Screen>(
        new X11Screen(std::make_unique<State>(fetchReach, displayName)));
}

X11Screen::LiveObjects X11Screen::liveObjects() const {
    const Objects& objects = state_->objects;
    return LiveObjects{objects.contexts(), objects.bitmaps(), objects.palettes(),
                       objects.pictures()};
}

X11Screen::Traffic X11Screen::traffic() const {
    return Traffic{state_->display.requests(), state_->display.roundTrips()};
}

HWND X11Screen::GetForegroundWindow() {
    State& s = *state_;
    handleEvents();
    if (const std::optional<xcb_window_t> decided = s.tracker.decided()) {
        s.tree.prepare(*decided);
        return HWND{*decided};
    }
    return HWND{s.tree.foreground()};
}

int X11Screen::listen() {
    State& s = *state_;
    return s.tracker.listen() ? xcb_get_file_descriptor(s.display.connection()) : -1;
}

// Errors of requests that nobody waits for (a watched window that is gone) come this way too and
// are dropped with the rest.
void X11Screen::handleEvents() {
    State& s = *state_;
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(s.display.connection())}) {
        s.tracker.handle(*event);
    }
}

HWND X11Screen::clientWindow(HWND window) {
    State& s = *state_;
    // A child window, as a client in a frame is, is itself; only a top-level one may be a frame.
    if (!window || window.value == s.display.root() ||
        s.tree.parentOfNamed(window.value) != s.display.root()) {
        return window;
    }
    const xcb_window_t client = clientInside(s.display, window.value);
    if (client == 0 || client == window.value) {
        return window;
    }
    s.tree.forgetAhead();
    return HWND{client};
}

void X11Screen::askWindowsAboveWithReadings(bool ask) {
    state_->windowsAboveWithReadings = ask;
    state_->above.reset();
}

bool X11Screen::GetClientRect(HWND window, RECT& rect) {
    State& s = *state_;
    // A reading asks for the client size first: the first step goes in the same flush.
    if (s.windowsAboveWithReadings && window) {
        s.above.reset();
        s.above.emplace(s.display, s.shape, window.value);
        s.monitors.reset();
        s.monitors.emplace(s.display, s.randr);
    }
    if (!window || !s.told.askSize(window, [&](ToldPlace::Size& told) {
            return s.tree.clientSize(window.value, told.width, told.height);
        })) {
        return false;
    }
    const ToldPlace::Size size = *s.told.size(window);
    rect = RECT{0, 0, size.width, size.height};
    return true;
}

bool X11Screen::ClientToScreen(HWND window, POINT& point) {
    State& s = *state_;
    if (!window || !s.told.askOrigin(window, [&](ToldPlace::Origin& told) {
            return s.tree.rootOrigin(window.value, told.x, told.y);
        })) {
        return false;
    }
    const ToldPlace::Origin origin = *s.told.origin(window);
    const std::int64_t x = origin.x + point.x;
    const std::int64_t y = origin.y + point.y;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (x < low || x > high || y < low || y > high) {
        return false;
    }
    point = POINT{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    return true;
}

bool X11Screen::GetCursorPos(POINT& point) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!state_->tree.pointer(x, y)) {
        return false;
    }
    point = POINT{x, y};
    return true;
}

HDC X11Screen::GetDC(HWND window) {
    State& s = *state_;
    s.tree.forgetAhead();
    return s.objects.addWindowContext(window, window ? window.value : s.display.root());
}

HDC X11Screen::GetWindowDC(HWND window) {
    State& s = *state_;
    s.tree.forgetAhead();
    const xcb_window_t frame = window ? s.tree.frameOf(window.value) : s.display.root();
    if (frame == 0) {
        return {};
    }
    return s.objects.addWindowContext(window, frame);
}

bool X11Screen::ReleaseDC(HWND window, HDC dc) {
    return state_->objects.ReleaseDC(window, dc);
}

HDC X11Screen::CreateCompatibleDC(HDC dc) {
    return state_->objects.CreateCompatibleDC(dc);
}

bool X11Screen::DeleteDC(HDC dc) {
    return state_->objects.DeleteDC(dc);
}

HBITMAP X11Screen::CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) {
    Objects& objects = state_->objects;
    if (objects.context(dc) == nullptr || width < 0 || height < 0 ||
        std::uint64_t(width) * std::uint64_t(height) > MaxBitmapPixels) {
        return {};
    }
    return objects.addBitmap(width, height, LazyPixels{state_->fetchReach, {}, {}});
}

HBITMAP X11Screen::SelectObject(HDC dc, HBITMAP bitmap) {
    return state_->objects.SelectObject(dc, bitmap);
}

bool X11Screen::DeleteObject(HBITMAP bitmap) {
    return state_->objects.DeleteObject(bitmap);
}

bool X11Screen::BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, HDC source, std::int32_t sourceX, std::int32_t sourceY,
                       std::uint32_t rasterOperation) {
    State& s = *state_;
    Objects::Bitmap* bitmap = s.objects.selectedBitmap(destination);
    const Objects::Context* from = s.objects.context(source);
    if (bitmap == nullptr || from == nullptr || from->memory || rasterOperation != SRCCOPY ||
        width < 0 || height < 0) {
        return false;
    }
    s.tree.forgetAhead();
    s.moment = ReadingMoment{.known = true};
    s.momentBitmap = s.objects.context(destination)->bitmap;
    using Shown = WindowTree::Placement::State;
    // A copy of a window's own client area is compared with the window's own contents where a
    // compositor draws the screen; whether one runs goes with the question of where the window is.
    const bool ownArea = from->window && from->source == from->window.value;
    const bool compared = ownArea && std::exchange(s.compareNextCopy, false);
    if (compared) {
        s.compositor.ask(from->source);
    }
    const WindowTree::Placement placement = s.tree.currentPlacement(from->source);
    const std::optional<OwnContents> own =
        compared ? s.compositor.answer() : std::optional<OwnContents>{};
    s.moment.gone = placement.state == Shown::Gone;
    s.moment.hidden = placement.state == Shown::Hidden;
    if (placement.state != Shown::Shown) {
        return false;
    }
    RecordedCopy copy;
    // A copy of a window's own client area is watched: when its pixels are fetched it must still
    // be the window, size and place that the reading was told of.
    if (ownArea) {
        copy.own = own;
        const std::optional<ToldPlace::Origin> origin = s.told.origin(from->window);
        if (origin && *origin != ToldPlace::Origin{placement.x, placement.y}) {
            s.moment.changed = true;
        }
        copy.watched.window = from->source;
        if (const std::optional<ToldPlace::Size> size = s.told.size(from->window)) {
            copy.watched.width = size->width;
            copy.watched.height = size->height;
        }
        copy.watched.x = placement.x;
        copy.watched.y = placement.y;
    }
    copy.left = std::max<std::int64_t>(x, 0);
    copy.top = std::max<std::int64_t>(y, 0);
    copy.right = std::min<std::int64_t>(std::int64_t{x} + width, bitmap->width);
    copy.bottom = std::min<std::int64_t>(std::int64_t{y} + height, bitmap->height);
    if (copy.right <= copy.left || copy.bottom <= copy.top) {
        return true;
    }
    copy.shiftX = placement.x + sourceX - x;
    copy.shiftY = placement.y + sourceY - y;
    bitmap->pixels.record(std::move(copy));
    return true;
}

namespace {

// Reads of the bitmap that the last copy from a window went into count for that reading.
void account(ReadingMoment& moment, std::uint32_t reads, std::uint32_t onScreen,
             const WindowCheck& check) {
    moment.reads += reads;
    moment.readsOnScreen += onScreen;
    moment.gone = moment.gone || check.gone;
    moment.hidden = moment.hidden || check.hidden;
    moment.changed = moment.changed || check.changed;
}

}  // namespace

COLORREF X11Screen::GetPixel(HDC dc, std::int32_t x, std::int32_t y) {
    State& s = *state_;
    Objects::Bitmap* bitmap = s.objects.selectedBitmap(dc);
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
        return CLR_INVALID;
    }
    // The first pixel waits for the block: the next step goes with it.
    if (s.above && !s.above->childrenAsked()) {
        s.above->askChildren();
    }
    if (s.monitors) {
        s.monitors->ask();
    }
    LazyPixels::ReadNote note;
    const COLORREF colour = bitmap->pixels.read(s.display, x, y, &note);
    if (s.objects.context(dc)->bitmap == s.momentBitmap) {
        account(s.moment, 1, note.onScreen ? 1 : 0,
                note.check != nullptr ? *note.check : WindowCheck{});
    }
    return colour;
}

void X11Screen::GetPixels(HDC dc, const RECT* areas, std::size_t count, COLORREF* colours) {
    State& s = *state_;
    Objects::Bitmap* bitmap = s.objects.selectedBitmap(dc);
    // Each area's part inside the bitmap; what lies outside it reads CLR_INVALID.
    std::vector<PixelBlock> inside(count);
    for (std::size_t i = 0; i < count; ++i) {
        PixelBlock& area = inside[i];
        area.left = std::max<std::int64_t>(areas[i].left, 0);
        area.top = std::max<std::int64_t>(areas[i].top, 0);
        area.right = std::min<std::int64_t>(areas[i].right, bitmap ? bitmap->width : 0);
        area.bottom = std::min<std::int64_t>(areas[i].bottom, bitmap ? bitmap->height : 0);
    }
    std::vector<PixelBlock> wanted;
    std::copy_if(
        inside.begin(), inside.end(), std::back_inserter(wanted),
        [](const PixelBlock& area) { return area.left < area.right && area.top < area.bottom; });
    if (!wanted.empty()) {
        // The first wait is the pixels': the next step goes with it.
        if (s.above && !s.above->childrenAsked()) {
            s.above->askChildren();
        }
        if (s.monitors) {
            s.monitors->ask();
        }
        bitmap->pixels.prefetch(s.display, wanted);
    }
    const bool counted = bitmap != nullptr && s.objects.context(dc)->bitmap == s.momentBitmap;
    for (std::size_t i = 0; i < count; ++i) {
        const RECT& area = areas[i];
        const PixelBlock& part = inside[i];
        const bool whole = part.left == area.left && part.top == area.top &&
                           part.right == area.right && part.bottom == area.bottom;
        const std::int64_t width = std::max<std::int64_t>(area.right - area.left, 0);
        const std::int64_t height = std::max<std::int64_t>(area.bottom - area.top, 0);
        LazyPixels::AreaNote note;
        if (whole && width > 0 && height > 0) {
            bitmap->pixels.readArea(s.display, part, colours, note);
        } else {
            std::fill(colours, colours + width * height, CLR_INVALID);
            for (std::int64_t y = part.top; y < part.bottom; ++y) {
                PixelBlock row = part;
                row.top = y;
                row.bottom = y + 1;
                if (row.left < row.right) {
                    bitmap->pixels.readArea(
                        s.display, row, colours + (y - area.top) * width + (part.left - area.left),
                        note);
                }
            }
        }
        if (counted) {
            const std::int64_t reads = std::max<std::int64_t>(part.right - part.left, 0) *
                                       std::max<std::int64_t>(part.bottom - part.top, 0);
            account(s.moment, static_cast<std::uint32_t>(reads), note.onScreen, note.check);
        }
        colours += width * height;
    }
}

void X11Screen::CompareNextCopyWithWindow() {
    state_->compareNextCopy = true;
}

bool X11Screen::ComparesWithWindow(HDC dc) {
    const Objects::Bitmap* bitmap = state_->objects.selectedBitmap(dc);
    return bitmap != nullptr && bitmap->pixels.comparesWithWindow();
}

bool X11Screen::PixelDiffersFromWindow(HDC dc, std::int32_t x, std::int32_t y) {
    const Objects::Bitmap* bitmap = state_->objects.selectedBitmap(dc);
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
        return false;
    }
    return bitmap->pixels.differs(x, y);
}

ReadingMoment X11Screen::lastReadingMoment() {
    return state_->moment;
}

bool X11Screen::lostConnection() {
    return xcb_connection_has_error(state_->display.connection()) != 0;
}

std::int32_t X11Screen::GetDIBits(HDC dc, HBITMAP handle, std::int32_t width, std::int32_t first,
                                  std::int32_t rows, COLORREF* bits) {
    return GetDIBitsCompared(dc, handle, width, first, rows, bits, nullptr);
}

std::int32_t X11Screen::GetDIBitsCompared(HDC dc, HBITMAP handle, std::int32_t width,
                                          std::int32_t first, std::int32_t rows, COLORREF* bits,
                                          std::uint8_t* differs) {
    State& s = *state_;
    Objects::Bitmap* bitmap = s.objects.bitmap(handle);
    if (s.objects.context(dc) == nullptr || bitmap == nullptr ||
        s.objects.isSelectedAnywhere(handle) || width != bitmap->width || first < 0 || rows < 0 ||
        rows > bitmap->height - first) {
        return 0;
    }
    bitmap->pixels.readRows(s.display, width, first, rows, bits, differs);
    return rows;
}

std::int32_t X11Screen::GetDeviceCaps(HDC dc, std::int32_t index) {
    const State& s = *state_;
    if (state_->objects.context(dc) == nullptr) {
        return 0;
    }
    const bool palette = s.display.paletteDisplay();
    switch (index) {
        case RASTERCAPS:
            return RC_BITBLT | (palette ? RC_PALETTE : 0);
        case SIZEPALETTE:
            return palette ? 256 : 0;
        case BITSPIXEL:
            return static_cast<std::int32_t>(s.display.rootDepth());
        case PLANES:
            return 1;
        case HORZRES:
            return static_cast<std::int32_t>(s.display.rootWidth());
        case VERTRES:
            return static_cast<std::int32_t>(s.display.rootHeight());
        default:
            return 0;
    }
}

std::uint32_t X11Screen::GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                                 PALETTEENTRY* entries) {
    State& s = *state_;
    XDisplay& display = s.display;
    const std::uint32_t size = display.colormapEntries();
    if (s.objects.context(dc) == nullptr || !display.paletteDisplay() || start >= size) {
        return 0;
    }
    if (entries == nullptr) {
        return size;
    }
    const std::uint32_t copied = std::min(count, size - start);
    if (copied == 0) {
        return 0;
    }
    std::vector<std::uint32_t> pixels(copied);
    for (std::uint32_t i = 0; i < copied; ++i) {
        pixels[i] = start + i;
    }
    const auto reply =
        display.wait(xcb_query_colors_reply,
                     display.ask(xcb_query_colors(display.connection(), display.colormap(), copied,
                                                  pixels.data())));
    if (!reply ||
        static_cast<std::uint32_t>(xcb_query_colors_colors_length(reply.get())) < copied) {
        return 0;
    }
    const xcb_rgb_t* colours = xcb_query_colors_colors(reply.get());
    for (std::uint32_t i = 0; i < copied; ++i) {
        entries[i] = PALETTEENTRY{static_cast<std::uint8_t>(colours[i].red >> 8),
                                  static_cast<std::uint8_t>(colours[i].green >> 8),
                                  static_cast<std::uint8_t>(colours[i].blue >> 8), 0};
    }
    return copied;
}

HPALETTE X11Screen::CreatePalette(const LOGPALETTE256& palette) {
    return state_->objects.CreatePalette(palette);
}

HPALETTE X11Screen::SelectPalette(HDC dc, HPALETTE palette, bool) {
    return state_->objects.SelectPalette(dc, palette);
}

std::uint32_t X11Screen::RealizePalette(HDC dc) {
    return state_->objects.RealizePalette(dc);
}

bool X11Screen::DeleteObject(HPALETTE palette) {
    return state_->objects.DeleteObject(palette);
}

PictureRef X11Screen::OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                               bool own) {
    return state_->objects.OleCreatePictureIndirect(description, riid, own);
}

PictureRef X11Screen::QueryInterface(PictureRef picture, const GUID& riid) {
    return state_->objects.QueryInterface(picture, riid);
}

std::uint32_t X11Screen::Release(PictureRef picture) {
    return state_->objects.Release(picture);
}

std::uint32_t X11Screen::GetPictureHandle(PictureRef picture) {
    return state_->objects.GetPictureHandle(picture);
}

bool X11Screen::GetMonitorRects(std::vector<RECT>& monitors) {
    State& s = *state_;
    if (lostConnection()) {
        return false;
    }
    if (!s.monitors) {
        s.monitors.emplace(s.display, s.randr);
    }
    s.monitors->collect(monitors);
    s.monitors.reset();
    return true;
}

bool X11Screen::GetWindowsAbove(HWND window, std::vector<RECT>& above) {
    State& s = *state_;
    s.tree.forgetAhead();
    if (s.above && s.above->window() == window.value) {
        const bool found = s.above->collect(above);
        s.above.reset();
        return found;
    }
    return findWindowsAbove(s.display, s.shape, window.value, above);
}

bool X11Screen::listShownWindows(std::vector<ShownWindow>& windows) {
    State& s = *state_;
    s.tree.forgetAhead();
    return findShownWindows(s.display, windows);
}

}  // namespace tarnwick::platform::x11
