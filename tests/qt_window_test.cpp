// The Qt front end on a real X server: geometry from the table, start state, focus order, clicks,
// the timer and the log boxes' read-back. Saves a screenshot of each mode when
// TARNWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <string>
#include <vector>

#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/window_layout.h"
#include "ui/element_table.h"
#include "ui/qt/form_window.h"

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

}  // namespace
}  // namespace tarnwick::testing
