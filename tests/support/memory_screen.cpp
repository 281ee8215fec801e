/*
 * Stands in for the system's window and drawing calls with windows that are plain arrays of
 * pixels, and lets a test make a chosen call fail or throw. Most calls pass through fails(), which
 * counts them by operation, before they look at their arguments. Contexts, bitmaps, palettes and
 * pictures are kept by objects_, while the windows, their places and the display's properties are
 * kept here. BitBlt notes in moment_ the state of the window it copies from, and GetPixel then
 * adds its reads to that note, so the note describes the latest copy only. What GetClientRect and
 * ClientToScreen told through told_ is what BitBlt compares the window with.
 */
#include "support/memory_screen.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tarnwick::testing {

using namespace platform;

// The operation's value is the index, so the names must stand in the order of the enumerators, and
// a new one needs its name at the same place. The two DeleteObject overloads are separate
// operations, told apart by the bracket.
std::string_view nameOf(Operation operation) {
    static constexpr std::string_view names[] = {
        "GetForegroundWindow",
        "GetClientRect",
        "ClientToScreen",
        "GetCursorPos",
        "GetDC",
        "GetWindowDC",
        "ReleaseDC",
        "CreateCompatibleDC",
        "DeleteDC",
        "CreateCompatibleBitmap",
        "SelectObject",
        "DeleteObject(bitmap)",
        "BitBlt",
        "GetPixel",
        "GetDIBits",
        "GetDeviceCaps",
        "GetSystemPaletteEntries",
        "CreatePalette",
        "SelectPalette",
        "RealizePalette",
        "DeleteObject(palette)",
        "OleCreatePictureIndirect",
        "QueryInterface",
        "Release",
        "GetPictureHandle",
        "GetWindowsAbove",
    };
    return names[static_cast<std::size_t>(operation)];
}

// Pixels lie row by row without padding, so 3 by 2 gives 6 of them. The cast comes before the
// multiplication, which is therefore done in std::size_t; neither size may be negative.
FakeWindow FakeWindow::filled(std::int32_t width, std::int32_t height, COLORREF colour) {
    FakeWindow window;
    window.width = width;
    window.height = height;
    window.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    return window;
}

// Asks paint for each pixel once, top row first and left to right, in client coordinates.
FakeWindow FakeWindow::painted(std::int32_t width, std::int32_t height,
                               const std::function<COLORREF(std::int32_t, std::int32_t)>& paint) {
    FakeWindow window = filled(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Row y starts at y * width: in a window 4 wide, (1, 2) is element 9.
            window.pixels[static_cast<std::size_t>(y) * width + x] = paint(x, y);
        }
    }
    return window;
}

MemoryScreen::MemoryScreen() {
    // The callback holds this, so the screen must stay at one address for as long as objects_ can
    // report a breach.
    objects_.onBreach = [this](const char* what) { error(what); };
}

// emplace keeps an entry that is already there, so nextHandle() has to give a value not in use or
// the new window would be dropped.
HWND MemoryScreen::addWindow(FakeWindow window) {
    const std::uint32_t handle = nextHandle();
    windows_.emplace(handle, std::move(window));
    return HWND{handle};
}

// Size and bit are set independently: GetSystemPaletteEntries goes by the size alone, so a display
// can have entries without announcing a palette.
void MemoryScreen::usePaletteDisplay(std::int32_t paletteSize, bool paletteBit) {
    rasterCaps_ = paletteBit ? RC_PALETTE | 0x1 : 0x1;
    paletteSize_ = paletteSize;
}

// The count starts at 1 and must match exactly: with nth 2 the second call fails and the third is
// let through again. Setting the same operation again replaces the earlier nth.
void MemoryScreen::failCall(Operation operation, int nth) {
    failAt_[operation] = nth;
}

void MemoryScreen::throwFromCall(Operation operation, int nth) {
    throwAt_[operation] = nth;
}

// Callers put this first in their conditions, so a call is counted even when its arguments are
// then refused. With record false the call stays out of calls_ but is still counted, and can still
// be made to fail.
bool MemoryScreen::fails(Operation operation, bool record) {
    if (record) {
        calls_.emplace_back(nameOf(operation));
    }
    const int call = ++callCount_[operation];
    // Looked at before failAt_, so a call chosen for both throws. The fault is counted before the
    // throw, which skips the code below.
    if (const auto throwing = throwAt_.find(operation);
        throwing != throwAt_.end() && throwing->second == call) {
        ++faultsFired_;
        throw std::bad_alloc();
    }
    const auto failing = failAt_.find(operation);
    const bool fail = failing != failAt_.end() && failing->second == call;
    faultsFired_ += fail ? 1 : 0;
    return fail;
}

bool MemoryScreen::isSelectedAnywhere(HBITMAP bitmap) const {
    return objects_.isSelectedAnywhere(bitmap);
}

// Points into windows_, so the result must not be used after that window is erased.
FakeWindow* MemoryScreen::window(HWND handle) {
    const auto found = windows_.find(handle.value);
    return found == windows_.end() ? nullptr : &found->second;
}

HWND MemoryScreen::GetForegroundWindow() {
    if (fails(Operation::GetForegroundWindow) || lost_) {
        return {};
    }
    const HWND result = window(foreground_) ? foreground_ : HWND{};
    // The handle is still returned, but its window is already gone: the caller's next question
    // about it finds nothing.
    if (vanish_ && result) {
        windows_.erase(result.value);
    }
    return result;
}

bool MemoryScreen::GetClientRect(HWND handle, RECT& rect) {
    const FakeWindow* found = window(handle);
    ToldPlace::Size size;
    // The answer is given through told_, which BitBlt later asks whether the window still matches.
    // A hidden window is told as 0 by 0. rect is written only after success, so a failed call
    // leaves it as it was.
    if (!told_.askSize(handle, [&](ToldPlace::Size& told) {
            if (fails(Operation::GetClientRect) || !found) {
                return false;
            }
            told = {found->hidden ? 0 : found->width, found->hidden ? 0 : found->height};
            size = told;
            return true;
        })) {
        return false;
    }
    rect = RECT{0, 0, size.width, size.height};
    return true;
}

bool MemoryScreen::GetWindowsAbove(HWND handle, std::vector<RECT>& above) {
    const FakeWindow* found = window(handle);
    if (fails(Operation::GetWindowsAbove) || !found) {
        return false;
    }
    // above_ holds screen coordinates, the caller gets client ones: with the origin at (100, 50),
    // a left edge of 120 becomes 20. Boxes are appended to what the vector already holds.
    for (const RECT& box : above_) {
        above.push_back({box.left - found->origin.x, box.top - found->origin.y,
                         box.right - found->origin.x, box.bottom - found->origin.y});
    }
    return true;
}

bool MemoryScreen::listShownWindows(std::vector<platform::ShownWindow>& windows) {
    if (lost_) {
        return false;
    }
    // Walks windows_ backwards, so the order is the reverse of its keys. This call does not pass
    // through fails(); only lost_ makes it fail.
    for (auto entry = windows_.rbegin(); entry != windows_.rend(); ++entry) {
        const FakeWindow& shown = entry->second;
        if (!shown.hidden) {
            windows.push_back({HWND{entry->first},
                               {shown.origin.x, shown.origin.y, shown.origin.x + shown.width,
                                shown.origin.y + shown.height},
                               shown.program,
                               shown.title});
        }
    }
    return true;
}

bool MemoryScreen::ClientToScreen(HWND handle, POINT& point) {
    const FakeWindow* found = window(handle);
    if (!told_.askOrigin(handle, [&](ToldPlace::Origin& told) {
            if (fails(Operation::ClientToScreen) || !found) {
                return false;
            }
            told = {found->origin.x, found->origin.y};
            return true;
        })) {
        return false;
    }
    // A client point (5, 7) in a window at (100, 50) becomes (105, 57).
    point.x += found->origin.x;
    point.y += found->origin.y;
    return true;
}

bool MemoryScreen::GetCursorPos(POINT& point) {
    // Counted before the failure check, so failed queries are included.
    ++cursorQueries_;
    if (fails(Operation::GetCursorPos)) {
        return false;
    }
    point = cursor_;
    return true;
}

HDC MemoryScreen::GetDC(HWND handle) {
    if (fails(Operation::GetDC) || !window(handle)) {
        return {};
    }
    // The context keeps the handle, not the pixels; the window is looked up anew at each copy, so
    // changes made after this call show there.
    return objects_.addWindowContext(handle, ClientArea);
}

HDC MemoryScreen::GetWindowDC(HWND handle) {
    if (fails(Operation::GetWindowDC) || !window(handle)) {
        return {};
    }
    return objects_.addWindowContext(handle, WholeWindow);
}

bool MemoryScreen::ReleaseDC(HWND handle, HDC context) {
    // On a forced failure objects_ does not hear of the release, so for it the context is still
    // held. The delete calls below work the same way.
    return !fails(Operation::ReleaseDC) && objects_.ReleaseDC(handle, context);
}

HDC MemoryScreen::CreateCompatibleDC(HDC context) {
    return fails(Operation::CreateCompatibleDC) ? HDC{} : objects_.CreateCompatibleDC(context);
}

bool MemoryScreen::DeleteDC(HDC context) {
    return !fails(Operation::DeleteDC) && objects_.DeleteDC(context);
}

HBITMAP MemoryScreen::CreateCompatibleBitmap(HDC context, std::int32_t width, std::int32_t height) {
    // A width or height of 0 is accepted and gives a bitmap without pixels; new pixels start as 0.
    if (fails(Operation::CreateCompatibleBitmap) || !objects_.context(context) || width < 0 ||
        height < 0) {
        return {};
    }
    return objects_.addBitmap(width, height,
                              std::vector<COLORREF>(static_cast<std::size_t>(width) * height));
}

HBITMAP MemoryScreen::SelectObject(HDC context, HBITMAP bitmap) {
    return fails(Operation::SelectObject) ? HBITMAP{} : objects_.SelectObject(context, bitmap);
}

bool MemoryScreen::DeleteObject(HBITMAP bitmap) {
    return !fails(Operation::DeleteBitmap) && objects_.DeleteObject(bitmap);
}

COLORREF MemoryScreen::sourcePixel(const Objects::Context& source, std::int32_t x, std::int32_t y) {
    const FakeWindow* found = window(source.window);
    if (!found) {
        return 0;
    }
    // Whole-window coordinates start at the frame's outer corner. With a frame of 2 and a width of
    // 10, x 1 becomes -1 and shows the frame, 2 becomes 0, the first client column, and 14 becomes
    // 12, past the frame, which reads as 0.
    if (source.source == WholeWindow) {
        x -= found->frame;
        y -= found->frame;
        const bool inFrame = x >= -found->frame && y >= -found->frame &&
                             x < found->width + found->frame && y < found->height + found->frame;
        if ((x < 0 || y < 0 || x >= found->width || y >= found->height) && inFrame) {
            return found->frameColour;
        }
    }
    if (x < 0 || y < 0 || x >= found->width || y >= found->height) {
        return 0;
    }
    return found->pixels[static_cast<std::size_t>(y) * found->width + x];
}

bool MemoryScreen::BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, HDC source, std::int32_t sourceX,
                          std::int32_t sourceY, std::uint32_t rasterOperation) {
    // Runs ahead of every lookup, so what the hook does to a window is already seen by this copy.
    if (beforeCopy) {
        beforeCopy();
    }
    // Kept for later instead of returning at once, so moment_ is filled in for a copy that is made
    // to fail as well.
    const bool failing = fails(Operation::BitBlt);
    Objects::Bitmap* bitmap = objects_.selectedBitmap(destination);
    const Objects::Context* from = objects_.context(source);
    // No window context to copy from: GetDC found no window.
    moment_ = ReadingMoment{.known = true, .gone = !from};
    momentBitmap_ = HBITMAP{};
    if (from && !from->memory) {
        const FakeWindow* found = window(from->window);
        moment_ = ReadingMoment{.known = true};
        moment_.gone = found == nullptr;
        moment_.hidden = found != nullptr && found->hidden;
        momentBitmap_ = bitmap ? objects_.context(destination)->bitmap : HBITMAP{};
        if (found) {
            // The screen position of the bitmap's pixel (0, 0) for a client-area copy: origin 100,
            // sourceX 5 and x 2 give 103, so bitmap column 2 is screen column 105.
            momentOrigin_ = POINT{found->origin.x + sourceX - x, found->origin.y + sourceY - y};
            moment_.changed = from->source == ClientArea &&
                              told_.differs(from->window, {found->width, found->height},
                                            {found->origin.x, found->origin.y});
        }
        if (moment_.gone || moment_.hidden) {
            return false;
        }
    }
    if (failing || failCopies_ || !bitmap || !from || from->memory || rasterOperation != SRCCOPY) {
        return false;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t column = 0; column < width; ++column) {
            const std::int32_t tx = x + column;
            const std::int32_t ty = y + row;
            // Pixels that fall outside the bitmap are skipped, while those from outside the window
            // are written as 0.
            if (tx >= 0 && ty >= 0 && tx < bitmap->width && ty < bitmap->height) {
                bitmap->pixels[static_cast<std::size_t>(ty) * bitmap->width + tx] =
                    sourcePixel(*from, sourceX + column, sourceY + row);
            }
        }
    }
    return true;
}

COLORREF MemoryScreen::GetPixel(HDC context, std::int32_t x, std::int32_t y) {
    const Objects::Bitmap* bitmap = objects_.selectedBitmap(context);
    if (fails(Operation::GetPixel, false) || !bitmap || x < 0 || y < 0 || x >= bitmap->width ||
        y >= bitmap->height) {
        return CLR_INVALID;
    }
    // Only reads from the bitmap of the latest window copy count; other bitmaps leave moment_
    // alone.
    if (objects_.context(context)->bitmap == momentBitmap_) {
        ++moment_.reads;
        // Added in 64 bits, as an origin near the 32-bit limit plus x could overflow. On a screen
        // 1920 wide, 1919 is on it and 1920 is not.
        const std::int64_t screenX = std::int64_t{momentOrigin_.x} + x;
        const std::int64_t screenY = std::int64_t{momentOrigin_.y} + y;
        if (screenX >= 0 && screenY >= 0 && screenX < screenSize_.x && screenY < screenSize_.y) {
            ++moment_.readsOnScreen;
        }
    }
    return bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x];
}

std::int32_t MemoryScreen::GetDIBits(HDC context, HBITMAP handle, std::int32_t width,
                                     std::int32_t first, std::int32_t rows, COLORREF* bits) {
    const Objects::Bitmap* bitmap = objects_.bitmap(handle);
    // The bitmap must not be selected into a context. Comparing rows with height - first avoids an
    // overflowing sum: height 10, first 8 and rows 3 is refused, as only 2 rows remain.
    if (fails(Operation::GetDIBits) || !objects_.context(context) || !bitmap ||
        objects_.isSelectedAnywhere(handle) || width != bitmap->width || first < 0 || rows < 0 ||
        rows > bitmap->height - first) {
        return 0;
    }
    std::copy_n(bitmap->pixels.begin() + static_cast<std::ptrdiff_t>(first) * width,
                static_cast<std::size_t>(width) * rows, bits);
    return rows;
}

std::int32_t MemoryScreen::GetDeviceCaps(HDC context, std::int32_t index) {
    if (fails(Operation::GetDeviceCaps) || !objects_.context(context)) {
        return 0;
    }
    if (index == RASTERCAPS) {
        return rasterCaps_;
    }
    if (index == SIZEPALETTE) {
        return paletteSize_;
    }
    return 0;
}

std::uint32_t MemoryScreen::GetSystemPaletteEntries(HDC context, std::uint32_t start,
                                                    std::uint32_t count, PALETTEENTRY* entries) {
    if (fails(Operation::GetSystemPaletteEntries) || !objects_.context(context) ||
        paletteSize_ <= 0) {
        return 0;
    }
    std::uint32_t copied = 0;
    // Stops at the palette's end, so fewer than count may be copied: size 20, start 16 and count 8
    // give 4. Entry 10 is red 10, green 245, blue 5, so each index can be checked by its colour.
    for (std::uint32_t i = start; i < start + count && i < std::uint32_t(paletteSize_); ++i) {
        entries[copied++] =
            PALETTEENTRY{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i / 2), 0};
    }
    return copied;
}

HPALETTE MemoryScreen::CreatePalette(const LOGPALETTE256& palette) {
    return fails(Operation::CreatePalette) ? HPALETTE{} : objects_.CreatePalette(palette);
}

HPALETTE MemoryScreen::SelectPalette(HDC context, HPALETTE palette, bool) {
    return fails(Operation::SelectPalette) ? HPALETTE{} : objects_.SelectPalette(context, palette);
}

std::uint32_t MemoryScreen::RealizePalette(HDC context) {
    // Failure is 0xFFFFFFFF, since 0 is a valid number of entries changed.
    return fails(Operation::RealizePalette) ? 0xFFFFFFFF : objects_.RealizePalette(context);
}

bool MemoryScreen::DeleteObject(HPALETTE palette) {
    return !fails(Operation::DeletePalette) && objects_.DeleteObject(palette);
}

PictureRef MemoryScreen::OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                                  bool own) {
    // Recorded before the failure check, so refused requests can be examined too. objects_ never
    // sees those, and so takes over nothing from them, even when own is true.
    pictureRecords_.push_back({description, riid, own});
    if (fails(Operation::OleCreatePictureIndirect) || failPictures_) {
        return {};
    }
    return objects_.OleCreatePictureIndirect(description, riid, own);
}

PictureRef MemoryScreen::QueryInterface(PictureRef picture, const GUID& riid) {
    return fails(Operation::QueryInterface) ? PictureRef{} : objects_.QueryInterface(picture, riid);
}

std::uint32_t MemoryScreen::Release(PictureRef picture) {
    // A forced failure also returns 0, but the picture keeps its reference in objects_.
    if (fails(Operation::Release)) {
        return 0;
    }
    return objects_.Release(picture);
}

std::uint32_t MemoryScreen::GetPictureHandle(PictureRef picture) {
    return fails(Operation::GetPictureHandle, false) ? 0 : objects_.GetPictureHandle(picture);
}

}  // namespace tarnwick::testing
