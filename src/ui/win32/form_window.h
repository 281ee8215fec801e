#pragma once

// The native Win32 front end: the operator window built from the element table, the four events
// and the operator keys routed to FormTarnwick, and Widgets implemented over the real controls.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/windows_api.h"
// After the Windows headers, so that their constants stand.
#include "platform/screen.h"
#include "platform/win32/win32_objects.h"
#include "ui/element_table.h"
#include "ui/form_tarnwick.h"
#include "ui/widgets.h"
#include "ui/win32/cross_window.h"
#include "ui/win32/log_box.h"
#include "ui/win32/system_keys.h"
#include "ui/win32/win32_scheduler.h"
#include "ui/win32/window_class.h"

namespace tarnwick::ui::win32 {

// The window class's name, as the form's.
inline constexpr wchar_t WindowClassName[] = L"FormTarnwick";

class FormWindow final : public Widgets {
  public:
    // Creates the window (not yet shown) with every element at its table geometry in pixels of
    // the window's DPI, in its start state, with Timer1 running. `screen` must outlive the window.
    // Throws std::runtime_error when Windows refuses to make the window or a control.
    explicit FormWindow(platform::Screen& screen);
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    ~FormWindow() override;

    ::HWND window() const { return window_.get(); }
    // The control built for an element (null for Timer1).
    ::HWND element(ElementId id) const { return elements_[index(id)]; }

    // The cross window; F8 in either window opens and closes it.
    CrossWindow& cross() const { return *cross_; }

    // For the message loop, before TranslateMessage: Tab and Shift+Tab move the focus through the
    // focus order, skipping what is on a hidden page; Ctrl+Shift+C copies the last reading and F8
    // opens or closes the cross window. True when the message was used up.
    bool translate(const MSG& message);

    std::u16string text(ElementId element) const override;
    void setText(ElementId element, const std::u16string& text) override;
    void editLog(ElementId element, std::size_t cut, const std::u16string& added) override;
    void setBold(ElementId element, bool bold) override;
    void show(ElementId element) override;
    void hide(ElementId element) override;
    bool isShown(ElementId element) const override;
    void startTimer() override;
    void stopTimer() override;
    bool isTimerRunning() const override;
    float twipsPerPixelX() const override;
    float twipsPerPixelY() const override;
    void setClipboardText(const std::u16string& text) override;

    // The system-wide keys and the tooltip that lists them, registered while the window lives.
    const OperatorKeys& keys() const { return *keys_; }
    // Whether a point suggestion is on its way.
    bool isSuggesting() const { return form_.isSuggesting(); }

  private:
    static std::size_t index(ElementId id) { return static_cast<std::size_t>(id); }
    friend struct WindowProcedure<FormWindow>;
    bool hasWindow() const { return static_cast<bool>(window_); }
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void noteWindowRead();
    void onCommand(WPARAM wParam);
    // Places the window and every control for `dpi` and makes the fonts for it: the message font
    // for the text boxes, and for the captions the largest size of it at which every table text
    // fits its element, bold or regular.
    void layout(UINT dpi, const ::RECT* suggested);
    void moveFocus(bool backwards);
    bool isFrame(::HWND control) const;

    platform::win32::UniqueWindow window_;
    std::array<::HWND, Elements.size()> elements_{};
    std::array<std::optional<LogBox>, Elements.size()> logs_;  // the multi-line text boxes
    std::array<bool, Elements.size()> bold_{};
    platform::win32::UniqueFont boxFont_;      // the text boxes'
    platform::win32::UniqueFont regularFont_;  // the labels', frames' and button's
    platform::win32::UniqueFont boldFont_;     // a chosen mode label's
    UINT dpi_ = 96;
    bool timerRunning_ = false;
    ::HWND lastFocus_ = nullptr;
    FormTarnwick form_;
    std::unique_ptr<OperatorKeys> keys_;
    std::unique_ptr<CrossWindow> cross_;
    // The last window in front that was not Tarnwick's, as a tick or a key found it: the window
    // read, which a click on the cross window's frame must leave in front.
    ::HWND lastRead_ = nullptr;
    // After the form, so that it goes first: it waits for a suggestion's scoring to end.
    std::unique_ptr<Win32Scheduler> scheduler_;
};

}  // namespace tarnwick::ui::win32
