#pragma once

// The cross window in Win32: "Tarnwick - Cross", a window owned by the operator window that
// paints the cross layout of the last readings and nothing else. It never reads the screen.

#include "platform/win32/windows_api.h"
// After the Windows headers, so that their constants stand.
#include "platform/win32/win32_objects.h"
#include "ui/cross_layout.h"
#include "ui/cross_view.h"
#include "ui/last_reports.h"
#include "ui/widgets.h"
#include "ui/win32/window_class.h"

namespace tarnwick::ui::win32 {

inline constexpr wchar_t CrossWindowClassName[] = L"TarnwickCross";
inline constexpr wchar_t CrossCaption[] = L"Tarnwick - Cross";

class CrossWindow final : public CrossView {
  public:
    // Creates the window, hidden. An owned window stays above its owner and goes with it; a null
    // owner makes one of its own. It draws `reports` at the twips per pixel of `scale`; both must
    // outlive it. Throws std::runtime_error when Windows refuses to make the window.
    CrossWindow(const LastReports& reports, const Widgets& scale, ::HWND owner);
    CrossWindow(const CrossWindow&) = delete;
    CrossWindow& operator=(const CrossWindow&) = delete;
    ~CrossWindow() override;

    ::HWND window() const { return window_.get(); }
    const LastReports& reports() const { return reports_; }

    bool isOpen() const override;
    // Shown without being activated; the first time clear of the last window read (beside the
    // owner before any reading), later where the operator left it unless that lies over the last
    // window read.
    void open() override;
    // Hides it, as its own close button does.
    void close() override;
    // Also moves it clear of the last reading's client area where it lies over it.
    void redraw() override;
    // Told that the main window became active, `before` being the window active until then:
    // where that came of a click or a drag on this window's frame, which the window manager
    // handles (wine hands the focus that a window taking no activation refuses to another window
    // of the program), gives the activation back to `before` and says so.
    bool handBack(::HWND before) const;

  private:
    friend struct WindowProcedure<CrossWindow>;
    bool hasWindow() const { return static_cast<bool>(window_); }
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Paints the layout into `dc`, client area at (0, 0).
    void paint(::HDC dc) const;
    // Sizes the window so that its client area holds the layout.
    void fit();
    // Moves it clear of the last window read where it lies over it (see placeClear).
    void keepClear(bool opening);

    const LastReports& reports_;
    const Widgets& scale_;
    ::HWND owner_;
    platform::win32::UniqueWindow window_;
    CrossLayout layout_;
    bool placed_ = false;
};

}  // namespace tarnwick::ui::win32
