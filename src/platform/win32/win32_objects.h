#pragma once

// Move-only owners of what the Windows calls hand out, one per handle kind. None of them
// deselects anything: whoever selects an object into a context puts the previous one back before
// the object's owner lets it go, because Windows refuses to delete a selected bitmap.

#include <utility>

#include "platform/win32/windows_api.h"

namespace tarnwick::platform::win32 {

// A handle closed by one function when its owner goes. release() gives it up unclosed; close()
// closes it now and returns what the closing function returned (0 when there was nothing).
template <class Handle, auto Close>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    // Takes over a handle (or a reference) the caller holds.
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~UniqueHandle() { close(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    Handle release() { return std::exchange(handle_, nullptr); }
    auto close() {
        return handle_ != nullptr ? Close(std::exchange(handle_, nullptr))
                                  : decltype(Close(handle_)){};
    }

  private:
    Handle handle_ = nullptr;
};

inline BOOL deleteGdiObject(HGDIOBJ object) {
    return ::DeleteObject(object);
}

inline ULONG releaseComObject(IUnknown* object) {
    return object->Release();
}

using UniqueMemoryDC = UniqueHandle<::HDC, ::DeleteDC>;
using UniqueBitmap = UniqueHandle<::HBITMAP, deleteGdiObject>;
using UniquePalette = UniqueHandle<::HPALETTE, deleteGdiObject>;
using UniqueFont = UniqueHandle<::HFONT, deleteGdiObject>;
using UniqueWindow = UniqueHandle<::HWND, ::DestroyWindow>;
// One counted reference to a COM object; close() returns how many remain.
using UniqueComRef = UniqueHandle<IUnknown*, releaseComObject>;

// A window's drawing context from GetDC or GetWindowDC, given back to that window.
class UniqueWindowDC {
  public:
    UniqueWindowDC() = default;
    UniqueWindowDC(::HWND window, ::HDC dc) : window_(window), dc_(dc) {}
    UniqueWindowDC(UniqueWindowDC&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    UniqueWindowDC& operator=(UniqueWindowDC&&) = delete;
    ~UniqueWindowDC() { close(); }

    ::HWND window() const { return window_; }
    ::HDC get() const { return dc_; }
    bool close() {
        return dc_ != nullptr && ::ReleaseDC(window_, std::exchange(dc_, nullptr)) != 0;
    }

  private:
    ::HWND window_ = nullptr;
    ::HDC dc_ = nullptr;
};

}  // namespace tarnwick::platform::win32
