#include "ui/qt/cross_window.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <utility>

#include "platform/x11/cross_window_marks.h"
#include "ui/cross_place.h"

namespace tarnwick::ui::qt {

namespace {

// Red is in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
QColor toQColor(platform::COLORREF colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

QRect toQRect(const PixelRect& box) {
    return QRect(box.left, box.top, box.width, box.height);
}

PixelRect toPixelRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// A move comes in steps while the operator drags; this long after the last one it has stopped.
constexpr int RestMilliseconds = 150;

// Before it is mapped, so that the window manager sees it as it opens.
void markForTheWindowManager(QWidget& window) {
    auto* const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr) {
        platform::x11::markCrossWindow(x11->connection(),
                                       static_cast<xcb_window_t>(window.winId()));
    }
}

void keepAboveOthers(QWidget& window) {
    auto* const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr) {
        platform::x11::keepAbove(x11->connection(), static_cast<xcb_window_t>(window.winId()));
    }
}

PixelRect inside(const PixelRect& frame, const PixelRect& area) {
    const std::int32_t left =
        std::max(area.left, std::min(frame.left, area.left + area.width - frame.width));
    const std::int32_t top =
        std::max(area.top, std::min(frame.top, area.top + area.height - frame.height));
    return {left, top, frame.width, frame.height};
}

}  // namespace

CrossWindow::CrossWindow(const LastReports& readings, const Widgets& scale, QWidget* owner)
    // It reads nothing and takes nothing: no focus and no activation, so that the window read
    // stays the one in front, and always above that window.
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      readings_(readings),
      scale_(scale) {
    setWindowTitle(QString::fromLatin1(CrossCaption));
    setObjectName(QStringLiteral("Cross"));
    // Opening it must leave the foreground where it is: that window is the one being read.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the operator window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Every pixel is painted from the layout.
    setAttribute(Qt::WA_OpaquePaintEvent);
    rested_.setSingleShot(true);
    rested_.setInterval(RestMilliseconds);
    connect(&rested_, &QTimer::timeout, this, [this] { keepClear(false); });
    redraw();
}

void CrossWindow::open() {
    redraw();
    QWidget* const owner = parentWidget();
    if (!placed_ && owner != nullptr && owner->isVisible()) {
        // Until the window manager has placed the owner there is nowhere to go beside it.
        QWindow* const ownerWindow = owner->windowHandle();
        if (ownerWindow != nullptr && !ownerWindow->isExposed()) {
            if (!waiting_) {
                ownerWindow->installEventFilter(this);
            }
            waiting_ = true;
            return;
        }
        placeFirst(*owner);
    }
    placed_ = true;
    markForTheWindowManager(*this);
    show();
    keepAboveOthers(*this);
    keepClear(false);
}

void CrossWindow::close() {
    waiting_ = false;
    hide();
    // A window shown again before the server's notices of the last showing and hiding are in
    // would be mapped twice over in Qt's eyes (and left on the screen by some window managers):
    // a held key toggles that fast. The next opening makes a fresh native window instead.
    if (testAttribute(Qt::WA_WState_Created)) {
        destroy();
    }
}

bool CrossWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        // The flag is cleared before open() runs, because open() sets it again if it still has to
        // wait.
        if (std::exchange(waiting_, false)) {
            open();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CrossWindow::placeFirst(const QWidget& owner) {
    if (readings_.place()) {
        keepClear(true);
        return;
    }
    const QScreen* const screen = owner.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect frame = expectedFrame();
    const PixelRect place =
        ui::placeBeside(toPixelRect(owner.frameGeometry()), frame.width(), frame.height(),
                        toPixelRect(screen->availableGeometry()));
    move(place.left, place.top);
}

QRect CrossWindow::expectedFrame() const {
    const QWidget* const owner = parentWidget();
    if (frameGeometry() != geometry() || owner == nullptr || !owner->isVisible()) {
        return frameGeometry();
    }
    const QRect ownerFrame = owner->frameGeometry();
    const QRect ownerInside = owner->geometry();
    return frameGeometry().adjusted(
        ownerFrame.left() - ownerInside.left(), ownerFrame.top() - ownerInside.top(),
        ownerFrame.right() - ownerInside.right(), ownerFrame.bottom() - ownerInside.bottom());
}

void CrossWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) {
        rested_.start();
    }
}

void CrossWindow::keepClear(bool opening) {
    if (isVisible()) {
        // The frame as the window manager drew it may end beyond the screen's work area.
        if (const QScreen* const own = screen()) {
            const PixelRect frame = toPixelRect(frameGeometry());
            const PixelRect within = inside(frame, toPixelRect(own->availableGeometry()));
            if (!(within == frame)) {
                move(within.left, within.top);
            }
        }
    }
    if (!readings_.place()) {
        return;
    }
    const ReadArea read = readAreaOf(*readings_.place());
    const QRect client = toQRect(read.client);
    const QScreen* screen = QGuiApplication::screenAt(client.center());
    if (screen == nullptr) {
        screen = this->screen();
    }
    if (screen == nullptr) {
        return;
    }
    const QWidget* const owner = parentWidget();
    const PixelRect ownerFrame =
        owner != nullptr && owner->isVisible() ? toPixelRect(owner->frameGeometry()) : PixelRect{};
    if (const std::optional<PixelRect> place =
            placeClear(toPixelRect(expectedFrame()), toPixelRect(geometry()),
                       toPixelRect(screen->availableGeometry()), ownerFrame, read, opening)) {
        move(place->left, place->top);
    }
}

void CrossWindow::redraw() {
    layout_ = layoutCross(readings_, scale_.twipsPerPixelX());
    setFixedSize(layout_.width, layout_.height);
    update();
    if (isVisible()) {
        keepClear(false);
    }
}

void CrossWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const FilledRect& rect : layout_.rects) {
        painter.fillRect(toQRect(rect.box), toQColor(rect.colour));
    }
    QFont font = this->font();
    for (const PlacedText& text : layout_.texts) {
        font.setPixelSize(text.pixelHeight);
        painter.setFont(font);
        painter.setPen(toQColor(text.colour));
        painter.drawText(toQRect(text.box),
                         (text.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                         QString::fromStdU16String(text.text));
    }
}

}  // namespace tarnwick::ui::qt
