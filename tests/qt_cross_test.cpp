// The Qt cross window on a real X server: drawn off screen with QWidget::grab it shows the
// squares, hatching and ticks of the reading it is given; inside the operator window F8 opens and
// closes it without touching the operator window, and it redraws after every reading.
// Saves a picture of it when TARNWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <optional>
#include <string>

#include "reading/covered_scans.h"
#include "support/cross_picture.h"
#include "support/language.h"
#include "support/memory_screen.h"
#include "support/qt_picture.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "ui/element_table.h"
#include "ui/qt/cross_window.h"
#include "ui/qt/form_window.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using ModuleMain::ReadingReport;
using ui::ElementId;
using ui::qt::CrossWindow;
using ui::qt::FormWindow;

TEST(QtCrossWindow, DrawsTheAlternatingColumnsOffScreen) {
    RecordingWidgets scale;  // 15 twips per pixel
    for (const platform::POINT point : {platform::POINT{-10, 100}, platform::POINT{50, 100}}) {
        SCOPED_TRACE(std::to_string(point.x) + ", " + std::to_string(point.y));
        const ReadingReport report = reportOf(alternatingColumns(), point);
        ui::LastReports readings;
        readings.add(report);
        CrossWindow cross(readings, scale);
        cross.redraw();
        EXPECT_EQ(cross.windowTitle(), "Tarnwick - Cross");
        EXPECT_EQ(cross.size(), QSize(408, 539));
        const QImage image = cross.grab().toImage();
        ASSERT_EQ(image.size(), QSize(408, 539));
        EXPECT_TRUE(showsReading(pictureOf(image), report, 15));
        if (point.x < 0) {
            // The column at -10 lies outside: every square of it hatched.
            ASSERT_FALSE(report.vertical.pixels.empty());
            EXPECT_EQ(report.vertical.pixels.front().colour, ReadOutside);
            const QByteArray folder = qgetenv("TARNWICK_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                EXPECT_TRUE(image.save(QString::fromUtf8(folder) + "/cross-window.png"));
            }
        }
        // Some ink in the text lines under the cross.
        const ui::PixelRect line = ui::CrossGeometry(15).textLine(0);
        bool inked = false;
        for (int x = line.left; x < line.left + line.width && !inked; ++x) {
            for (int y = line.top; y < line.top + line.height && !inked; ++y) {
                inked = pictureOf(image)(x, y) == ui::CrossInk;
            }
        }
        EXPECT_TRUE(inked) << "no text under the cross";
    }
}

// The squares of pixels that lay off every monitor carry the layout's dot, as painted.
TEST(QtCrossWindow, DotsTheSquaresOffTheScreen) {
    RecordingWidgets scale;
    const ReadingReport report = reportOf(alternatingColumns(), {50, 100});
    ui::LastReports readings;
    readings.add(report, {}, std::nullopt,
                 reading::coveredScans(report, std::vector<platform::RECT>{{0, 120, 200, 200}}));
    CrossWindow cross(readings, scale);
    cross.redraw();
    const QImage image = cross.grab().toImage();
    EXPECT_TRUE(dotsWhatLayOffTheScreen(pictureOf(image), report, readings.offScreen(), 15));
}

// The layout measures no font; the one the window paints with must fit every text in its box,
// in each language: the covered hint's long ranges above all, and the off-screen hint's word.
TEST(QtCrossWindow, FitsEveryTextInItsBox) {
    RecordingWidgets scale;
    const FakeWindow big =
        FakeWindow::painted(2000, 2000, [](auto x, auto) { return x % 2 ? Blue : Red; });
    const ReadingReport report = reportOf(big, {1300, 1200});
    ui::LastReports covered;
    covered.add(report, reading::coveredScans(
                            report, std::vector<platform::RECT>{{1268, 1168, 1332, 1232}}));
    ui::LastReports offScreen;
    offScreen.add(
        report, {}, std::nullopt,
        reading::coveredScans(report, std::vector<platform::RECT>{{1310, 0, 2000, 2000}}));
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        ASSERT_TRUE(language.entered());
        for (const ui::LastReports* readings : {&covered, &offScreen}) {
            CrossWindow cross(*readings, scale);
            cross.redraw();
            const ui::CrossLayout layout = ui::layoutCross(*readings, 15);
            const bool spanish = locale.rfind("es", 0) == 0;
            const std::u16string columns = readings == &covered ? u"1268-1331" : u"1310-1331";
            ASSERT_EQ(layout.texts.back().text,
                      (spanish ? u"fila 1200 columnas " : u"row 1200 columns ") + columns);
            for (const ui::PlacedText& text : layout.texts) {
                SCOPED_TRACE(std::string(text.text.begin(), text.text.end()));
                QFont font = cross.font();
                font.setPixelSize(text.pixelHeight);
                EXPECT_LE(
                    QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(text.text)),
                    text.box.width);
            }
        }
    }
}

QColor colourOf(platform::COLORREF colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The hints in the system's language, as the window paints them: each hint's box shows the
// picture that the window's font gives for that language's text, and the text fits in it.
TEST(QtCrossWindow, ShowsItsHintsInTheSystemsLanguage) {
    RecordingWidgets scale;
    ui::LastReports readings;
    readings.add(reportOf(FakeWindow::filled(200, 200, Grey), {5, 5}));  // flat, and at the edge
    struct Case {
        const char* locale;
        std::u16string hints[4];  // word and reason of each
    };
    const Case cases[] = {
        {Spanish,
         {u"plano", u"vale para toda zona lisa de este tama\u00F1o", u"borde",
          u"el \u00E1rea cliente acorta un barrido"}},
        {English,
         {u"flat", u"matches any plain area of this size", u"edge",
          u"the client area cuts a scan short"}},
    };
    const ui::CrossGeometry geometry(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const InLanguage language(c.locale);
        ASSERT_TRUE(language.entered()) << "scripts/install-deps.sh generates the locale";
        CrossWindow cross(readings, scale);
        cross.redraw();
        const QImage shown = cross.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QFont font = cross.font();
        font.setPixelSize(geometry.textHeight());
        for (int i = 0; i < 4; ++i) {
            const std::u16string& text = c.hints[i];
            SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
            const bool word = i % 2 == 0;
            const int line = 4 + i / 2;  // under the point, the size and the two scans
            const ui::PixelRect box = word ? geometry.hintWord(line) : geometry.hintReason(line);
            QImage expected(box.width, box.height, QImage::Format_RGB32);
            expected.fill(colourOf(ui::CrossBackground));
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(colourOf(word ? ui::CrossHintInk : ui::CrossInk));
            painter.drawText(QRect(0, 0, box.width, box.height), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdU16String(text));
            painter.end();
            EXPECT_EQ(shown.copy(box.left, box.top, box.width, box.height), expected);
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(text)),
                      box.width);
        }
    }
}

class QtCrossInTheForm : public ::testing::Test {
  protected:
    QtCrossInTheForm() {
        screen.setForeground(screen.addWindow(alternatingColumns()));
        window.move(0, 0);  // room beside it for the cross window
        window.show();
        window.activateWindow();
    }
    ~QtCrossInTheForm() override { window.cross().close(); }

    // Every element's text, boldness and shown setting.
    std::vector<std::string> mainWindowState() {
        std::vector<std::string> state;
        for (const ui::ElementSpec& spec : ui::Elements) {
            if (QWidget* widget = window.element(spec.id)) {
                const std::u16string text = window.text(spec.id);
                state.push_back(std::string(spec.name) + " " +
                                std::string(text.begin(), text.end()) +
                                (widget->font().bold() ? " bold" : "") +
                                (window.isShown(spec.id) ? " shown" : ""));
            }
        }
        state.push_back(QApplication::focusWidget()
                            ? QApplication::focusWidget()->objectName().toStdString()
                            : "no focus");
        return state;
    }

    MemoryScreen screen;
    FormWindow window{screen};
};

TEST_F(QtCrossInTheForm, F8OpensAndClosesItFromEitherWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CrossWindow& cross = window.cross();
    EXPECT_FALSE(cross.isVisible()) << "closed at start";
    const std::vector<std::string> before = mainWindowState();
    const QRect geometry = window.geometry();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cross));
    EXPECT_TRUE(cross.isOpen());
    EXPECT_EQ(cross.windowTitle(), "Tarnwick - Cross");
    // Beside the operator window, which keeps the foreground and everything else.
    EXPECT_GT(cross.frameGeometry().left(), window.frameGeometry().right());
    EXPECT_EQ(cross.frameGeometry().top(), window.frameGeometry().top());
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(mainWindowState(), before);
    EXPECT_EQ(window.geometry(), geometry);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_FALSE(cross.isVisible());
    EXPECT_EQ(mainWindowState(), before);

    // F8 in the cross window itself closes it too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cross));
    cross.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cross));
    QTest::keyClick(&cross, Qt::Key_F8);
    EXPECT_FALSE(cross.isVisible());
}

TEST_F(QtCrossInTheForm, CtrlShiftF8OpensAndClosesItFromAnywhere) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CrossWindow& cross = window.cross();
    ASSERT_EQ(window.keys().statuses()[static_cast<std::size_t>(ui::SystemKeyId::Cross)],
              ui::KeyStatus::Registered);
    const std::vector<std::string> before = mainWindowState();
    auto press = [](const char* keys) {
        QProcess xdotool;
        xdotool.start("xdotool", {"key", keys});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    };
    press("ctrl+shift+F8");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cross.isVisible(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(mainWindowState(), before);
    // With Caps Lock on too, and from the cross window in front.
    cross.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cross));
    press("Caps_Lock");
    press("ctrl+shift+F8");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cross.isVisible(); }, 5000));
    press("Caps_Lock");
}

QStringList qtWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        qtWarnings.push_back(message);
    }
}

// Toggled faster than the window manager answers, as a held Ctrl+Shift+F8 does, it ends as the
// last toggle left it and Qt has nothing to complain of.
TEST_F(QtCrossInTheForm, ToggledQuicklyItStaysQuiet) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CrossWindow& cross = window.cross();
    qtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    // Closed and opened again at once, before the server has said that it is gone.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cross));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cross.isVisible(); }, 5000));
        QTest::qWait(50);
    }
    EXPECT_FALSE(cross.isOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&cross));
    QTest::qWait(500);
    qInstallMessageHandler(previous);
    EXPECT_EQ(qtWarnings, QStringList{});
}

TEST_F(QtCrossInTheForm, RedrawsAfterEveryReading) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CrossWindow& cross = window.cross();
    window.cross().open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cross));
    // "No reading yet" until the first tick: no squares.
    const ui::PixelRect crossing = ui::CrossGeometry(15).square(ui::Scan::Horizontal, 0);
    EXPECT_EQ(pictureOf(cross.grab().toImage())(crossing.left, crossing.top), ui::CrossBackground);

    QTest::mouseClick(window.element(ElementId::LabelFixed), Qt::LeftButton);
    QTest::keyClicks(window.element(ElementId::TextX), "-10");
    QTest::keyClicks(window.element(ElementId::TextY), "100");
    // Real intervals: the ticks come from Timer1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::TextSigns2).empty(); }, 4000));
    EXPECT_TRUE(showsReading(pictureOf(cross.grab().toImage()),
                             reportOf(alternatingColumns(), {-10, 100}), 15));

    // The next reading elsewhere replaces it.
    window.setText(ElementId::TextX, u"50");
    window.setText(ElementId::TextSigns2, u"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.text(ElementId::TextSigns2).empty(); }, 4000));
    EXPECT_TRUE(showsReading(pictureOf(cross.grab().toImage()),
                             reportOf(alternatingColumns(), {50, 100}), 15));
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

}  // namespace
}  // namespace tarnwick::testing
