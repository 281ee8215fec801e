#pragma once

// A log box of the Win32 front end: a multi-line edit control that reads back exactly the 16-bit
// units written into it, breaks included, and takes a tick's cut-and-append without laying out its
// whole text again. The Qt front end's LogBox has the same operations and contract.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace tarnwick::ui::win32 {

class LogBox {
  public:
    // Makes the box as a child control of `parent` with the command id `id`, holding `text`, shown
    // or hidden: multi-line, Enter breaking the line, its vertical scroll bar always shown, the
    // view following the caret down, a sunken edge, a Tab stop. Its place and font are the
    // window's to set on widget(). The control goes with `parent`; the LogBox must not outlive it.
    // Throws std::runtime_error when Windows refuses to make it.
    LogBox(::HWND parent, int id, std::u16string_view text, bool shown);
    LogBox(const LogBox&) = delete;
    LogBox& operator=(const LogBox&) = delete;

    // The toolkit's own widget for the box: the edit control.
    ::HWND widget() const { return control_; }

    // The text with every break as it was written (CR LF, LF, CR, or a unit that the toolkit
    // would make a break); a break the operator types with Enter reads back as CR LF.
    std::u16string text() const;
    // Replaces the whole text: caret at the start, no selection, view at the top, nothing left to
    // undo.
    void setText(std::u16string_view text);
    // The text without its first `cut` units (never more than it holds) and with `added` after the
    // rest. The box ends exactly as setText() of that text leaves it, drawn the same; only the cut
    // and the added text are laid out anew.
    void edit(std::size_t cut, std::u16string_view added);

  private:
    ::HWND control_;
};

}  // namespace tarnwick::ui::win32
