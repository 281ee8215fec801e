#include "ui/qt/form_window.h"

#include <QClipboard>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace tarnwick::ui::qt {

namespace {

// What a screen that reports no density is taken to have.
constexpr qreal FallbackDpi = 96;

// A label that can be clicked like a tab.
class ClickableLabel : public QLabel {
  public:
    ClickableLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release with the pointer still over the label counts, so dragging off
        // it before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onClick_();
        }
        QLabel::mouseReleaseEvent(event);
    }

  private:
    std::function<void()> onClick_;
};

QString toQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// Zero or a negative density falls back, which also keeps the divisions in twipsPerPixelX() and
// twipsPerPixelY() away from zero.
qreal dpiOrFallback(qreal dpi) {
    return dpi > 0 ? dpi : FallbackDpi;
}

// The pixels that `text` covers when drawn from x = 0: its advance, or more where a glyph reaches
// past it.
int textWidth(const QFontMetrics& metrics, const QString& text) {
    // right() is the last pixel covered, not the one after it: a right edge of 9 means 10 pixels,
    // hence the added 1.
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// How far a glyph reaches left of where `text` starts (as a Y's arm may), in either weight.
int leftOverhang(const QFont& font, const QString& text) {
    // A negative left edge is an overhang: -2 gives 2, and a positive one gives 0. Measuring both
    // weights keeps the margin set in fitCaptions() wide enough when setBold() changes the weight
    // later.
    QFont bold = font;
    bold.setBold(true);
    return std::max({0, -QFontMetrics(font).boundingRect(text).left(),
                     -QFontMetrics(bold).boundingRect(text).left()});
}

// Whether `text` shows whole on `widget` in `font`, by the widget's own style where it draws a
// frame or padding around the text.
bool captionFits(const QWidget& widget, ElementKind kind, const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = textWidth(metrics, text);
    switch (kind) {
        case ElementKind::Label:
            // The overhang counts towards the width because fitCaptions() turns it into a left
            // margin, which takes that much room from the text.
            return leftOverhang(font, text) + width <= widget.width() &&
                   metrics.height() <= widget.height();
        case ElementKind::Frame: {
            QStyleOptionGroupBox option;
            option.initFrom(&widget);
            option.fontMetrics = metrics;
            option.text = text;
            option.textAlignment = Qt::AlignLeft;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.lineWidth = 1;
            // The style decides where the title goes and how much room it gets. The title must lie
            // inside the widget, and its rectangle must be no smaller than the text.
            const QRect label = widget.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, &widget);
            return label.left() >= 0 && label.right() < widget.width() && label.width() >= width &&
                   metrics.height() <= label.height();
        }
        case ElementKind::PushButton: {
            QStyleOptionButton option;
            option.initFrom(&widget);
            option.fontMetrics = metrics;
            option.text = text;
            // Works the other way round from the frame: the style adds its border and padding to
            // the text size, and the sum must fit into the button.
            const QSize needed = widget.style()->sizeFromContents(
                QStyle::CT_PushButton, &option, QSize(width, metrics.height()), &widget);
            return needed.width() <= widget.width() && needed.height() <= widget.height();
        }
        case ElementKind::TextBox:
        case ElementKind::Timer:
            break;
    }
    return true;
}

}  // namespace

void startDrawingThread() {
    // The style draws the frames' edges and the scroll bars as pixmaps and gradients, and Qt's
    // raster engine splits a fill taller than 96 rows over its global pool, one thread per core,
    // which end and start again as they idle. One thread that stays is enough for that; started
    // here, it is there before anything is drawn, so no paint and no tick starts or ends one.
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    QSemaphore started;
    pool.start([&started] { started.release(); });
    started.acquire();
}

FormWindow::FormWindow(platform::Screen& screen, QWidget* parent)
    : QWidget(parent), form_(*this, screen) {
    setWindowTitle(toQString(std::u16string(WindowCaption)));
    const float tppX = twipsPerPixelX();
    const float tppY = twipsPerPixelY();
    resize(twipsToPixels(ClientWidthTwips, tppX), twipsToPixels(ClientHeightTwips, tppY));

    for (const ElementSpec& spec : Elements) {
        QWidget* const parentWidget = spec.parent ? element(*spec.parent) : this;
        const QString text = toQString(std::u16string(spec.text));
        QWidget* widget = nullptr;
        switch (spec.kind) {
            case ElementKind::Label: {
                QLabel* label = nullptr;
                if (spec.clickable) {
                    const bool mouse = spec.id == ElementId::LabelMouse;
                    label = new ClickableLabel(parentWidget, [this, mouse] {
                        mouse ? form_.OnChooseMouse() : form_.OnChoosePreset();
                    });
                } else {
                    label = new QLabel(parentWidget);
                }
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setText(text);
                widget = label;
                break;
            }
            case ElementKind::Frame:
                widget = new QGroupBox(text, parentWidget);
                break;
            case ElementKind::TextBox:
                if (spec.multiLine) {
                    widget = logs_[index(spec.id)].emplace(*parentWidget, spec.text).widget();
                } else {
                    widget = new QLineEdit(text, parentWidget);
                }
                break;
            case ElementKind::PushButton: {
                auto* button = new QPushButton(text, parentWidget);
                button->setAutoDefault(false);
                connect(button, &QPushButton::clicked, this, [this] { form_.OnStartStop(); });
                widget = button;
                break;
            }
            case ElementKind::Timer:
                timer_.setInterval(spec.intervalMs);
                connect(&timer_, &QTimer::timeout, this, [this] { form_.OnTimerTick(); });
                continue;
        }
        widget->setObjectName(
            QString::fromLatin1(spec.name.data(), static_cast<qsizetype>(spec.name.size())));
        const TwipsRect pixels = twipsToPixels(spec.geometry, tppX, tppY);
        widget->setGeometry(pixels.left, pixels.top, pixels.width, pixels.height);
        if (spec.focusOrder < 0) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widget->setVisible(!spec.hidden);
        elements_[index(spec.id)] = widget;
    }
    fitCaptions();

    const std::vector<ElementId> focusable = elementsInFocusOrder();
    for (std::size_t i = 1; i < focusable.size(); ++i) {
        setTabOrder(element(focusable[i - 1]), element(focusable[i]));
    }
    element(focusable.front())->setFocus();

    cross_ = new CrossWindow(form_.lastReports(), *this, this);
    form_.setCrossView(cross_);
    form_.setScheduler(&scheduler_);
    auto* crossKey =
        new QShortcut(QKeySequence(Qt::Key_F8), this, [this] { form_.OnToggleCross(); });
    crossKey->setContext(Qt::ApplicationShortcut);

    timer_.start();
    keys_ = std::make_unique<OperatorKeys>(form_, *this, *element(ElementId::CommandStop));
}

std::u16string FormWindow::text(ElementId id) const {
    QWidget* const widget = element(id);
    const ElementSpec& spec = ui::element(id);
    switch (spec.kind) {
        case ElementKind::Label:
            return static_cast<QLabel*>(widget)->text().toStdU16String();
        case ElementKind::Frame:
            return static_cast<QGroupBox*>(widget)->title().toStdU16String();
        case ElementKind::PushButton:
            return static_cast<QPushButton*>(widget)->text().toStdU16String();
        case ElementKind::TextBox:
            if (spec.multiLine) {
                return logs_[index(id)]->text();
            }
            return static_cast<QLineEdit*>(widget)->text().toStdU16String();
        case ElementKind::Timer:
            break;
    }
    return {};
}

void FormWindow::setText(ElementId id, const std::u16string& text) {
    QWidget* const widget = element(id);
    const ElementSpec& spec = ui::element(id);
    const QString qtext = toQString(text);
    switch (spec.kind) {
        case ElementKind::Label:
            static_cast<QLabel*>(widget)->setText(qtext);
            break;
        case ElementKind::Frame:
            static_cast<QGroupBox*>(widget)->setTitle(qtext);
            break;
        case ElementKind::PushButton:
            static_cast<QPushButton*>(widget)->setText(qtext);
            break;
        case ElementKind::TextBox:
            if (spec.multiLine) {
                logs_[index(id)]->setText(text);
            } else {
                static_cast<QLineEdit*>(widget)->setText(qtext);
            }
            break;
        case ElementKind::Timer:
            break;
    }
}

void FormWindow::editLog(ElementId id, std::size_t cut, const std::u16string& added) {
    logs_[index(id)]->edit(cut, added);
}

void FormWindow::fitCaptions() {
    QFont font = this->font();
    const auto allFit = [&] {
        QFont bold = font;
        bold.setBold(true);
        return std::all_of(Elements.begin(), Elements.end(), [&](const ElementSpec& spec) {
            const QString text = toQString(std::u16string(spec.text));
            return !isCaption(spec.kind) || text.isEmpty() ||
                   (captionFits(*element(spec.id), spec.kind, text, font) &&
                    captionFits(*element(spec.id), spec.kind, text, bold));
        });
    };
    const int initial = QFontInfo(font).pixelSize();
    const QFont given = font;
    largestFittingSize(initial, [&](int pixels) {
        // The font as it is while it fits, so that a size in points stays one.
        font = given;
        if (pixels != initial) {
            font.setPixelSize(pixels);
        }
        return allFit();
    });
    const QFont windowFont = this->font();
    for (const ElementSpec& spec : Elements) {
        QWidget* const widget = element(spec.id);
        if (isCaption(spec.kind)) {
            widget->setFont(font);
            if (spec.kind == ElementKind::Label) {
                // Left-aligned, but far enough in that nothing of the first glyph is cut.
                widget->setContentsMargins(leftOverhang(font, toQString(std::u16string(spec.text))),
                                           0, 0, 0);
            }
        } else if (spec.kind == ElementKind::TextBox) {
            // The boxes keep the window's size rather than their frame's.
            QFont own;
            if (windowFont.pixelSize() > 0) {
                own.setPixelSize(windowFont.pixelSize());
            } else {
                own.setPointSizeF(windowFont.pointSizeF());
            }
            widget->setFont(own);
        }
    }
}

void FormWindow::setBold(ElementId id, bool bold) {
    QWidget* const widget = element(id);
    // Starts from the widget's current font, so the size chosen by fitCaptions() is kept.
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void FormWindow::show(ElementId id) {
    element(id)->show();
}

void FormWindow::hide(ElementId id) {
    element(id)->hide();
}

bool FormWindow::isShown(ElementId id) const {
    // Asks whether the element would be visible if this window were, so the answer does not depend
    // on the window being shown. An element inside a hidden frame counts as hidden.
    return element(id)->isVisibleTo(this);
}

void FormWindow::startTimer() {
    timer_.start();
}

void FormWindow::stopTimer() {
    timer_.stop();
}

bool FormWindow::isTimerRunning() const {
    return timer_.isActive();
}

float FormWindow::twipsPerPixelX() const {
    return twipsPerPixelAt(dpiOrFallback(screen()->logicalDotsPerInchX()));
}

float FormWindow::twipsPerPixelY() const {
    return twipsPerPixelAt(dpiOrFallback(screen()->logicalDotsPerInchY()));
}

void FormWindow::setClipboardText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

}  // namespace tarnwick::ui::qt
