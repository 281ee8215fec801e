// The real program on its own X server with openbox, driven by xdotool as an operator would: over
// a fixture window of known pixels its logs hold exactly the lines those pixels imply, read back
// through the clipboard; its system-wide keys work with the fixture in front, also when another
// client holds one of them. Without an X display it says so in one line and fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "support/cross_picture.h"
#include "support/memory_screen.h"
#include "support/program_session.h"
#include "support/qt_picture.h"
#include "support/readings.h"
#include "support/x11/key_client.h"

namespace {

namespace x11 = tarnwick::testing::x11;
using x11::KeyClient;

QString program;  // the tarnwick executable, from the command line

// Columns alternating red and blue: down one column nothing changes, along a row every pixel does.
class StripedWindow : public QWidget {
  public:
    StripedWindow() : image_(200, 150, QImage::Format_RGB32) {
        for (int y = 0; y < image_.height(); ++y) {
            for (int x = 0; x < image_.width(); ++x) {
                image_.setPixel(x, y, x % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
            }
        }
        setWindowTitle("fixture");
        setFixedSize(image_.size());
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

  private:
    QImage image_;
};

// Runs a helper tool and gives its output without the final line break.
QString run(const QString& tool, const QStringList& arguments) {
    return tarnwick::testing::runTool(tool, arguments);
}

void xdotool(const QStringList& arguments) {
    run("xdotool", arguments);
}

// Where to click, in pixels of the operator window at 96 dpi.
constexpr const char* LabelMouse[] = {"56", "16"};
constexpr const char* TextSigns[] = {"300", "250"};  // inside FrameMouse
constexpr const char* CommandStop[] = {"604", "556"};

// Not --sync: xdotool would wait for a motion that never comes when the pointer is there already.
// The server handles the move before the click all the same.
void click(const QString& window, const char* const (&at)[2]) {
    xdotool({"mousemove", "--window", window, at[0], at[1], "click", "1"});
}

// The two rule lines that a reading of the fixture at `point` gives.
QStringList fixtureLines(const QString& point, const QString& signs) {
    return {"IfVisual:" + point + signs, "IfVisualForcingSizing:" + point + "200,150," + signs};
}

// Copies the text of the log box at `at` through the clipboard, with the breaks as plain line
// feeds. The timer must be stopped, or a tick would read the operator window meanwhile.
QString copyLog(const QString& window, const char* const (&at)[2]) {
    // Without a window manager there is no activating, and the click gives the focus.
    QProcess activate;
    activate.start("xdotool", {"windowactivate", "--sync", window});
    EXPECT_TRUE(activate.waitForFinished(20000));
    click(window, at);
    return tarnwick::testing::copyThroughClipboard();
}

class Program : public ::testing::Test {
  protected:
    ~Program() override {
        if (tarnwick.state() != QProcess::NotRunning) {
            tarnwick.terminate();
            if (!tarnwick.waitForFinished(5000)) {
                tarnwick.kill();
                tarnwick.waitForFinished(5000);
            }
        }
    }

    // Starts the program and gives its window's id once it is on the screen.
    QString startTarnwick() {
        tarnwick.start(program, {});
        EXPECT_TRUE(tarnwick.waitForStarted());
        return run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Tarnwick$"})
            .split('\n')
            .front();
    }

    QProcess tarnwick;
};

// The operator's session itself (both pages, Stop and Start, a blank Y) is the one tarnwick.exe
// goes through as well: support/operator_session.sh, run here by support/linux_end_to_end.sh.

// A click on the bare desktop leaves no window in the foreground: each tick logs an empty line.
TEST_F(Program, LogsAnEmptyLineForTheBareDesktop) {
    const QString window = startTarnwick();
    click(window, LabelMouse);
    // Untrimmed: the empty lines are what is looked for.
    const auto untrimmedLog = [&] {
        copyLog(window, TextSigns);
        QProcess clipboard;
        clipboard.start("xclip", {"-o", "-selection", "clipboard"});
        EXPECT_TRUE(clipboard.waitForFinished(20000));
        return QString::fromUtf8(clipboard.readAllStandardOutput()).remove('\r');
    };
    const auto emptyLine = [](const QString& log) {
        return log.startsWith("\n") || log.contains("\n\n");
    };
    // Until a tick has seen the desktop. Each look at the log brings the operator window to the
    // front, so the desktop is clicked again before the next: the bottom right corner of the
    // 1280 x 1024 screen, where no window reaches. A look comes only after one interval of the
    // timer, or it could bring the operator window back before any tick.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            xdotool({"mousemove", "1270", "1010", "click", "1"});
            QTest::qWait(2100);
            return emptyLine(untrimmedLog());
        },
        60000));
    click(window, CommandStop);
    const QString log = untrimmedLog();
    // Ticks while the operator window was in front read it; those between read nothing.
    EXPECT_TRUE(emptyLine(log)) << log.toStdString();
    EXPECT_FALSE(log.contains(",1,1,")) << log.toStdString();
}

// The operator window as an operator sees it, in root coordinates.
struct OperatorWindow {
    QString id;
    QPoint origin;  // of the client area

    static OperatorWindow find() {
        OperatorWindow window;
        window.id = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Tarnwick$"})
                        .split('\n')
                        .front();
        // Where the client area's corner lies: the pointer put there says.
        xdotool({"mousemove", "--sync", "--window", window.id, "0", "0"});
        const QRegularExpressionMatch at =
            QRegularExpression("x:(\\d+) y:(\\d+)").match(run("xdotool", {"getmouselocation"}));
        window.origin = QPoint(at.captured(1).toInt(), at.captured(2).toInt());
        return window;
    }

    // What the screen shows of CommandStop.
    QImage commandStop() const {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x() + 552, origin.y() + 536, 105, 41)
            .toImage();
    }
};

// The keys as xdotool presses them: into whichever window has the focus.
void press(const char* keys) {
    xdotool({"key", keys});
}

// What the clipboard holds as text; empty when nobody holds it.
QString clipboard() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    EXPECT_TRUE(xclip.waitForFinished(5000));
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void setClipboard(const QString& text) {
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", "clipboard"});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    // Its child process serves the selection until another client takes it.
    ASSERT_TRUE(xclip.waitForFinished(5000));
}

// The newest pair as copy-the-last-reading puts it on the clipboard: CR LF between, nothing after.
QString pair(const QStringList& lines) {
    return lines.join("\r\n");
}

// Presses Ctrl+Shift+F11 until the clipboard holds `expected`; how long that took, or nothing
// after `limit` milliseconds.
std::optional<qint64> copiedWithin(const QString& expected, int limit = 6000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit) {
        press("ctrl+shift+F11");
        if (clipboard() == expected) {
            return clock.elapsed();
        }
        QTest::qWait(20);
    }
    return std::nullopt;
}

class Keys : public Program {
  protected:
    void startWithTheFixtureInFront() {
        startWithTheFixtureAt(800, 300);
        activateFixture();
    }
    // In mouse mode, with the fixture shown at (x, y).
    void startWithTheFixtureAt(int x, int y) {
        tarnwick.start(program, {});
        ASSERT_TRUE(tarnwick.waitForStarted());
        window = OperatorWindow::find();
        click(window.id, LabelMouse);
        fixture.move(x, y);
        fixture.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture));
        fixtureId = QString::number(fixture.winId());
    }
    // In front, and painted again: this process paints it, while it is not waiting for a tool.
    void activateFixture() {
        xdotool({"windowactivate", "--sync", fixtureId});
        QTest::qWait(300);
    }
    void pointAt(const char* x, const char* y) {
        xdotool({"mousemove", "--sync", "--window", fixtureId, x, y});
    }

    OperatorWindow window;
    StripedWindow fixture;
    QString fixtureId;
    const QString at50x100 =
        pair(fixtureLines("50,100,", QString(16, '0') + "2" + QString(15, '4')));
    const QString at20x30 = pair(fixtureLines("20,30,", QString(17, '0') + QString(12, '4')));
    const QString at120x40 = pair(fixtureLines("120,40,", QString(17, '0') + QString(15, '4')));
};

// With the fixture in front all along: Start/Stop, read now while stopped and while running, and
// copy the last reading, read back with xclip.
TEST_F(Keys, WorkFromAnotherWindowInFront) {
    startWithTheFixtureInFront();
    pointAt("50", "100");
    const QImage running = window.commandStop();

    // Stop: the button's text changes, and so does nothing else: the ticks stop.
    press("ctrl+shift+F10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.commandStop() != running; }, 5000));
    const QImage stopped = window.commandStop();
    // Whatever the ticks logged before the stop, read now logs the reading at the cursor.
    setClipboard("before");
    press("ctrl+shift+F9");
    const std::optional<qint64> stoppedRead = copiedWithin(at50x100);
    ASSERT_TRUE(stoppedRead) << clipboard().toStdString();
    // For more than a full interval, copying never gives the new spot: no tick reads it.
    pointAt("20", "30");
    EXPECT_FALSE(copiedWithin(at20x30, 2500));
    EXPECT_EQ(clipboard(), at50x100);

    // Start: the button reads as it did, and the ticks read the new spot by themselves.
    press("ctrl+shift+F10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.commandStop() == running; }, 5000));
    EXPECT_TRUE(copiedWithin(at20x30));

    // Read now while the timer runs.
    pointAt("120", "40");
    press("ctrl+shift+F9");
    const std::optional<qint64> runningRead = copiedWithin(at120x40);
    EXPECT_TRUE(runningRead);
    // Exactly the pair, as text with CR LF, nothing after.
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"}).toUtf8(),
              at120x40.toUtf8());
    // The pair as it was copied is a rule that --check takes whole.
    EXPECT_EQ(run(program, {"--check", clipboard(), "--window", fixtureId}), "match");
    std::printf(
        "read now to the pair on the clipboard: %lld ms stopped, %lld ms running "
        "(including the Ctrl+Shift+F11 and xclip round trips)\n",
        static_cast<long long>(stoppedRead.value_or(-1)),
        static_cast<long long>(runningRead.value_or(-1)));

    // A click on the button gives the very text that the key gave.
    click(window.id, CommandStop);
    activateFixture();
    pointAt("50", "100");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.commandStop() == stopped; }, 5000));

    // Inside Tarnwick, with the focus in its log box, Ctrl+Shift+C copies the same way.
    press("ctrl+shift+F9");
    ASSERT_TRUE(copiedWithin(at50x100)) << clipboard().toStdString();
    setClipboard("before");
    xdotool({"windowactivate", "--sync", window.id});
    click(window.id, TextSigns);
    xdotool({"key", "ctrl+shift+c"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard() == at50x100; }, 5000));
    EXPECT_EQ(tarnwick.state(), QProcess::Running);
}

// The tooltip of CommandStop as the screen shows it for `text` from this process's own Qt: the
// same toolkit, style and fonts as the program's.
QImage tooltipImage(const QPoint& at, const QString& text, QRect& where) {
    QToolTip::showText(at, text);
    QWidget* tip = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->inherits("QTipLabel") && widget->isVisible()) {
                    tip = widget;
                }
            }
            return tip != nullptr;
        },
        5000));
    EXPECT_TRUE(tip && QTest::qWaitForWindowExposed(tip));
    QTest::qWait(200);
    where = tip ? tip->geometry() : QRect();
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                             .toImage();
    QToolTip::hideText();
    QTest::qWait(300);
    return image;
}

// Under every window manager, and without one, the window read is the one clicked last: the
// fixture once it is clicked, the operator window once it is, never the window that merely kept
// the focus.
TEST_F(Keys, TheWindowClickedLastIsRead) {
    // Clear of the operator window wherever a window manager puts it, so that neither covers the
    // other when it is raised.
    ASSERT_NO_FATAL_FAILURE(startWithTheFixtureAt(1040, 60));

    xdotool({"mousemove", "--window", fixtureId, "50", "100", "click", "1"});
    EXPECT_TRUE(copiedWithin(at50x100, 20000));
    // A click into the operator window: it reads itself at the cursor, its own client size.
    click(window.id, LabelMouse);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            press("ctrl+shift+F11");
            return clipboard().contains("IfVisualForcingSizing:56,16,661,578,");
        },
        20000))
        << clipboard().toStdString();
    xdotool({"mousemove", "--window", fixtureId, "20", "30", "click", "1"});
    EXPECT_TRUE(copiedWithin(at20x30, 20000)) << clipboard().toStdString();
}

// Another client holds Ctrl+Shift+F10 before Tarnwick starts: the other two keys work, one line
// on standard error says so, and the tooltip of CommandStop marks the key.
TEST_F(Keys, AKeyAnotherClientHoldsShowsInTheTooltip) {
    KeyClient holder;
    const std::uint8_t f10 = holder.keycodeOf(x11::KeysymF10);
    ASSERT_TRUE(holder.grab(f10, x11::ControlShift));
    startWithTheFixtureInFront();

    // Start/Stop goes to the holder: the ticks go on.
    pointAt("50", "100");
    const QImage running = window.commandStop();
    press("ctrl+shift+F10");
    pointAt("20", "30");
    EXPECT_TRUE(copiedWithin(at20x30));
    EXPECT_TRUE(window.commandStop() == running);
    // Read now and copy work, here with the timer stopped by a click.
    click(window.id, CommandStop);
    activateFixture();
    pointAt("120", "40");
    press("ctrl+shift+F9");
    EXPECT_TRUE(copiedWithin(at120x40)) << clipboard().toStdString();

    const QString said = QString::fromUtf8(tarnwick.readAllStandardError());
    EXPECT_TRUE(
        said.contains("tarnwick: teclas del sistema no registradas: Ctrl+Shift+F10 (la usa "
                      "otro programa); Tarnwick sigue sin ellas\n"))
        << said.toStdString();
    EXPECT_EQ(said.count("teclas del sistema"), 1) << said.toStdString();

    // The tooltip: shown for the window in front, with the mouse resting on the button.
    const QPoint onButton = window.origin + QPoint(600, 550);
    QRect where;
    const QImage marked =
        tooltipImage(onButton + QPoint(1, 1),
                     "Ctrl+Shift+F9: leer ahora\n"
                     "Ctrl+Shift+F10: Start / Stop (no disponible: la usa otro programa)\n"
                     "Ctrl+Shift+F11: copiar la \u00FAltima lectura\n"
                     "Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\n"
                     "Ctrl+Shift+F7: sugerir un punto",
                     where);
    QRect unmarkedWhere;
    const QImage unmarked = tooltipImage(onButton + QPoint(1, 1),
                                         "Ctrl+Shift+F9: leer ahora\n"
                                         "Ctrl+Shift+F10: Start / Stop\n"
                                         "Ctrl+Shift+F11: copiar la \u00FAltima lectura\n"
                                         "Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\n"
                                         "Ctrl+Shift+F7: sugerir un punto",
                                         unmarkedWhere);
    ASSERT_NE(marked, unmarked);
    xdotool({"windowactivate", "--sync", window.id});
    xdotool({"mousemove", "--sync", QString::number(onButton.x()), QString::number(onButton.y())});
    xdotool({"mousemove", "--sync", QString::number(onButton.x() + 1),
             QString::number(onButton.y() + 1)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QGuiApplication::primaryScreen()
                       ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                       .toImage() == marked;
        },
        5000));
}

// The first visible window whose whole name is `name`, waiting for one to appear.
QString windowNamed(const char* name) {
    return run("xdotool", {"search", "--sync", "--onlyvisible", "--name", name})
        .split('\n')
        .front();
}

// What the screen shows of a window's client area.
tarnwick::testing::PictureAt pictureOfWindow(const QString& window) {
    return tarnwick::testing::pictureOf(
        QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage());
}

// The fixture's reading at (50, 100) as the cross window must show it.
tarnwick::ModuleMain::ReadingReport fixtureReport() {
    tarnwick::testing::MemoryScreen screen;
    screen.setForeground(screen.addWindow(tarnwick::testing::alternatingColumns(200, 150)));
    return tarnwick::testing::reportOf(screen, {50, 100}).value();
}

// Whether a window whose whole name is `name` is shown now.
bool isShown(const char* name) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", name});
    return search.waitForFinished(10000) && search.exitCode() == 0;
}

class Cross : public Program {
  protected:
    // The program in mouse mode at (50, 100) of the fixture, which is in front and clear of both
    // of the program's windows.
    void startOverTheFixture(const QStringList& arguments) {
        tarnwick.start(program, arguments);
        ASSERT_TRUE(tarnwick.waitForStarted());
        window = windowNamed("^Tarnwick$");
        // On this screen there is no room beside the operator window where the window manager
        // puts it; the operator moves it aside.
        xdotool({"windowmove", "--sync", window, "0", "0"});
        fixture.move(40, 840);
        fixture.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture));
        fixtureId = QString::number(fixture.winId());
        click(window, LabelMouse);
        xdotool({"mousemove", "--sync", "--window", fixtureId, "50", "100"});
        xdotool({"windowactivate", "--sync", fixtureId});
    }

    // Whether the cross window shows the fixture's reading within `milliseconds`.
    ::testing::AssertionResult showsTheFixture(const QString& cross, int milliseconds) {
        const tarnwick::ModuleMain::ReadingReport expected = fixtureReport();
        auto shows = [&] {
            return tarnwick::testing::showsReading(pictureOfWindow(cross), expected, 15);
        };
        if (QTest::qWaitFor([&] { return bool(shows()); }, milliseconds)) {
            return ::testing::AssertionSuccess();
        }
        return shows();
    }

    QString window;
    StripedWindow fixture;
    QString fixtureId;
};

// Started with --cross, the cross window shows the fixture's colours within a tick or two; closing
// the operator window ends the program, cross window and all.
TEST_F(Cross, OpensAtStartWithCrossAndGoesWithTheOperatorWindow) {
    startOverTheFixture({"--cross"});
    EXPECT_TRUE(showsTheFixture(windowNamed("^Tarnwick - Cross$"), 5000));

    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(tarnwick.waitForFinished(5000)) << "the cross window kept the program running";
    EXPECT_EQ(tarnwick.exitCode(), 0);
}

// With the fixture in front all along, Ctrl+Shift+F8 opens the cross window, which shows the
// fixture's colours within a tick, and a second press closes it.
TEST_F(Cross, CtrlShiftF8OpensAndClosesItWithTheFixtureInFront) {
    startOverTheFixture({});
    EXPECT_FALSE(isShown("^Tarnwick - Cross$"));

    xdotool({"key", "ctrl+shift+F8"});
    EXPECT_TRUE(showsTheFixture(windowNamed("^Tarnwick - Cross$"), 2500));
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), fixtureId) << "the fixture stays in front";

    xdotool({"key", "ctrl+shift+F8"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isShown("^Tarnwick - Cross$"); }, 5000));
    EXPECT_EQ(tarnwick.state(), QProcess::Running);
}

// Where a window's client area lies on the screen, as the X server has it.
QRect clientAreaOf(const QString& window) {
    const QString geometry = run("xdotool", {"getwindowgeometry", window});
    const QRegularExpressionMatch position =
        QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(geometry);
    const QRegularExpressionMatch size =
        QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(),
                 size.captured(1).toInt(), size.captured(2).toInt());
}

// Dragged over the window read, the cross window moves clear after the next reading, leaving the
// foreground where it was; the reading after that is the fixture's alone, as the oracle has it.
TEST_F(Cross, MovesClearOfTheWindowReadAndThenReadsItAlone) {
    startOverTheFixture({"--cross"});
    const QString cross = windowNamed("^Tarnwick - Cross$");
    ASSERT_TRUE(showsTheFixture(cross, 5000));
    const QRect client(fixture.mapToGlobal(QPoint(0, 0)), fixture.size());

    xdotool({"windowmove", "--sync", cross, "0", "700"});
    ASSERT_TRUE(clientAreaOf(cross).intersects(client));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clientAreaOf(cross).intersects(client); }, 20000))
        << "still over the fixture";
    EXPECT_TRUE(showsTheFixture(cross, 20000));
    EXPECT_FALSE(clientAreaOf(cross).intersects(clientAreaOf(window))) << "over the main window";
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), fixtureId) << "the fixture stays in front";
}

// A window that no window manager handles, as a menu or a tooltip, held over the scans: the
// squares of the pixels under it are dotted, the others not.
TEST_F(Cross, DotsTheSquaresThatAMenuCovers) {
    startOverTheFixture({"--cross"});
    const QString cross = windowNamed("^Tarnwick - Cross$");
    ASSERT_TRUE(showsTheFixture(cross, 5000));
    QWidget menu(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    menu.setAttribute(Qt::WA_ShowWithoutActivating);
    menu.setStyleSheet("background: yellow");
    // Over rows 80 ... 119 of column 50.
    menu.setGeometry(QRect(fixture.mapToGlobal(QPoint(40, 80)), QSize(60, 40)));
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const tarnwick::ui::CrossGeometry geometry(15);
    auto dotted = [&](std::int32_t row) {
        const tarnwick::ui::PixelRect square =
            geometry.square(tarnwick::ui::Scan::Vertical, row - 100);
        return pictureOfWindow(cross)(square.left + square.width / 2,
                                      square.top + square.height / 2) ==
               tarnwick::ui::CrossCoveredInk;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return dotted(90) && dotted(119); }, 20000));
    EXPECT_FALSE(dotted(79));
    EXPECT_FALSE(dotted(120));
    // The fixture alone gives no hint; with the menu over it one, in the hint's own ink, right
    // under the signs.
    const tarnwick::ui::PixelRect word = geometry.hintWord(4);
    const tarnwick::testing::PictureAt picture = pictureOfWindow(cross);
    bool inked = false;
    for (int x = word.left; x < word.left + word.width && !inked; ++x) {
        for (int y = word.top; y < word.top + word.height && !inked; ++y) {
            inked = picture(x, y) == tarnwick::ui::CrossHintInk;
        }
    }
    EXPECT_TRUE(inked) << "no hint under the signs";
    EXPECT_EQ(run("xdotool", {"getactivewindow"}), fixtureId) << "the fixture stays in front";
}

// Toggled faster than the window manager answers, as a held Ctrl+Shift+F8 does, it leaves
// standard error quiet and still opens and closes as asked. (Presses that come within the same
// millisecond as the release before them count as a key's repeat, so how many took effect is not
// known here, only that it settles in one state or the other.)
TEST_F(Cross, ToggledFastItLeavesStandardErrorQuietAndKeepsWorking) {
    startOverTheFixture({});
    for (const char* delay : {"0", "1", "2"}) {
        xdotool({"key", "--repeat", "100", "--delay", delay, "ctrl+shift+F8"});
    }
    auto shown = [] { return isShown("^Tarnwick - Cross$"); };
    xdotool({"key", "ctrl+shift+F8"});
    if (!QTest::qWaitFor(shown, 5000)) {
        xdotool({"key", "ctrl+shift+F8"});
        EXPECT_TRUE(QTest::qWaitFor(shown, 10000));
    }
    xdotool({"key", "ctrl+shift+F8"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(); }, 10000)) << "left on the screen";
    const QString said = QString::fromUtf8(tarnwick.readAllStandardError());
    EXPECT_FALSE(said.contains("qt.qpa")) << said.toStdString();
    EXPECT_EQ(tarnwick.state(), QProcess::Running);
}

TEST_F(Program, SaysSoWithoutAnXDisplay) {
    struct Case {
        const char* name;
        const char* wayland;  // WAYLAND_DISPLAY, or null
        const char* says;
    };
    const Case cases[] = {
        {"no display at all", nullptr, "tarnwick: no X display"},
        {"Wayland without XWayland", "wayland-0", "tarnwick: only X11 windows can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        // The run is in Spanish for the tooltip; these are the English words.
        environment.insert("LC_ALL", "en_US.UTF-8");
        if (c.wayland) {
            environment.insert("WAYLAND_DISPLAY", c.wayland);
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QString said = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(said.startsWith(c.says)) << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/tarnwick\n", argv[0]);
        return 2;
    }
    program = QString::fromLocal8Bit(argv[1]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
