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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <string_view>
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

// What a log box's document turns into a boundary between two blocks. Each block remembers in its
// user state which of these came before it, so that the text reads back as it was written; a
// block the operator starts with Enter has the state -1, and its break reads back as CR LF.
constexpr std::array<std::u16string_view, 6> BlockBreaks{u"\r\n",   u"\n",     u"\r",
                                                         u"\u2029", u"\uFDD0", u"\uFDD1"};

int blockState(std::size_t breakIndex) {
    return breakIndex == 0 ? -1 : static_cast<int>(breakIndex);
}

std::u16string_view blockBreak(int state) {
    return state > 0 && static_cast<std::size_t>(state) < BlockBreaks.size()
               ? BlockBreaks[static_cast<std::size_t>(state)]
               : BlockBreaks[0];
}

// A text as a document holds it: the runs between its breaks, and for each break the state of
// the block it starts.
struct Blocks {
    std::vector<std::u16string_view> runs;  // one more than states
    std::vector<int> states;
};

Blocks splitBlocks(std::u16string_view text) {
    Blocks blocks;
    std::size_t runStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::u16string_view rest = text.substr(at);
        const auto found = std::find_if(BlockBreaks.begin(), BlockBreaks.end(),
                                        [&](std::u16string_view b) { return rest.starts_with(b); });
        if (found == BlockBreaks.end()) {
            ++at;
            continue;
        }
        blocks.runs.push_back(text.substr(runStart, at - runStart));
        blocks.states.push_back(blockState(static_cast<std::size_t>(found - BlockBreaks.begin())));
        at += found->size();
        runStart = at;
    }
    blocks.runs.push_back(text.substr(runStart));
    return blocks;
}

void setLogText(QPlainTextEdit& box, std::u16string_view text) {
    const Blocks split = splitBlocks(text);
    QString blocks;
    blocks.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < split.runs.size(); ++i) {
        if (i > 0) {
            blocks.append(QLatin1Char('\n'));
        }
        blocks.append(QStringView(split.runs[i]));
    }

    box.setPlainText(blocks);
    QTextBlock block = box.document()->firstBlock();
    block.setUserState(-1);
    for (const int state : split.states) {
        block = block.next();
        block.setUserState(state);
    }
}

void removeFront(QTextCursor& cursor, int end) {
    cursor.setPosition(0);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Drops the first `units` of the text that logText() reads.
void cutLogFront(QTextDocument& document, QTextCursor& cursor, std::size_t units) {
    std::size_t remaining = units;
    for (QTextBlock block = document.firstBlock(); block.isValid() && remaining > 0;
         block = block.next()) {
        const auto length = static_cast<std::size_t>(block.length() - 1);
        if (remaining <= length) {
            removeFront(cursor, block.position() + static_cast<int>(remaining));
            return;
        }
        remaining -= length;
        const QTextBlock next = block.next();
        if (!next.isValid()) {
            removeFront(cursor, block.position() + static_cast<int>(length));
            return;
        }
        const std::size_t breakLength = blockBreak(next.userState()).size();
        if (remaining < breakLength) {
            // Between the CR and the LF of a break: the LF stays and now starts the text.
            removeFront(cursor, next.position() - 1);
            document.firstBlock().next().setUserState(blockState(1));
            return;
        }
        remaining -= breakLength;
        if (remaining == 0) {
            removeFront(cursor, next.position());
        }
    }
}

// Appends `added` as setLogText() would have read it after the text the document holds.
void appendLogText(QTextDocument& document, QTextCursor& cursor, std::u16string_view added) {
    const Blocks split = splitBlocks(added);
    cursor.movePosition(QTextCursor::End);
    std::size_t first = 0;
    QTextBlock last = document.lastBlock();
    // A CR that ends the text and an LF that starts what follows are one CR LF.
    if (!split.states.empty() && split.runs.front().empty() && split.states.front() == 1 &&
        last != document.firstBlock() && last.length() == 1 && last.userState() == 2) {
        last.setUserState(blockState(0));
        first = 1;
    }
    cursor.insertText(QString::fromUtf16(split.runs[first].data(),
                                         static_cast<qsizetype>(split.runs[first].size())));
    for (std::size_t i = first; i < split.states.size(); ++i) {
        cursor.insertBlock();
        cursor.block().setUserState(split.states[i]);
        cursor.insertText(QString::fromUtf16(split.runs[i + 1].data(),
                                             static_cast<qsizetype>(split.runs[i + 1].size())));
    }
}

// Keeps each block's shaped glyphs after its layout, so that a repaint of lines that did not
// change draws them again without shaping them anew; a log holds too little for the memory to
// matter.
void keepGlyphs(QTextDocument& document) {
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
    }
}

// The same text, caret and scroll position as setLogText() of the edited text would give, with
// only the cut and the added text laid out anew.
void editLogText(QPlainTextEdit& box, std::size_t cut, std::u16string_view added) {
    QTextDocument& document = *box.document();
    // Replacing the text would forget what could be undone; so does this.
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cutLogFront(document, cursor, cut);
    appendLogText(document, cursor, added);
    cursor.endEditBlock();
    keepGlyphs(document);
    document.setUndoRedoEnabled(true);
    box.setTextCursor(QTextCursor(&document));
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->minimum());
}

// Block texts hold no-break spaces and line separators as they are, which toPlainText() does not.
std::u16string logText(const QPlainTextEdit& box) {
    std::u16string text;
    const QTextBlock first = box.document()->firstBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block != first) {
            text += blockBreak(block.userState());
        }
        text += block.text().toStdU16String();
    }
    return text;
}

// The pixels that `text` covers when drawn from x = 0: its advance, or more where a glyph reaches
// past it.
int textWidth(const QFontMetrics& metrics, const QString& text) {
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// How far a glyph reaches left of where `text` starts (as a Y's arm may), in either weight.
int leftOverhang(const QFont& font, const QString& text) {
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
                return logText(*static_cast<QPlainTextEdit*>(widget));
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
                setLogText(*static_cast<QPlainTextEdit*>(widget), text);
            } else {
                static_cast<QLineEdit*>(widget)->setText(qtext);
            }
            break;
        case ElementKind::Timer:
            break;
    }
}

void FormWindow::editLog(ElementId id, std::size_t cut, const std::u16string& added) {
    editLogText(*static_cast<QPlainTextEdit*>(element(id)), cut, added);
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
    return twipsPerPixelAt(dpiOrFallback(screen()->logicalDotsPerInchX()));
}

float FormWindow::twipsPerPixelY() const {
    return twipsPerPixelAt(dpiOrFallback(screen()->logicalDotsPerInchY()));
}

void FormWindow::setClipboardText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

}  // namespace tarnwick::ui::qt
