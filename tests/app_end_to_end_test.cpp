// The real program on its own X server with openbox, driven by xdotool: in mouse mode over a
// fixture window of known pixels, its log holds the lines those pixels imply; the lines come back
// through the clipboard. Without an X display it says so in one line and fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <string>

namespace {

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
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(20000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList& arguments) {
    run("xdotool", arguments);
}

QString lines(const QString& point, const QString& signs) {
    return "IfVisual:" + point + signs + "\nIfVisualForcingSizing:" + point + "200,150," + signs +
           "\n";
}

// Clicks into the shown log box at (x, y) of the window and copies its text through the
// clipboard, with the breaks as plain line feeds.
QString copyLog(const QString& window, const char* x, const char* y) {
    xdotool({"windowactivate", "--sync", window});
    xdotool({"mousemove", "--sync", "--window", window, x, y, "click", "1"});
    xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    QTest::qWait(300);
    QString log = run("xclip", {"-o", "-selection", "clipboard"});
    log.remove('\r');
    return log;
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

    QProcess tarnwick;
};

TEST_F(Program, ReadsTheForegroundWindowInBothModes) {
    tarnwick.start(program, {});
    ASSERT_TRUE(tarnwick.waitForStarted());
    const QString window =
        run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Tarnwick$"})
            .split('\n')
            .front();
    // LabelMouse is at (16, 8), 81 x 17 pixels.
    xdotool({"mousemove", "--sync", "--window", window, "40", "16", "click", "1"});

    StripedWindow fixture;
    fixture.move(800, 300);
    fixture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture));
    const QString fixtureId = QString::number(fixture.winId());
    xdotool({"windowactivate", "--sync", fixtureId});
    xdotool({"mousemove", "--sync", "--window", fixtureId, "50", "100"});
    // Two full intervals: at least one tick sees the fixture in the foreground.
    QTest::qWait(4500);

    // Column 50 is one colour; along row 100 from column 18 the first group sees two changes, every
    // later one four.
    const QString signs = QString(16, '0') + "2" + QString(15, '4');
    const QString mouseLog = copyLog(window, "300", "300");
    EXPECT_TRUE(mouseLog.contains(lines("50,100,", signs))) << mouseLog.toStdString();

    // Preset mode: LabelFixed at (120, 8); TextX and TextY inside FrameFixed at (8, 32).
    xdotool({"mousemove", "--sync", "--window", window, "150", "16", "click", "1"});
    xdotool({"mousemove", "--sync", "--window", window, "140", "82", "click", "1"});
    xdotool({"type", "120"});
    xdotool({"mousemove", "--sync", "--window", window, "260", "82", "click", "1"});
    xdotool({"type", "40"});
    xdotool({"windowactivate", "--sync", fixtureId});
    QTest::qWait(4500);
    // Row 40 from column 88: the first pixel, then four changes in every group.
    const QString presetSigns = QString(16, '0') + "0" + QString(15, '4');
    const QString presetLog = copyLog(window, "300", "250");
    EXPECT_TRUE(presetLog.contains(lines("120,40,", presetSigns))) << presetLog.toStdString();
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
