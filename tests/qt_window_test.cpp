// The Qt front end on a real X server: geometry from the table, start state, focus order, clicks,
// the timer, the log boxes' read-back, texts that show whole, one Qt pixel per X pixel and the
// visual chosen for the display. Saves a screenshot of each mode when TARNWICK_SCREENSHOT_DIR names
// a folder.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "reading/text.h"
#include "support/caption_texts.h"
#include "support/log_edit_cases.h"
#include "support/memory_screen.h"
#include "support/window_layout.h"
#include "ui/element_table.h"
#include "ui/form_texts.h"
#include "ui/qt/form_window.h"
#include "ui/qt/x11_display.h"

namespace tarnwick::testing {
namespace {

using ui::ElementId;
using ui::ElementKind;
using ui::qt::FormWindow;

std::string name(const QWidget* widget) {
    return widget ? widget->objectName().toStdString() : "(none)";
}

class QtWindow : public ::testing::Test {
  protected:
    QtWindow() { showGreyWindow(screen); }

    void showAndActivate() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Shows the window in mouse mode; returns what its log holds once ticks of `reading` have
    // filled it: as many whole readings as its limit takes.
    std::u16string showMouseModeAndFillWith(const std::u16string& reading) {
        showAndActivate();
        click(ElementId::LabelMouse);
        std::u16string full;
        while (full.size() + reading.size() <= ui::LogLimit) {
            full += reading;
        }
        return full;
    }

    template <class T>
    T* widget(ElementId id) {
        auto* typed = dynamic_cast<T*>(window.element(id));
        EXPECT_NE(typed, nullptr) << ui::element(id).name;
        return typed;
    }

    void click(ElementId id) {
        QWidget* target = window.element(id);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Where Tab takes the focus from CommandStop, until it comes back.
    std::vector<std::string> tabOrder() {
        window.element(ElementId::CommandStop)->setFocus();
        std::vector<std::string> order{name(QApplication::focusWidget())};
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const std::string next = name(QApplication::focusWidget());
            if (next == order.front()) {
                break;
            }
            order.push_back(next);
        }
        return order;
    }

    MemoryScreen screen;
    FormWindow window{screen};
};

TEST_F(QtWindow, BuildsEveryElementAtItsTableGeometry) {
    ASSERT_EQ(window.screen()->logicalDotsPerInchX(), 96);
    EXPECT_EQ(window.twipsPerPixelX(), 15);
    EXPECT_EQ(window.twipsPerPixelY(), 15);
    showAndActivate();
    EXPECT_EQ(window.windowTitle(), "Tarnwick");
    EXPECT_EQ(window.size(), QSize(661, 578));

    for (const PixelLayout& row : LayoutAt96Dpi) {
        const ui::ElementSpec& spec = ui::element(row.id);
        QWidget* widget = window.element(row.id);
        ASSERT_NE(widget, nullptr) << spec.name;
        EXPECT_EQ(widget->geometry(),
                  QRect(row.pixels.left, row.pixels.top, row.pixels.width, row.pixels.height))
            << spec.name;
        EXPECT_EQ(name(widget), spec.name);
        const QWidget* parent = spec.parent ? window.element(*spec.parent) : &window;
        EXPECT_EQ(widget->parentWidget(), parent) << spec.name;
        // Hidden at start: the two frames; everything else shows once its page does.
        EXPECT_EQ(widget->isVisibleTo(&window), !spec.hidden && !spec.parent) << spec.name;
        EXPECT_EQ(widget->isVisible(), !spec.hidden && !spec.parent) << spec.name;
    }
    EXPECT_EQ(window.element(ElementId::Timer1), nullptr);
}

// Run by the dense-screen test with QT_FONT_DPI=144: 10 twips per pixel, everything larger.
TEST_F(QtWindow, GrowsOnADenserScreen) {
    if (window.screen()->logicalDotsPerInchX() != 144) {
        GTEST_SKIP() << "needs a 144 dpi screen";
    }
    EXPECT_EQ(window.twipsPerPixelX(), 10);
    EXPECT_EQ(window.twipsPerPixelY(), 10);
    showAndActivate();
    EXPECT_EQ(window.size(), QSize(992, 867));
    EXPECT_EQ(window.element(ElementId::CommandStop)->geometry(), QRect(828, 804, 158, 62));
    EXPECT_EQ(window.element(ElementId::TextSigns)->geometry(), QRect(12, 24, 938, 650));
    for (const PixelLayout& row : LayoutAt144Dpi) {
        const ui::TwipsRect& r = row.pixels;
        EXPECT_EQ(window.element(row.id)->geometry(), QRect(r.left, r.top, r.width, r.height))
            << ui::element(row.id).name;
    }
    window.setText(ElementId::Label3, u"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::Label3).empty(); }, 4000));
    EXPECT_EQ(window.text(ElementId::Label3), u" Twips Per Pixel X: 10");
}

TEST_F(QtWindow, StartsWithTheTableTextsAndSettings) {
    EXPECT_EQ(widget<QLabel>(ElementId::LabelMouse)->text(), "/ Por Mouse \\");
    EXPECT_EQ(widget<QLabel>(ElementId::LabelFixed)->text(), "/ Predefinido \\");
    EXPECT_FALSE(window.element(ElementId::LabelMouse)->font().bold());
    EXPECT_FALSE(window.element(ElementId::LabelFixed)->font().bold());
    EXPECT_EQ(widget<QGroupBox>(ElementId::FrameMouse)->title(),
              "Haga click en la ventana, y posicione el cursor desde donde desea que se tome la "
              "lectura");
    EXPECT_EQ(widget<QGroupBox>(ElementId::FrameFixed)->title(),
              "Indique X e Y central de donde tomar la lectura de la ventana clickeada.");
    EXPECT_EQ(widget<QLabel>(ElementId::Label1)->text(), "X");
    EXPECT_EQ(widget<QLabel>(ElementId::Label2)->text(), "Y");
    for (ElementId log : {ElementId::TextSigns, ElementId::TextSigns2}) {
        auto* box = widget<QPlainTextEdit>(log);
        EXPECT_EQ(box->toPlainText(), "");
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(box->isReadOnly());
    }
    for (ElementId line : {ElementId::TextX, ElementId::TextY}) {
        EXPECT_EQ(widget<QLineEdit>(line)->text(), "");
        EXPECT_FALSE(widget<QLineEdit>(line)->isReadOnly());
    }
    for (ElementId label : {ElementId::Label3, ElementId::Label4, ElementId::LabelSize}) {
        EXPECT_EQ(widget<QLabel>(label)->text(), "");
    }
    EXPECT_EQ(widget<QPushButton>(ElementId::CommandStop)->text(), "Stop");
    EXPECT_TRUE(window.timer().isActive());
    EXPECT_EQ(window.timer().interval(), 2000);
    EXPECT_FALSE(window.timer().isSingleShot());
}

TEST_F(QtWindow, FocusOrderSkipsHiddenPages) {
    showAndActivate();
    EXPECT_EQ(name(QApplication::focusWidget()), "CommandStop");
    EXPECT_EQ(tabOrder(), (std::vector<std::string>{"CommandStop"}));
    click(ElementId::LabelMouse);
    EXPECT_EQ(tabOrder(), (std::vector<std::string>{"CommandStop", "TextSigns"}));
    click(ElementId::LabelFixed);
    EXPECT_EQ(tabOrder(),
              (std::vector<std::string>{"CommandStop", "TextSigns2", "TextX", "TextY"}));
}

TEST_F(QtWindow, ClicksOnTheLabelsAndTheButton) {
    showAndActivate();
    struct Step {
        ElementId clicked;
        bool mouse;   // LabelMouse bold, FrameMouse shown
        bool preset;  // LabelFixed bold, FrameFixed shown
        bool running;
        const char* button;
    };
    const Step steps[] = {
        {ElementId::LabelMouse, true, false, true, "Stop"},
        {ElementId::LabelMouse, true, false, true, "Stop"},
        {ElementId::LabelFixed, false, true, true, "Stop"},
        {ElementId::CommandStop, false, true, false, "Start"},
        {ElementId::CommandStop, false, true, true, "Stop"},
        {ElementId::LabelMouse, true, false, true, "Stop"},
    };
    for (const Step& step : steps) {
        click(step.clicked);
        EXPECT_EQ(window.element(ElementId::LabelMouse)->font().bold(), step.mouse);
        EXPECT_EQ(window.element(ElementId::FrameMouse)->isVisible(), step.mouse);
        EXPECT_EQ(window.element(ElementId::LabelFixed)->font().bold(), step.preset);
        EXPECT_EQ(window.element(ElementId::FrameFixed)->isVisible(), step.preset);
        EXPECT_EQ(window.timer().isActive(), step.running);
        EXPECT_EQ(widget<QPushButton>(ElementId::CommandStop)->text(), step.button);
    }
}

TEST_F(QtWindow, LogBoxesReadBackTheirBreaks) {
    const std::u16string written = u"one\r\ntwo\r\n\nthree\r";
    window.setText(ElementId::TextSigns, written);
    EXPECT_EQ(window.text(ElementId::TextSigns), written);
    window.setText(ElementId::TextSigns2, u"\n" + written);
    EXPECT_EQ(window.text(ElementId::TextSigns2), u"\n" + written);

    // What the operator types reads as CR LF lines.
    window.setText(ElementId::TextSigns, u"a\r\nb");
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "c");
    EXPECT_EQ(window.text(ElementId::TextSigns), u"a\r\nb\r\nc");

    window.setText(ElementId::TextX, u" 7.6");
    EXPECT_EQ(window.text(ElementId::TextX), u" 7.6");
    EXPECT_EQ(widget<QLineEdit>(ElementId::TextX)->text(), " 7.6");
}

TEST_F(QtWindow, LogBoxesReadBackEveryUnitTheyHold) {
    const std::u16string written[] = {
        u"\nIfVisual:1,2,\r\n",  // the second half of a CR LF, left at the start by the cut
        u"a\u00A0b\u2028c\r\n",  // a no-break space and a line separator
        u"\r\r\n\n\n\r\r",
        u"x\u2029y\uFDD0z\uFDD1",  // what Qt's documents otherwise make into block boundaries
        u"\u00A0\u00A0",          u"",
    };
    for (const std::u16string& text : written) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        window.setText(ElementId::TextSigns, text);
        EXPECT_EQ(window.text(ElementId::TextSigns), text);
    }

    // Typed after the lone LF at the start: a no-break space, a line separator (Shift+Enter) and
    // a break (Enter), which reads as CR LF; the lone LF stays one.
    window.setText(ElementId::TextSigns, u"\nab\r\n");
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    box->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_nobreakspace, QChar(0x00A0), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, "c");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "d");
    EXPECT_EQ(window.text(ElementId::TextSigns), u"\nab\r\n\u00A0\u2028c\r\nd");
    // Enter at the start of the second line: the lone LF still ends the first.
    box->moveCursor(QTextCursor::Start);
    box->moveCursor(QTextCursor::NextBlock);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window.text(ElementId::TextSigns), u"\n\r\nab\r\n\u00A0\u2028c\r\nd");
}

// The rule lines of a reading of the grey window at `point`, without the CR LF that the log adds.
std::u16string greyReading(const std::u16string& point) {
    const std::u16string signs(32, u'0');
    return u"IfVisual:" + point + signs + u"\r\nIfVisualForcingSizing:" + point + u"200,150," +
           signs;
}

TEST_F(QtWindow, TicksAppendToExactlyWhatTheLogHolds) {
    showAndActivate();
    // Cut by the next reading between the CR and the LF of its first line break.
    const std::u16string lines = greyReading(u"50,100,");
    const std::size_t tail = ui::LogLimit - (lines.size() + 2) - 1;
    const std::u16string old = u"0123456789\r\n" + std::u16string(tail, u'y');
    window.setText(ElementId::TextSigns, old);
    click(ElementId::LabelMouse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.text(ElementId::TextSigns) != old; }, 4000));
    const std::u16string cut = window.text(ElementId::TextSigns);
    EXPECT_EQ(cut, ui::appendToLog(old, lines));
    EXPECT_EQ(cut.substr(0, 2), u"\ny");

    // The operator adds to it; the next reading goes on from there, unit for unit.
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    box->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_nobreakspace, QChar(0x00A0), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    const std::u16string edited = window.text(ElementId::TextSigns);
    ASSERT_EQ(edited, cut + u"\u00A0\u2028");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.text(ElementId::TextSigns) != edited; }, 4000));
    EXPECT_EQ(window.text(ElementId::TextSigns), ui::appendToLog(edited, lines));
}

// What a log box shows: its text as read back, its blocks with the break before each, where its
// caret and its scroll bar stand and which block is at the top.
struct Shown {
    std::u16string text;
    std::vector<std::pair<QString, int>> blocks;
    int caret = 0;
    int anchor = 0;
    int scroll = 0;
    int scrollMaximum = 0;
    int topBlock = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << "text " << ::testing::PrintToString(std::string(shown.text.begin(), shown.text.end()))
         << ", " << shown.blocks.size() << " blocks, caret " << shown.caret << "/" << shown.anchor
         << ", scroll " << shown.scroll << " of " << shown.scrollMaximum << ", top block "
         << shown.topBlock;
}

// The log is edited in place, and only what changed is drawn anew, yet it shows all that
// replacing its whole text with the same text shows, on the screen too, whether the box is as the
// last tick left it or the operator had moved the caret and the scroll bar before; and what the
// operator does after it goes as it goes after replacing the text.
TEST_F(QtWindow, EditingTheLogShowsWhatReplacingItShows) {
    showAndActivate();
    click(ElementId::LabelMouse);
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    // A caret that blinks would make two pictures of the same box differ.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    box->setFocus();
    // What the screen shows of the box once every repaint has gone to the server.
    const auto onScreen = [&] {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        const QPoint origin = box->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), box->width(), box->height())
            .toImage();
    };
    const auto shown = [&] {
        Shown result;
        result.text = window.text(ElementId::TextSigns);
        const QTextBlock first = box->document()->firstBlock();
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            result.blocks.emplace_back(block.text(), block == first ? -1 : block.userState());
        }
        result.caret = box->textCursor().position();
        result.anchor = box->textCursor().anchor();
        result.scroll = box->verticalScrollBar()->value();
        result.scrollMaximum = box->verticalScrollBar()->maximum();
        result.topBlock = box->cursorForPosition(QPoint(0, 0)).block().blockNumber();
        return result;
    };
    const auto operatorWasHere = [&] {
        box->moveCursor(QTextCursor::End);
        box->moveCursor(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    };
    // What the operator does next: copies it all with Ctrl+A and Ctrl+C, types a line at the end
    // undoes all that can be undone, which brings back the text as it was, every break the kind
    // it was, and redoes it all again.
    struct Next {
        QString dragged;
        QString keyed;
        QString copied;
        std::u16string typed;
        std::u16string undone;
        std::u16string redone;
    };
    const auto copy = [&] {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    const auto operatorGoesOn = [&] {
        Next next;
        // A drag over the first lines, and a selection with Shift and the arrows, each copied.
        QWidget* view = box->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 5));
        QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 3));
        QTest::mouseRelease(view, Qt::LeftButton, {},
                            QPoint(view->width() / 2, view->height() / 3));
        next.dragged = copy();
        box->moveCursor(QTextCursor::Start);
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        next.keyed = copy();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        next.copied = QGuiApplication::clipboard()->text();
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "z");
        next.typed = window.text(ElementId::TextSigns);
        for (int i = 0; i < 8 && box->document()->isUndoAvailable(); ++i) {
            QTest::keySequence(box, QKeySequence::Undo);
        }
        next.undone = window.text(ElementId::TextSigns);
        for (int i = 0; i < 8 && box->document()->isRedoAvailable(); ++i) {
            QTest::keySequence(box, QKeySequence::Redo);
        }
        next.redone = window.text(ElementId::TextSigns);
        return next;
    };
    const std::vector<LogEditCase> rows = logEditCases(greyReading(u"50,100,") + u"\r\n");
    for (const bool operatorFirst : {false, true}) {
        for (const LogEditCase& row : rows) {
            SCOPED_TRACE(::testing::Message()
                         << "cut " << row.cut << " of " << row.old.size()
                         << (operatorFirst ? ", the operator there first" : ""));
            const auto before = [&] {
                window.setText(ElementId::TextSigns, row.old);
                onScreen();
                if (operatorFirst) {
                    operatorWasHere();
                    onScreen();
                }
            };
            const std::u16string edited = row.old.substr(row.cut) + row.added;
            before();
            window.setText(ElementId::TextSigns, edited);
            const QImage replacedPixels = onScreen();
            const Shown replaced = shown();
            EXPECT_EQ(replaced.text, edited);
            const Next goneOn = operatorGoesOn();
            // Enter reads back as CR LF.
            EXPECT_EQ(goneOn.typed, edited + u"\r\nz");

            before();
            window.editLog(ElementId::TextSigns, row.cut, row.added);
            EXPECT_TRUE(onScreen() == replacedPixels);
            EXPECT_EQ(shown(), replaced);
            // Nothing that the edit did can be undone, as after replacing the text.
            EXPECT_FALSE(box->document()->isUndoAvailable());
            const Next next = operatorGoesOn();
            EXPECT_EQ(next.dragged, goneOn.dragged);
            EXPECT_EQ(next.keyed, goneOn.keyed);
            EXPECT_EQ(next.copied, goneOn.copied);
            EXPECT_EQ(next.typed, goneOn.typed);
            EXPECT_EQ(next.undone, edited);
            EXPECT_EQ(goneOn.undone, edited);
            EXPECT_EQ(next.redone, next.typed);
            EXPECT_EQ(goneOn.redone, goneOn.typed);
        }
    }
    QApplication::setCursorFlashTime(flashTime);
}

// Undo and redo give every block back the break it had at that step, also once the operator has
// undone part and typed something else instead, which leaves nothing of the old steps to redo.
TEST_F(QtWindow, UndoAndRedoKeepEachBreakAsItWas) {
    showAndActivate();
    click(ElementId::LabelMouse);
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    box->setFocus();
    const std::u16string log = u"a\rb\nIfVisual:1,2,\n";
    window.setText(ElementId::TextSigns, log);
    const auto keys = [&](QKeySequence::StandardKey key, int times) {
        for (int i = 0; i < times; ++i) {
            QTest::keySequence(box, key);
        }
    };
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "z");
    ASSERT_EQ(window.text(ElementId::TextSigns), log + u"\r\nz");
    keys(QKeySequence::Undo, 2);
    ASSERT_EQ(window.text(ElementId::TextSigns), log);
    // Something else instead: the Enter and the z can no longer be redone.
    box->moveCursor(QTextCursor::Start);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "y");
    const std::u16string typed = u"\r\n\r\ny" + log;
    EXPECT_EQ(window.text(ElementId::TextSigns), typed);
    keys(QKeySequence::Undo, 1);
    EXPECT_EQ(window.text(ElementId::TextSigns), u"\r\n\r\n" + log);
    keys(QKeySequence::Undo, 8);
    EXPECT_EQ(window.text(ElementId::TextSigns), log);
    EXPECT_FALSE(box->document()->isUndoAvailable());
    keys(QKeySequence::Redo, 8);
    EXPECT_EQ(window.text(ElementId::TextSigns), typed);
    keys(QKeySequence::Undo, 8);
    EXPECT_EQ(window.text(ElementId::TextSigns), log);
}

// Paints that a widget receives.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A tick with the log full moves the lines that stay and draws only the one the cut shortened and
// the new ones; the edit test above shows that the screen then shows what replacing the text
// shows.
TEST_F(QtWindow, ATickDrawsOnlyWhatChanged) {
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    const std::u16string reading = greyReading(u"50,100,") + u"\r\n";
    const std::u16string full = showMouseModeAndFillWith(reading);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    };
    window.setText(ElementId::TextSigns, full);
    settle();
    PaintRecorder recorder(*box->viewport());
    window.editLog(ElementId::TextSigns, 100, reading);
    settle();
    const QRect view = box->viewport()->rect();
    std::int64_t area = 0;
    for (const QRect& rect : recorder.painted) {
        area += std::int64_t{rect.width()} * rect.height();
    }
    EXPECT_GT(area, 0);
    // The shortened line and the new ones.
    EXPECT_LT(area * 2, std::int64_t{view.width()} * view.height())
        << "painted " << area << " of " << view.width() << " x " << view.height();
    // Nothing of the empty rows below the text and its margin, which were empty before too.
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    const int textBottom =
        box->cursorRect(end).bottom() + static_cast<int>(box->document()->documentMargin());
    ASSERT_LT(textBottom, view.height());
    EXPECT_LE(recorder.painted.boundingRect().bottom(), textBottom)
        << "painted down to " << recorder.painted.boundingRect().bottom() << " of "
        << view.height();
}

// A tick with the log full tells the document's layout of no change among the lines it keeps,
// so that they keep their layout: only the line the cut shortened and the added lines are laid
// out and shaped again. (Qt's plain text layout forgets every block that a change spans.)
TEST_F(QtWindow, ATickLeavesTheKeptLinesLaidOut) {
    auto* box = widget<QPlainTextEdit>(ElementId::TextSigns);
    const std::u16string reading = greyReading(u"50,100,") + u"\r\n";
    const std::u16string full = showMouseModeAndFillWith(reading);
    window.setText(ElementId::TextSigns, full);
    QTextDocument& document = *box->document();
    // Into the first line, so that it is shortened and every line after it stays.
    const int cut = (document.firstBlock().length() - 1) / 2;
    ASSERT_GT(cut, 0);
    // Before the cut, where the kept lines start; after it, where they end.
    const int keptFrom = document.firstBlock().next().position();
    const int keptUntil = document.characterCount() - 1 - cut;
    struct Change {
        int from;
        int removed;
        int added;
    };
    std::vector<Change> changes;
    const QMetaObject::Connection connection = QObject::connect(
        &document, &QTextDocument::contentsChange, [&](int from, int removed, int added) {
            changes.push_back({from, removed, added});
        });
    window.editLog(ElementId::TextSigns, static_cast<std::size_t>(cut), reading);
    QObject::disconnect(connection);
    EXPECT_EQ(window.text(ElementId::TextSigns),
              full.substr(static_cast<std::size_t>(cut)) + reading);
    ASSERT_FALSE(changes.empty());
    for (const Change& change : changes) {
        SCOPED_TRACE(::testing::Message() << "change at " << change.from << ", " << change.removed
                                          << " removed, " << change.added << " added");
        const bool inShortened = change.from + change.removed <= keptFrom && change.added == 0;
        EXPECT_TRUE(inShortened || change.from >= keptUntil);
    }
}

// Where the text of an element starts and how much room it has, by the element's own style.
struct Room {
    int left = 0;
    int width = 0;
};

Room roomFor(const QWidget& widget, ui::ElementKind kind, const QFont& font, const QString& text) {
    switch (kind) {
        case ElementKind::Frame: {
            QStyleOptionGroupBox option;
            option.initFrom(&widget);
            option.fontMetrics = QFontMetrics(font);
            option.text = text;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = widget.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, &widget);
            // As far from the right edge as the caption starts from the left one.
            return {label.left(), widget.width() - 2 * label.left()};
        }
        case ElementKind::PushButton: {
            const int margin = widget.style()->pixelMetric(QStyle::PM_ButtonMargin);
            return {margin, widget.width() - 2 * margin};
        }
        default:
            return {widget.contentsRect().left(), widget.contentsRect().width()};
    }
}

// Every caption of the table, and what the window writes into its captions later, in the font
// that shows it and in the bold of that font, within its element; the geometry stays the table's.
// Run at 96 dpi here and at 120 and 144 dpi by the tests that set QT_FONT_DPI.
TEST_F(QtWindow, ShowsEveryTextWhole) {
    showAndActivate();
    const float twipsPerPixel = window.twipsPerPixelX();
    const std::vector<std::pair<ElementId, std::u16string>> texts = captionTexts();

    for (const auto& [id, text] : texts) {
        const ui::ElementSpec& spec = ui::element(id);
        QWidget* widget = window.element(id);
        const ui::TwipsRect pixels = ui::twipsToPixels(spec.geometry, twipsPerPixel, twipsPerPixel);
        EXPECT_EQ(widget->geometry(), QRect(pixels.left, pixels.top, pixels.width, pixels.height))
            << spec.name;
        const QString shown = QString::fromStdU16String(text);
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(spec.name) + (bold ? " bold: " : ": ") + shown.toStdString());
            QFont font = widget->font();
            font.setBold(bold);
            const QFontMetrics metrics(font);
            const QRect ink = metrics.boundingRect(shown);
            const Room room = roomFor(*widget, spec.kind, font, shown);
            EXPECT_GE(room.left + ink.left(), 0);
            EXPECT_LE(std::max(metrics.horizontalAdvance(shown), ink.right() + 1), room.width);
            EXPECT_LE(metrics.height(), widget->height());
        }
    }

    // The bold measured above is the one a chosen mode label shows.
    for (const ElementId label : {ElementId::LabelMouse, ElementId::LabelFixed}) {
        QFont bold = window.element(label)->font();
        bold.setBold(true);
        click(label);
        EXPECT_EQ(window.element(label)->font(), bold) << ui::element(label).name;
    }
}

// Run by the tests that set Qt's scale variables, which the program takes out of the environment
// before Qt starts, as this test's main does.
TEST_F(QtWindow, KeepsOneXPixelPerQtPixel) {
    for (const char* factor :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"}) {
        EXPECT_FALSE(qEnvironmentVariableIsSet(factor)) << factor;
    }
    showAndActivate();
    const qreal dpi = window.screen()->logicalDotsPerInchX();
    const float twipsPerPixel = window.twipsPerPixelX();
    EXPECT_FLOAT_EQ(twipsPerPixel, 1440 / static_cast<float>(dpi));
    EXPECT_EQ(window.devicePixelRatio(), 1);
    const QSize client(ui::twipsToPixels(ui::ClientWidthTwips, twipsPerPixel),
                       ui::twipsToPixels(ui::ClientHeightTwips, twipsPerPixel));
    EXPECT_EQ(window.size(), client);

    // What the X server has.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(
            x11->connection(),
            xcb_get_geometry(x11->connection(), static_cast<xcb_window_t>(window.winId())),
            nullptr),
        &std::free);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(QSize(geometry->width, geometry->height), client);

    window.setText(ElementId::Label3, u"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::Label3).empty(); }, 4000));
    EXPECT_EQ(window.text(ElementId::Label3), ui::twipsLineX(twipsPerPixel));
}

TEST(QtVisual, PaintsOnTheDefaultVisualOrAGreyScaleOne) {
    using ui::qt::VisualInfo;
    constexpr std::uint8_t Pseudo = XCB_VISUAL_CLASS_PSEUDO_COLOR;
    constexpr std::uint8_t Grey = XCB_VISUAL_CLASS_GRAY_SCALE;
    constexpr std::uint8_t True = XCB_VISUAL_CLASS_TRUE_COLOR;
    // The 8-bit Xvfb's visuals, in its order.
    const std::vector<VisualInfo> eightBit = {
        {0x21, 8, Pseudo},
        {0x22, 8, Grey},
        {0x23, 8, XCB_VISUAL_CLASS_STATIC_COLOR},
        {0x24, 8, True},
        {0x25, 8, XCB_VISUAL_CLASS_DIRECT_COLOR},
        {0x26, 8, XCB_VISUAL_CLASS_STATIC_GRAY},
    };
    const struct Row {
        const char* name;
        VisualInfo defaultVisual;
        std::vector<VisualInfo> visuals;
        bool paintable;
        std::optional<std::uint32_t> visual;
    } rows[] = {
        {"24-bit TrueColor", {0x21, 24, True}, {{0x21, 24, True}, {0x22, 32, True}}, true, {}},
        {"16-bit TrueColor", {0x21, 16, True}, {{0x21, 16, True}}, true, {}},
        {"8-bit PseudoColor", eightBit[0], eightBit, true, 0x22},
        {"8-bit TrueColor", eightBit[3], eightBit, true, 0x22},
        {"8-bit GrayScale", eightBit[1], eightBit, true, {}},
        {"8-bit PseudoColor beside 24-bit TrueColor",
         eightBit[0],
         {eightBit[0], {0x30, 24, True}},
         true,
         0x30},
        {"8-bit PseudoColor alone", eightBit[0], {eightBit[0]}, false, {}},
        {"8-bit without GrayScale",
         eightBit[0],
         {eightBit[0], eightBit[2], eightBit[3], eightBit[5]},
         false,
         {}},
        {"4-bit StaticGray", {0x21, 4, XCB_VISUAL_CLASS_STATIC_GRAY}, {{0x21, 4, 0}}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ui::qt::VisualChoice choice = ui::qt::chooseVisual(row.defaultVisual, row.visuals);
        EXPECT_EQ(choice.paintable, row.paintable);
        EXPECT_EQ(choice.visual, row.visual);
    }
}

// Saves what the window shows.
void saveScreenshot(QWidget& window, const char* file) {
    const QByteArray folder = qgetenv("TARNWICK_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QString::fromUtf8(folder) + "/" + file)) << file;
}

std::u16string greyLines(const std::u16string& point) {
    const std::u16string signs(32, u'0');
    return u"IfVisual:" + point + signs + u"\r\nIfVisualForcingSizing:" + point + u"200,150," +
           signs + u"\r\n";
}

TEST_F(QtWindow, TheTimerTicksIntoTheChosenLog) {
    showAndActivate();
    click(ElementId::LabelMouse);
    // Real intervals: the ticks come from Timer1, not from the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::TextSigns).empty(); }, 4000));
    EXPECT_EQ(window.text(ElementId::TextSigns), greyLines(u"50,100,"));
    EXPECT_EQ(window.text(ElementId::Label3), u" Twips Per Pixel X: 15");
    EXPECT_EQ(window.text(ElementId::Label4), u" Twips Per Pixel Y: 15");
    EXPECT_EQ(window.text(ElementId::LabelSize), u"WndWidth=200, WndHeight=150");
    saveScreenshot(window, "mouse-mode.png");

    click(ElementId::LabelFixed);
    QTest::keyClicks(window.element(ElementId::TextX), "120");
    QTest::keyClicks(window.element(ElementId::TextY), "40");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::TextSigns2).empty(); }, 4000));
    EXPECT_EQ(window.text(ElementId::TextSigns2), greyLines(u"120,40,"));
    EXPECT_EQ(window.text(ElementId::TextSigns), greyLines(u"50,100,"));
    saveScreenshot(window, "preset-mode.png");
}

std::size_t threadCount() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Showing the window and its first page starts no thread, and ticking starts none and ends none.
TEST_F(QtWindow, ShowingAndTickingKeepTheThreads) {
    const std::size_t beforeShown = threadCount();
    showAndActivate();
    click(ElementId::LabelMouse);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    };
    settle();
    const std::size_t shown = threadCount();
    EXPECT_EQ(shown, beforeShown);
    for (int i = 0; i < 1000; ++i) {
        QMetaObject::invokeMethod(const_cast<QTimer*>(&window.timer()), "timeout");
        settle();
    }
    EXPECT_EQ(window.text(ElementId::TextSigns).size(), ui::LogLimit);
    EXPECT_EQ(threadCount(), shown);
}

}  // namespace
}  // namespace tarnwick::testing
