#pragma once

// Move-only owners of what the Windows calls hand out, one per handle kind. A memory context's
// owner puts back the stock objects that selections into it displaced before it lets the context
// go, so nothing of ours stays selected there: Windows refuses to delete a selected bitmap.

#include <utility>

#include "platform/win32/windows_api.h"

namespace tarnwick::platform::win32 {

// The value that stands for no handle: null for most kinds.
template <class Handle>
constexpr Handle nullHandle() {
    return nullptr;
}
// What CreateFileW and its kin give for none.
inline ::HANDLE invalidHandleValue() {
    return INVALID_HANDLE_VALUE;
}

// A handle closed by one function when its owner goes; `Invalid()` is the value that stands for
// none, which is never closed. release() gives the handle up unclosed; close() closes it now and
// returns what the closing function returned (0 when there was nothing).
template <class Handle, auto Close, auto Invalid = nullHandle<Handle>>
class UniqueHandle {
  public:
    UniqueHandle() = default;
    // Takes over a handle (or a reference) the caller holds.
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, Invalid());
        }
        return *this;
    }
    ~UniqueHandle() { close(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid(); }
    Handle release() { return std::exchange(handle_, Invalid()); }
    auto close() {
        return handle_ != Invalid() ? Close(std::exchange(handle_, Invalid()))
                                    : decltype(Close(handle_)){};
    }

  private:
    Handle handle_ = Invalid();
};

inline BOOL deleteGdiObject(HGDIOBJ object) {
    return ::DeleteObject(object);
}

inline ULONG releaseComObject(IUnknown* object) {
    return object->Release();
}

template <class Pointer>
::HLOCAL freeLocal(Pointer memory) {
    return ::LocalFree(reinterpret_cast<::HLOCAL>(memory));
}

using UniqueBitmap = UniqueHandle<::HBITMAP, deleteGdiObject>;
using UniquePalette = UniqueHandle<::HPALETTE, deleteGdiObject>;
using UniqueFont = UniqueHandle<::HFONT, deleteGdiObject>;
using UniqueWindow = UniqueHandle<::HWND, ::DestroyWindow>;
// One counted reference to a COM object; close() returns how many remain.
using UniqueComRef = UniqueHandle<IUnknown*, releaseComObject>;
// A file or device handle, such as a console's buffer from CreateFileW: none is
// INVALID_HANDLE_VALUE.
using UniqueFile = UniqueHandle<::HANDLE, ::CloseHandle, invalidHandleValue>;
// Memory that a call handed out to be given back with LocalFree (CommandLineToArgvW's array).
template <class Pointer>
using UniqueLocal = UniqueHandle<Pointer, freeLocal<Pointer>>;
// Moveable global memory, until the clipboard takes it over.
using UniqueGlobal = UniqueHandle<::HGLOBAL, ::GlobalFree>;

// Selects `object` into `dc` and, when it goes, selects back what was there before, so that
// nothing of ours stays selected past its owner. Declared after the object's own owner, it goes
// first.
class SelectedObject {
  public:
    SelectedObject(::HDC dc, ::HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {
        if (previous_ == HGDI_ERROR) {
            previous_ = nullptr;
        }
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ != nullptr) {
            ::SelectObject(dc_, previous_);
        }
    }

  private:
    ::HDC dc_;
    ::HGDIOBJ previous_;
};

// OLE on this thread, for as long as it lives: the picture objects are COM objects, and the one
// thread is their apartment.
class OleSession {
  public:
    OleSession() : initialized_(SUCCEEDED(::OleInitialize(nullptr))) {}
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    ~OleSession() {
        if (initialized_) {
            ::OleUninitialize();
        }
    }

  private:
    bool initialized_;
};

// A memory context from CreateCompatibleDC, deleted with DeleteDC. Selections made through
// select() remember the stock bitmap and palette of a fresh context, and close() selects them
// back first.
class UniqueMemoryDC {
  public:
    UniqueMemoryDC() = default;
    explicit UniqueMemoryDC(::HDC dc) : dc_(dc) {}
    UniqueMemoryDC(UniqueMemoryDC&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)),
          stockBitmap_(other.stockBitmap_),
          stockPalette_(other.stockPalette_) {}
    UniqueMemoryDC& operator=(UniqueMemoryDC&&) = delete;
    ~UniqueMemoryDC() { close(); }

    ::HDC get() const { return dc_; }

    // SelectObject and SelectPalette: what was selected before, or null on failure.
    ::HGDIOBJ select(::HBITMAP bitmap) {
        const ::HGDIOBJ previous = ::SelectObject(dc_, bitmap);
        if (previous == HGDI_ERROR) {
            return nullptr;
        }
        if (stockBitmap_ == nullptr) {
            stockBitmap_ = previous;
        }
        return previous;
    }
    ::HPALETTE select(::HPALETTE palette, bool forceBackground) {
        const ::HPALETTE previous = ::SelectPalette(dc_, palette, forceBackground ? TRUE : FALSE);
        if (stockPalette_ == nullptr) {
            stockPalette_ = previous;
        }
        return previous;
    }

    bool close() {
        if (dc_ == nullptr) {
            return false;
        }
        if (stockBitmap_ != nullptr) {
            ::SelectObject(dc_, stockBitmap_);
        }
        if (stockPalette_ != nullptr) {
            ::SelectPalette(dc_, stockPalette_, FALSE);
        }
        return ::DeleteDC(std::exchange(dc_, nullptr)) != 0;
    }

  private:
    ::HDC dc_ = nullptr;
    ::HGDIOBJ stockBitmap_ = nullptr;
    ::HPALETTE stockPalette_ = nullptr;
};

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
