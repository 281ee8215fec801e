#pragma once

// The window classes of the front end, one per kind of window. Each window belongs to one object,
// handed over as the creation parameter; from then on every message goes to that object's
// handle(), in the spirit of the classic scratch program.

#include "platform/win32/windows_api.h"

#include "ui/error_notice.h"

namespace tarnwick::ui::win32 {

// Registers the class `name` with the program's first icon, the arrow cursor and `background`
// (null when the window paints every pixel itself). 0 when Windows refuses.
inline ATOM registerWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // The program's first icon, where it has one.
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass);
}

// BeginPaint's context for one WM_PAINT, ended by EndPaint however the painting ends: a window
// left inside BeginPaint keeps its update region and is sent WM_PAINT again and again.
class PaintContext {
  public:
    explicit PaintContext(::HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;
    ~PaintContext() { ::EndPaint(window_, &paint_); }

    // Null when Windows gave no context.
    ::HDC get() const { return dc_; }

  private:
    ::HWND window_;
    PAINTSTRUCT paint_{};
    ::HDC dc_;
};

// The window procedure of a class whose windows belong to objects of `Owner`, which is its friend
// and has `LRESULT handle(UINT, WPARAM, LPARAM)`, `bool hasWindow() const` and its window's owner
// `window_`, which lets go of the handle when the window is gone.
template <class Owner>
struct WindowProcedure {
    static LRESULT CALLBACK procedure(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // The messages of creation come before the window is there to answer them, and those
        // after its end once it has forgotten it.
        if (self == nullptr || !self->hasWindow()) {
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        try {
            const LRESULT result = self->handle(message, wParam, lParam);
            if (message == WM_NCDESTROY) {
                // Gone, by its owner's hand or with the window that owns it.
                self->window_.release();
            }
            return result;
        } catch (...) {
            // An event that fails ends there, as a tick that overflows does; unwinding through
            // Windows' own frames is not safe. What failed is written once.
            noticeCurrentException();
            return 0;
        }
    }
};

}  // namespace tarnwick::ui::win32
