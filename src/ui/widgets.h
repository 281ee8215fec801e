#pragma once

// What FormTarnwick needs from a widget toolkit. Each front end implements it over the real
// widgets it built from the element table. Texts are 16-bit units, because the log cut counts
// them; a log box's text reads back with exactly the CR LF breaks that were written into it.

#include <algorithm>
#include <cstddef>
#include <string>

#include "ui/element_table.h"

namespace tarnwick::ui {

class Widgets {
  public:
    virtual ~Widgets() = default;

    // The whole text of a label, frame, button or text box.
    virtual std::u16string text(ElementId element) const = 0;
    // Replaces the whole text; sets no caret or scroll position of its own.
    virtual void setText(ElementId element, const std::u16string& text) = 0;
    // A log box's text without its first `cut` units and with `added` after the rest: the same as
    // setText of that text, caret and scroll position included, but a toolkit may edit only what
    // changes.
    virtual void editLog(ElementId element, std::size_t cut, const std::u16string& added) {
        const std::u16string old = text(element);
        setText(element, old.substr(std::min(cut, old.size())) + added);
    }
    virtual void setBold(ElementId element, bool bold) = 0;

    virtual void show(ElementId element) = 0;
    virtual void hide(ElementId element) = 0;
    // The element's own shown setting as last set, not whether it can be seen on the screen: the
    // children of a minimised or covered window still count as shown.
    virtual bool isShown(ElementId element) const = 0;

    // Timer1. Starting it again waits a full interval before the next tick.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual bool isTimerRunning() const = 0;

    // The screen's twips per pixel along each axis (1440 / logical dots per inch).
    virtual float twipsPerPixelX() const = 0;
    virtual float twipsPerPixelY() const = 0;

    // Puts `text` on the system clipboard as plain text, in place of what it held. When the
    // clipboard cannot be had, it keeps what it held.
    virtual void setClipboardText(const std::u16string& text) = 0;
};

}  // namespace tarnwick::ui
