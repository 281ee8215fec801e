#include "ui/qt/form_window.h"

#include <QClipboard>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace tarnwick::ui::qt {

namespace {

constexpr float TwipsPerInch = 1440;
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

qreal dpiOrFallback(qreal dpi) {
    return dpi > 0 ? dpi : FallbackDpi;
}

}  // namespace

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
                    auto* box = new QPlainTextEdit(parentWidget);
                    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    // Tab moves on in the focus order, as in the other boxes.
                    box->setTabChangesFocus(true);
                    widget = box;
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
        if (spec.kind == ElementKind::TextBox && spec.multiLine) {
            setText(spec.id, std::u16string(spec.text));
        }
    }

    const std::vector<ElementId> focusable = elementsInFocusOrder();
    for (std::size_t i = 1; i < focusable.size(); ++i) {
        setTabOrder(element(focusable[i - 1]), element(focusable[i]));
    }
    element(focusable.front())->setFocus();

    cross_ = new CrossWindow(form_.lastReports(), *this, this);
    form_.setCrossView(cross_);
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
                const QString shown = static_cast<QPlainTextEdit*>(widget)->toPlainText();
                const Written& written = written_[index(id)];
                if (shown == written.shown) {
                    return written.text;
                }
                // Edited by the operator: a break typed there is a CR LF, as in any log line.
                QString withBreaks = shown;
                withBreaks.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
                return withBreaks.toStdU16String();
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
                auto* box = static_cast<QPlainTextEdit*>(widget);
                box->setPlainText(qtext);
                written_[index(id)] = Written{text, box->toPlainText()};
            } else {
                static_cast<QLineEdit*>(widget)->setText(qtext);
            }
            break;
        case ElementKind::Timer:
            break;
    }
}

void FormWindow::setBold(ElementId id, bool bold) {
    QWidget* const widget = element(id);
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
    return TwipsPerInch / static_cast<float>(dpiOrFallback(screen()->logicalDotsPerInchX()));
}

float FormWindow::twipsPerPixelY() const {
    return TwipsPerInch / static_cast<float>(dpiOrFallback(screen()->logicalDotsPerInchY()));
}

void FormWindow::setClipboardText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

}  // namespace tarnwick::ui::qt
