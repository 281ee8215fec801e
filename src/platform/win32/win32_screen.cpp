#include "platform/win32/win32_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tarnwick::platform::win32 {

// The conversions below cut pointers to 32 bits. With wider pointers an interface pointer would
// lose its upper half and no longer lead back to its object.
static_assert(sizeof(void*) == sizeof(std::uint32_t),
              "a 32-bit Windows build: handles and interface pointers must fit in 32 bits");
// The caller's cbSizeofstruct is passed on as it is, so both structures must have the same size.
static_assert(sizeof(::PICTDESC) == sizeof(PICTDESC));
// Palette entries are handed over by pointer cast and by byte copy, never field by field, so size
// and field positions must agree.
static_assert(sizeof(::PALETTEENTRY) == sizeof(PALETTEENTRY) &&
              offsetof(::PALETTEENTRY, peFlags) == offsetof(PALETTEENTRY, peFlags));
static_assert(offsetof(::LOGPALETTE, palPalEntry) == offsetof(LOGPALETTE256, palPalEntry));

namespace {

// The tag only tells our handle kinds apart at compile time; the caller names the Windows type it
// wants, and nothing checks that the two belong together.
template <class Native, class Tag>
Native toNative(platform::Handle<Tag> handle) {
    return reinterpret_cast<Native>(static_cast<std::uintptr_t>(handle.value));
}

template <class Ours, class Native>
Ours fromNative(Native handle) {
    return Ours{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle))};
}

// Gives the same number that fromNative stores in a handle's value, so an owner entered under
// key(dc) is found later with find(dc.value).
template <class Native>
std::uint32_t key(Native handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

::GUID toNative(const GUID& guid) {
    ::GUID native{};
    native.Data1 = guid.Data1;
    native.Data2 = guid.Data2;
    native.Data3 = guid.Data3;
    std::memcpy(native.Data4, guid.Data4, sizeof native.Data4);
    return native;
}

// Deletes a GDI object; the owner that this screen keeps goes only when the deletion succeeds, so
// that a selected bitmap stays accounted for.
template <class Owners, class Native>
bool deleteTracked(Owners& owners, Native object) {
    if (::DeleteObject(object) == 0) {
        return false;
    }
    // Objects not made here have no entry and are simply deleted. For the others, release()
    // empties the owner first, so that erasing it doesn't delete the handle a second time.
    if (const auto found = owners.find(key(object)); found != owners.end()) {
        found->second.release();
        owners.erase(found);
    }
    return true;
}

// A zero handle means that the Windows call failed: nothing is entered, and the empty owner passed
// in closes nothing when it goes.
template <class Owners, class Owner>
void track(Owners& owners, std::uint32_t handle, Owner&& owner) {
    // A window with a context of its own hands out the same one again; keep the first owner.
    if (handle != 0 && !owners.contains(handle)) {
        // Moving empties the caller's temporary owner, so its end doesn't close the handle just
        // entered.
        owners.emplace(handle, std::forward<Owner>(owner));
    }
}

}  // namespace

// Counts map entries, not calls. A context handed out twice under one handle counts once, while a
// picture pointer handed out twice counts twice.
Win32Screen::LiveObjects Win32Screen::liveObjects() const {
    return {.contexts = windowDCs_.size() + memoryDCs_.size(),
            .bitmaps = bitmaps_.size(),
            .palettes = palettes_.size(),
            .pictures = pictures_.size()};
}

HWND Win32Screen::GetForegroundWindow() {
    return fromNative<HWND>(::GetForegroundWindow());
}

Win32Screen::ClientPlace Win32Screen::placeOf(::HWND window) {
    ClientPlace place;
    ::RECT client{};
    ::POINT origin{};
    place.exists = ::IsWindow(window) != 0 && ::GetClientRect(window, &client) != 0 &&
                   ::ClientToScreen(window, &origin) != 0;
    place.shown = place.exists && ::IsWindowVisible(window) != 0 && ::IsIconic(window) == 0;
    place.width = client.right;
    place.height = client.bottom;
    place.x = origin.x;
    place.y = origin.y;
    return place;
}

bool Win32Screen::GetClientRect(HWND window, RECT& rect) {
    ::RECT client{};
    if (!told_.askSize(window, [&](ToldPlace::Size& told) {
            if (::GetClientRect(toNative<::HWND>(window), &client) == 0) {
                return false;
            }
            told = {client.right, client.bottom};
            return true;
        })) {
        return false;
    }
    rect = {client.left, client.top, client.right, client.bottom};
    return true;
}

bool Win32Screen::ClientToScreen(HWND window, POINT& point) {
    const ::HWND native = toNative<::HWND>(window);
    ::POINT moved{point.x, point.y};
    if (!told_.askOrigin(window, [&](ToldPlace::Origin& told) {
            ::POINT origin{};
            if (::ClientToScreen(native, &origin) == 0 || ::ClientToScreen(native, &moved) == 0) {
                return false;
            }
            told = {origin.x, origin.y};
            return true;
        })) {
        return false;
    }
    point = {moved.x, moved.y};
    return true;
}

bool Win32Screen::GetCursorPos(POINT& point) {
    ::POINT native{};
    if (::GetCursorPos(&native) == 0) {
        return false;
    }
    point = {native.x, native.y};
    return true;
}

HDC Win32Screen::GetDC(HWND window) {
    const ::HWND native = toNative<::HWND>(window);
    const ::HDC dc = ::GetDC(native);
    track(windowDCs_, key(dc), UniqueWindowDC(native, dc));
    if (dc != nullptr && native != nullptr) {
        clientDCs_.insert(key(dc));
    }
    return fromNative<HDC>(dc);
}

HDC Win32Screen::GetWindowDC(HWND window) {
    const ::HWND native = toNative<::HWND>(window);
    const ::HDC dc = ::GetWindowDC(native);
    track(windowDCs_, key(dc), UniqueWindowDC(native, dc));
    return fromNative<HDC>(dc);
}

bool Win32Screen::ReleaseDC(HWND window, HDC dc) {
    clientDCs_.erase(dc.value);
    const auto found = windowDCs_.find(dc.value);
    if (found != windowDCs_.end() && found->second.window() == toNative<::HWND>(window)) {
        const bool released = found->second.close();
        windowDCs_.erase(found);
        return released;
    }
    return ::ReleaseDC(toNative<::HWND>(window), toNative<::HDC>(dc)) != 0;
}

HDC Win32Screen::CreateCompatibleDC(HDC dc) {
    const ::HDC memory = ::CreateCompatibleDC(toNative<::HDC>(dc));
    track(memoryDCs_, key(memory), UniqueMemoryDC(memory));
    return fromNative<HDC>(memory);
}

bool Win32Screen::DeleteDC(HDC dc) {
    if (const auto found = memoryDCs_.find(dc.value); found != memoryDCs_.end()) {
        // close() selects the stock bitmap and palette back before deleting, so a bitmap that was
        // still selected here can be deleted afterwards.
        const bool deleted = found->second.close();
        memoryDCs_.erase(found);
        return deleted;
    }
    return ::DeleteDC(toNative<::HDC>(dc)) != 0;
}

HBITMAP Win32Screen::CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height) {
    // The colour format comes from dc. A fresh memory context holds a monochrome bitmap, so
    // passing one gives a monochrome result; pass the window's context for a colour one.
    const ::HBITMAP bitmap = ::CreateCompatibleBitmap(toNative<::HDC>(dc), width, height);
    track(bitmaps_, key(bitmap), UniqueBitmap(bitmap));
    return fromNative<HBITMAP>(bitmap);
}

HBITMAP Win32Screen::SelectObject(HDC dc, HBITMAP bitmap) {
    const ::HBITMAP native = toNative<::HBITMAP>(bitmap);
    // Goes through the owner so that it learns the stock bitmap S. Selecting A returns S, which is
    // remembered; selecting B then returns A and leaves S remembered, and closing selects S back.
    if (const auto found = memoryDCs_.find(dc.value); found != memoryDCs_.end()) {
        return fromNative<HBITMAP>(found->second.select(native));
    }
    const ::HGDIOBJ previous = ::SelectObject(toNative<::HDC>(dc), native);
    // HGDI_ERROR is not zero, so it is turned into the empty handle, which callers can test as
    // failure and have nothing to put back.
    return previous == HGDI_ERROR ? HBITMAP{} : fromNative<HBITMAP>(previous);
}

bool Win32Screen::DeleteObject(HBITMAP bitmap) {
    return deleteTracked(bitmaps_, toNative<::HBITMAP>(bitmap));
}

bool Win32Screen::BitBlt(HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, HDC source, std::int32_t sourceX,
                         std::int32_t sourceY, std::uint32_t rasterOperation) {
    const ::HDC into = toNative<::HDC>(destination);
    const auto context = windowDCs_.find(source.value);
    const ::HWND window = context != windowDCs_.end() && clientDCs_.contains(source.value)
                              ? context->second.window()
                              : nullptr;
    // No context at all: GetDC found no window to give one for.
    moment_ = ReadingMoment{.known = true, .gone = !source};
    momentBitmap_ = nullptr;
    ClientPlace before;
    if (window != nullptr) {
        before = placeOf(window);
    }
    const bool copied = ::BitBlt(into, x, y, width, height, toNative<::HDC>(source), sourceX,
                                 sourceY, rasterOperation) != 0;
    if (window != nullptr) {
        const ClientPlace after = placeOf(window);
        moment_.gone = !before.exists || !after.exists;
        moment_.hidden = !moment_.gone && (!before.shown || !after.shown);
        moment_.changed =
            !(before == after) || told_.differs(fromNative<HWND>(window),
                                                {after.width, after.height}, {after.x, after.y});
        momentBitmap_ = static_cast<::HBITMAP>(::GetCurrentObject(into, OBJ_BITMAP));
        momentOrigin_ = {after.x + sourceX - x, after.y + sourceY - y};
        virtualScreen_.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        virtualScreen_.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        virtualScreen_.right = virtualScreen_.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        virtualScreen_.bottom = virtualScreen_.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    return copied;
}

COLORREF Win32Screen::GetPixel(HDC dc, std::int32_t x, std::int32_t y) {
    const ::HDC native = toNative<::HDC>(dc);
    const COLORREF colour = ::GetPixel(native, x, y);
    if (momentBitmap_ != nullptr && colour != CLR_INVALID &&
        ::GetCurrentObject(native, OBJ_BITMAP) == momentBitmap_) {
        ++moment_.reads;
        const std::int64_t screenX = std::int64_t{momentOrigin_.x} + x;
        const std::int64_t screenY = std::int64_t{momentOrigin_.y} + y;
        if (screenX >= virtualScreen_.left && screenY >= virtualScreen_.top &&
            screenX < virtualScreen_.right && screenY < virtualScreen_.bottom) {
            ++moment_.readsOnScreen;
        }
    }
    return colour;
}

std::int32_t Win32Screen::GetDIBits(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t first,
                                    std::int32_t rows, COLORREF* bits) {
    ::BITMAP shape{};
    if (first < 0 || rows <= 0 ||
        ::GetObjectW(toNative<::HBITMAP>(bitmap), sizeof shape, &shape) != sizeof shape ||
        rows > shape.bmHeight - first) {
        return 0;
    }
    // Bottom-up, where a start scan is plainly counted from the bottom row; the band is turned
    // top row first below.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = shape.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int copied = ::GetDIBits(toNative<::HDC>(dc), toNative<::HBITMAP>(bitmap),
                                   static_cast<::UINT>(shape.bmHeight - first - rows),
                                   static_cast<::UINT>(rows), bits, &info, DIB_RGB_COLORS);
    if (copied != rows) {
        return 0;
    }
    const auto stride = static_cast<std::size_t>(width);
    for (std::int32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(bits + static_cast<std::size_t>(top) * stride,
                         bits + static_cast<std::size_t>(top + 1) * stride,
                         bits + static_cast<std::size_t>(bottom) * stride);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * stride; ++i) {
        const COLORREF pixel = bits[i];
        bits[i] = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    }
    return rows;
}

std::int32_t Win32Screen::GetDeviceCaps(HDC dc, std::int32_t index) {
    return ::GetDeviceCaps(toNative<::HDC>(dc), index);
}

std::uint32_t Win32Screen::GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count,
                                                   PALETTEENTRY* entries) {
    // The array needs room for count entries. The cast relies on the layout checks at the top.
    return ::GetSystemPaletteEntries(toNative<::HDC>(dc), start, count,
                                     reinterpret_cast<::PALETTEENTRY*>(entries));
}

HPALETTE Win32Screen::CreatePalette(const LOGPALETTE256& palette) {
    // The Windows structure declares one entry and is used with more behind it.
    union {
        ::LOGPALETTE native;
        unsigned char bytes[sizeof(LOGPALETTE256)];
    } buffer{};
    // Copying the bytes works because the entries start at the same offset in both structures, as
    // asserted above; Windows then reads as many as the header's count says.
    std::memcpy(buffer.bytes, &palette, sizeof palette);
    const ::HPALETTE created = ::CreatePalette(&buffer.native);
    track(palettes_, key(created), UniquePalette(created));
    return fromNative<HPALETTE>(created);
}

HPALETTE Win32Screen::SelectPalette(HDC dc, HPALETTE palette, bool forceBackground) {
    const ::HPALETTE native = toNative<::HPALETTE>(palette);
    // As with bitmaps, a memory context's owner must see the selection to remember the stock
    // palette.
    if (const auto found = memoryDCs_.find(dc.value); found != memoryDCs_.end()) {
        return fromNative<HPALETTE>(found->second.select(native, forceBackground));
    }
    return fromNative<HPALETTE>(
        ::SelectPalette(toNative<::HDC>(dc), native, forceBackground ? TRUE : FALSE));
}

std::uint32_t Win32Screen::RealizePalette(HDC dc) {
    // Maps the palette currently selected into dc, so SelectPalette has to come first.
    return ::RealizePalette(toNative<::HDC>(dc));
}

bool Win32Screen::DeleteObject(HPALETTE palette) {
    return deleteTracked(palettes_, toNative<::HPALETTE>(palette));
}

PictureRef Win32Screen::OleCreatePictureIndirect(const PICTDESC& description, const GUID& riid,
                                                 bool own) {
    ::PICTDESC native{};
    native.cbSizeofstruct = description.cbSizeofstruct;
    native.picType = description.picType;
    // Only the bitmap member of the union is filled in, so the description has to be one of a
    // bitmap.
    native.bmp.hbitmap = toNative<::HBITMAP>(HBITMAP{description.hbitmap});
    native.bmp.hpal = toNative<::HPALETTE>(HPALETTE{description.hpal});
    void* object = nullptr;
    if (FAILED(::OleCreatePictureIndirect(&native, toNative(riid), own ? TRUE : FALSE, &object)) ||
        object == nullptr) {
        return {};
    }
    // Done only after success: when the call fails, the bitmap stays with this screen and the
    // caller must still delete it.
    if (own) {
        // The picture owns the bitmap from here on; deleting it here as well would hit a reused
        // handle.
        if (const auto found = bitmaps_.find(description.hbitmap); found != bitmaps_.end()) {
            found->second.release();
            bitmaps_.erase(found);
        }
    }
    const std::uint32_t reference = key(object);
    // A multimap, because each counted reference needs its own entry even when the pointer is the
    // same: if QueryInterface returns the pointer it was asked on, two entries stand under one key
    // and two Release calls are due.
    pictures_.emplace(reference, UniqueComRef(static_cast<IUnknown*>(object)));
    return PictureRef{reference};
}

PictureRef Win32Screen::QueryInterface(PictureRef picture, const GUID& riid) {
    const auto found = pictures_.find(picture.value);
    if (found == pictures_.end()) {
        return {};
    }
    void* object = nullptr;
    if (FAILED(found->second.get()->QueryInterface(toNative(riid), &object)) || object == nullptr) {
        return {};
    }
    const std::uint32_t reference = key(object);
    pictures_.emplace(reference, UniqueComRef(static_cast<IUnknown*>(object)));
    return PictureRef{reference};
}

std::uint32_t Win32Screen::Release(PictureRef picture) {
    // Only references this screen handed out are touched: anything else is no pointer we may
    // follow.
    const auto found = pictures_.find(picture.value);
    if (found == pictures_.end()) {
        return 0;
    }
    // Entries under one key are interchangeable, so closing the first one found gives up exactly
    // one reference. The result is the count the object reports.
    const ULONG remaining = found->second.close();
    pictures_.erase(found);
    return remaining;
}

std::uint32_t Win32Screen::GetPictureHandle(PictureRef picture) {
    const auto found = pictures_.find(picture.value);
    if (found == pictures_.end()) {
        return 0;
    }
    void* object = nullptr;
    if (FAILED(found->second.get()->QueryInterface(IID_IPicture, &object)) || object == nullptr) {
        return 0;
    }
    // Gives back the extra reference from QueryInterface on every return below. The handle read
    // here still belongs to the picture and is good only while that lives.
    const UniqueComRef held(static_cast<IUnknown*>(object));
    OLE_HANDLE handle = 0;
    if (FAILED(static_cast<IPicture*>(object)->get_Handle(&handle))) {
        return 0;
    }
    return static_cast<std::uint32_t>(handle);
}

}  // namespace tarnwick::platform::win32
