// The real program on displays that Qt does not take as they come: an 8-bit PseudoColor one,
// where the window paints in the grey levels of a colormap of its own while its readings of other
// windows go through the palette, and any display whatever Qt's scale variables say.
//   app_display_test [gtest flags] path/to/tarnwick

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/program_session.h"
#include "support/readings.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"

namespace tarnwick::testing {
namespace {

QString program;  // the tarnwick executable, from the command line

template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply) {
    return {reply, &std::free};
}

std::uint8_t visualClass(xcb_connection_t* connection, xcb_visualid_t visual) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (auto types = xcb_depth_visuals_iterator(depths.data); types.rem > 0;
             xcb_visualtype_next(&types)) {
            if (types.data->visual_id == visual) {
                return types.data->_class;
            }
        }
    }
    return 0xff;
}

// What the clipboard holds as text; empty while nobody holds text there.
QString clipboardText() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    return xclip.waitForFinished(20000) ? QString::fromUtf8(xclip.readAllStandardOutput())
                                        : QString();
}

// Whether the mode label of `window` shows dark text on a light ground.
bool labelShowsDarkOnLight(xcb_connection_t* connection, xcb_window_t window) {
    const auto image = owned(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 16, 8, 81, 17, ~0u), nullptr));
    if (!image) {
        return false;
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const auto [darkest, lightest] =
        std::minmax_element(data, data + xcb_get_image_data_length(image.get()));
    return *darkest < 96 && *lightest > 160;
}

// The window is on a grey-scale visual whose colormap holds the grey ramp, and its mode label
// shows dark text on a light ground in it.
void expectPaintedInGrey(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributes = owned(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(visualClass(connection, attributes->visual), XCB_VISUAL_CLASS_GRAY_SCALE);

    const std::uint32_t pixels[] = {0, 1, 128, 254, 255};
    const auto colours = owned(xcb_query_colors_reply(
        connection, xcb_query_colors(connection, attributes->colormap, 5, pixels), nullptr));
    ASSERT_TRUE(colours);
    ASSERT_EQ(xcb_query_colors_colors_length(colours.get()), 5);
    const xcb_rgb_t* rgb = xcb_query_colors_colors(colours.get());
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t grey = pixels[i] * 257;
        EXPECT_EQ((std::vector<std::uint32_t>{rgb[i].red, rgb[i].green, rgb[i].blue}),
                  (std::vector<std::uint32_t>{grey, grey, grey}))
            << "pixel " << pixels[i];
    }

    EXPECT_TRUE(labelShowsDarkOnLight(connection, window));
}

// Every reading in `log` is `expected` or one of the operator window itself (in the foreground
// for a moment while the test clicked into it); at least two are `expected`. What the log's cut
// left of a reading at its start does not count.
void expectReadings(QString log, const Reading& expected) {
    ASSERT_FALSE(expected.text.empty());
    const QStringList lines = QString::fromStdU16String(expected.text).split("\r\n");
    while (!log.isEmpty() && !log.startsWith("IfVisual:")) {
        const qsizetype lineEnd = log.indexOf('\n');
        log.remove(0, lineEnd < 0 ? log.size() : lineEnd + 1);
    }
    int found = 0;
    for (const QStringList& reading : readingsIn(log)) {
        if (reading == lines) {
            ++found;
            continue;
        }
        EXPECT_TRUE(reading[1].startsWith("IfVisualForcingSizing:") &&
                    reading[1].contains(",661,578,"))
            << "unexpected reading: " << reading.join(" / ").toStdString();
    }
    EXPECT_GE(found, 2) << log.toStdString() << "\nexpected: " << lines.join(" / ").toStdString();
}

TEST(EightBitDisplay, RunsChoosesEachPageAndReadsThroughThePalette) {
    x11::FixtureDisplay fixture(qEnvironmentVariable("DISPLAY").toStdString());
    if (xcb_setup_roots_iterator(xcb_get_setup(fixture.connection())).data->root_depth != 8) {
        GTEST_SKIP() << "needs an 8-bit display";
    }
    // Its colours come from the default colormap, the palette the readings go through.
    const xcb_window_t target =
        fixture.createWindow(x11::Geometry{800, 300, 200, 150}, x11::stripes());
    const platform::POINT origin = fixture.clientOrigin(target);
    const x11::Geometry client{origin.x, origin.y, 200, 150};
    const x11::Pattern shown =
        x11::screenShowing(fixture.width(), fixture.height(), {{client, x11::stripes()}});
    const QString targetId = QString::number(target);
    ProgramSession tarnwick(program, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(tarnwick.clientSize(), QSize(661, 578));
    // Keeps the target in front, the pointer at (50, 100) in it, until the log holds two readings
    // of it. Each look at the log brings the operator window to the front and the pointer into
    // it, so both go back before the next, and a look waits until copying the last reading gives
    // the target's: a tick has read it since.
    auto readTargetTwice = [&](const Reading& expected) {
        const QString pair = QString::fromStdU16String(expected.text);
        const QString inLog = QString(pair).replace("\r\n", "\n");
        return QTest::qWaitFor(
            [&] {
                runTool("xdotool", {"windowactivate", "--sync", targetId});
                runTool("xdotool", {"mousemove", "--sync", "--window", targetId, "50", "100"});
                const bool read = QTest::qWaitFor(
                    [&] {
                        runTool("xdotool", {"key", "ctrl+shift+F11"});
                        return clipboardText() == pair;
                    },
                    20000);
                return read && tarnwick.copyLog(AtLog).count(inLog) >= 2;
            },
            60000);
    };

    // Mouse page, the cursor at (50, 100) in the target.
    tarnwick.click(AtLabelMouse);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return labelShowsDarkOnLight(fixture.connection(), tarnwick.window().toUInt()); },
        20000));
    expectPaintedInGrey(fixture.connection(), tarnwick.window().toUInt());
    runTool("xdotool", {"mousemove", "--sync", "--window", targetId, "50", "100"});
    const Reading byMouse =
        x11::expectedReading(shown, client, Mouse, {origin.x + 50, origin.y + 100});
    EXPECT_TRUE(readTargetTwice(byMouse));
    tarnwick.click(AtCommandStop);
    expectReadings(tarnwick.copyLog(AtLog), byMouse);

    // Preset page at (120, 40).
    tarnwick.click(AtCommandStop);  // Start
    tarnwick.click(AtLabelFixed);
    tarnwick.type(AtTextX, "120");
    tarnwick.type(AtTextY, "40");
    const Reading preset = x11::expectedReading(shown, client, Preset, {120, 40});
    EXPECT_TRUE(readTargetTwice(preset));
    tarnwick.click(AtCommandStop);
    expectReadings(tarnwick.copyLog(AtLog), preset);

    EXPECT_TRUE(tarnwick.running());
    const QString said = tarnwick.said();
    EXPECT_FALSE(said.contains("tarnwick:") || said.contains("QPainter")) << said.toStdString();
}

TEST(ScaleVariables, LeaveOneXPixelPerQtPixel) {
    const struct Row {
        std::vector<std::pair<QString, QString>> variables;
        QSize client;
    } rows[] = {
        {{{"QT_SCALE_FACTOR", "2"}}, {661, 578}},
        {{{"QT_SCREEN_SCALE_FACTORS", "1.5"}}, {661, 578}},
        {{{"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}, {"QT_ENABLE_HIGHDPI_SCALING", "1"}}, {661, 578}},
        // 144 logical dots per inch: 10 twips per pixel, so more pixels, but no scaling on top.
        {{{"QT_SCALE_FACTOR", "2"}, {"QT_FONT_DPI", "144"}}, {992, 867}},
    };
    for (const Row& row : rows) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::string name;
        for (const auto& [variable, value] : row.variables) {
            environment.insert(variable, value);
            name += (variable + "=" + value + " ").toStdString();
        }
        SCOPED_TRACE(name);
        ProgramSession tarnwick(program, environment);
        EXPECT_EQ(tarnwick.clientSize(), row.client);
    }
}

}  // namespace
}  // namespace tarnwick::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/tarnwick\n", argv[0]);
        return 2;
    }
    tarnwick::testing::program = QString::fromLocal8Bit(argv[1]);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
