#pragma once

// What FormTarnwick needs of the cross window that a front end builds: it is opened and closed by
// the form and told when the last reading changed. It draws from the form's LastReports only.

namespace tarnwick::ui {

class CrossView {
  public:
    virtual ~CrossView() = default;

    virtual bool isOpen() const = 0;
    // Shows the window without taking the foreground from whichever window has it.
    virtual void open() = 0;
    virtual void close() = 0;
    // The last readings changed: lay the window out and paint it again.
    virtual void redraw() = 0;
};

}  // namespace tarnwick::ui
