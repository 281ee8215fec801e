#pragma once

// The Qt 6 Widgets front end: the operator window built from the element table, the four events
// and the operator keys routed to FormTarnwick, and Widgets implemented over the real widgets.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen.h"
#include "ui/element_table.h"
#include "ui/form_tarnwick.h"
#include "ui/qt/cross_window.h"
#include "ui/qt/log_box.h"
#include "ui/qt/qt_scheduler.h"
#include "ui/qt/system_keys.h"
#include "ui/widgets.h"

namespace tarnwick::ui::qt {

// Call once the QApplication exists and before any window shows: starts the one drawing thread
// that the toolkit's painting may hand its fills to, so that the window's thread count stays flat
// from then on.
void startDrawingThread();

class FormWindow : public QWidget, public Widgets {
  public:
    // Builds every element at its table geometry in pixels of the screen the window opens on,
    // in its start state, with Timer1 running. `screen` must outlive the window.
    explicit FormWindow(platform::Screen& screen, QWidget* parent = nullptr);

    // The widget built for an element (null for Timer1), and the timer.
    QWidget* element(ElementId id) const { return elements_[index(id)]; }
    const QTimer& timer() const { return timer_; }
    // The cross window; F8 in either window opens and closes it.
    CrossWindow& cross() const { return *cross_; }

    // The window's own show() and hide() stay reachable beside the elements' ones.
    using QWidget::hide;
    using QWidget::show;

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

    // The system-wide keys and Ctrl+Shift+C, registered while the window lives.
    const OperatorKeys& keys() const { return *keys_; }
    // Whether a point suggestion is on its way.
    bool isSuggesting() const { return form_.isSuggesting(); }

  private:
    static std::size_t index(ElementId id) { return static_cast<std::size_t>(id); }
    // Gives the labels, frames and the button the window's font at the largest size at which
    // each of their table texts fits its element, bold or regular.
    void fitCaptions();

    std::array<QWidget*, Elements.size()> elements_{};
    std::array<std::optional<LogBox>, Elements.size()> logs_;  // the multi-line text boxes
    QTimer timer_;
    FormTarnwick form_;
    // After the form, so that it goes first: it waits for a suggestion's scoring to end.
    QtScheduler scheduler_{*this};
    std::unique_ptr<OperatorKeys> keys_;
    CrossWindow* cross_ = nullptr;
};

}  // namespace tarnwick::ui::qt
