#pragma once

// The real tarnwick program on the test's X display, driven from outside as an operator drives it:
// xdotool clicks and types into its window, and its logs come back through the clipboard.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <ostream>
#include <vector>

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace tarnwick::testing {

// Runs a helper tool to its end and gives its output without the final line break.
inline QString runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(20000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Copies the whole text of the focused text box through the clipboard, with the breaks as plain
// line feeds: the clipboard is given a mark first, and polled with a deadline until the copy has
// replaced it (an empty box copies nothing, and reads as empty).
inline QString copyThroughClipboard() {
    const QString mark = QStringLiteral("tarnwick test: nothing copied yet");
    QProcess put;
    put.start("xclip", {"-i", "-selection", "clipboard"});
    put.write(mark.toUtf8());
    put.closeWriteChannel();
    EXPECT_TRUE(put.waitForFinished(5000));
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    QString copied = mark;
    const bool arrived = QTest::qWaitFor(
        [&] {
            copied = runTool("xclip", {"-o", "-selection", "clipboard"});
            return copied != mark;
        },
        5000);
    if (!arrived) {
        return {};
    }
    copied.remove('\r');
    return copied;
}

// Where to click in the operator window, in its pixels at 96 dpi.
struct Spot {
    int x;
    int y;
};
inline constexpr Spot AtLabelMouse{56, 16};
inline constexpr Spot AtLabelFixed{168, 16};
inline constexpr Spot AtLog{300, 250};  // inside the log box of either page
inline constexpr Spot AtTextX{148, 81};
inline constexpr Spot AtTextY{268, 81};
inline constexpr Spot AtCommandStop{604, 556};

class ProgramSession {
  public:
    // Starts `program` with `environment` and waits for its window.
    ProgramSession(const QString& program, const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(program, {});
        EXPECT_TRUE(process_.waitForStarted()) << program.toStdString();
        window_ = runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Tarnwick$"})
                      .split('\n')
                      .front();
    }
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;
    ~ProgramSession() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    const QString& window() const { return window_; }
    bool running() const { return process_.state() == QProcess::Running; }
    // What the program said on its standard error so far.
    QString said() { return QString::fromUtf8(process_.readAllStandardError()); }

    // The client size of its window, as the X server has it.
    QSize clientSize() const {
        const QString geometry = runTool("xdotool", {"getwindowgeometry", window_});
        const QRegularExpressionMatch size =
            QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
        return QSize(size.captured(1).toInt(), size.captured(2).toInt());
    }

    // Not --sync: xdotool would wait for a motion that never comes when the pointer is there
    // already. The server handles the move before the click all the same.
    void click(Spot at) const {
        runTool("xdotool", {"mousemove", "--window", window_, QString::number(at.x),
                            QString::number(at.y), "click", "1"});
    }
    void type(Spot at, const QString& text) const {
        click(at);
        runTool("xdotool", {"type", text});
    }

    // The text of the log box at `at`, with the breaks as plain line feeds. Stop the timer
    // first, or a tick could read the operator window meanwhile.
    QString copyLog(Spot at) const {
        runTool("xdotool", {"windowactivate", "--sync", window_});
        click(at);
        return copyThroughClipboard();
    }

  private:
    QProcess process_;
    QString window_;
};

// The readings of a log, two lines each.
inline std::vector<QStringList> readingsIn(const QString& log) {
    const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size() % 2, 0) << log.toStdString();
    std::vector<QStringList> readings;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        readings.push_back(lines.mid(i, 2));
    }
    return readings;
}

}  // namespace tarnwick::testing
