#pragma once

// The cross window in Qt 6 Widgets: "Tarnwick - Cross", a window of the operator window's own that
// paints the cross layout of the last readings and nothing else. It never reads the screen.

#include <QTimer>
#include <QWidget>

#include "ui/cross_layout.h"
#include "ui/cross_view.h"
#include "ui/last_reports.h"
#include "ui/widgets.h"

namespace tarnwick::ui::qt {

inline constexpr char CrossCaption[] = "Tarnwick - Cross";

class CrossWindow : public QWidget, public CrossView {
  public:
    // A window of `owner`'s, so that it goes when the owner's window closes; null for one on its
    // own. It draws `readings` at the twips per pixel of `scale`; both must outlive it.
    CrossWindow(const LastReports& readings, const Widgets& scale, QWidget* owner = nullptr);

    // Also while it waits to be shown beside an owner that is not on the screen yet.
    bool isOpen() const override { return isVisible() || waiting_; }
    // Shown without being activated; the first time clear of the last window read (beside the
    // owner before any reading), once the owner is on the screen; later where the operator left
    // it, unless that lies over the last window read.
    void open() override;
    // Hides it, as its own close button does.
    void close() override;
    // Also moves it clear of the last reading's client area where it lies over it, before the
    // next reading.
    void redraw() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragged over the window read, it goes clear again once it rests.
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The first place: clear of the last window read, else beside the owner.
    void placeFirst(const QWidget& owner);
    // Moves it clear of the last window read where it lies over it (see placeClear), and its
    // whole frame into the work area.
    void keepClear(bool opening);
    // The frame as it will be: before the window manager has framed it, the window with the
    // owner's frame margins around it.
    QRect expectedFrame() const;

    const LastReports& readings_;
    const Widgets& scale_;
    CrossLayout layout_;
    QTimer rested_;
    bool placed_ = false;
    bool waiting_ = false;
};

}  // namespace tarnwick::ui::qt
