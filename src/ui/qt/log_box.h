#pragma once

// A log box of the Qt front end: a multi-line text box that reads back exactly the 16-bit units
// written into it, breaks included, and takes a tick's cut-and-append without laying out its whole
// text again. The Win32 front end's LogBox has the same operations and contract.

#include <QWidget>
#include <cstddef>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace tarnwick::ui::qt {

class LogBox {
  public:
    // Makes the box as a child of `parent`, holding `text`: its vertical scroll bar always shown,
    // no horizontal one, lines wrapped at word boundaries or anywhere, and Tab moving the focus on
    // as in the other boxes. Its geometry, font, name, focus and visibility are the window's to
    // set on widget(). The widget goes with `parent`; the LogBox must not outlive it.
    LogBox(QWidget& parent, std::u16string_view text);
    LogBox(const LogBox&) = delete;
    LogBox& operator=(const LogBox&) = delete;

    // The toolkit's own widget for the box.
    QWidget* widget() const;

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
    QPlainTextEdit* box_;
};

}  // namespace tarnwick::ui::qt
