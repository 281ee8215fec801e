// The real program on displays that Qt does not take as they come: an 8-bit PseudoColor one,
// where the window paints in the grey levels of a colormap of its own while its readings of other
// windows go through the palette, and any display whatever Qt's scale variables say.
//   app_display_test [gtest flags] path/to/tarnwick

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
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

    const auto image = owned(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 16, 8, 81, 17, ~0u), nullptr));
    ASSERT_TRUE(image);
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const auto [darkest, lightest] =
        std::minmax_element(data, data + xcb_get_image_data_length(image.get()));
    EXPECT_LT(*darkest, 96);
    EXPECT_GT(*lightest, 160);
}

// Every reading in `log` is `expected` or one of the operator window itself (in the foreground
// for a moment while the test clicked into it); at least two are `expected`.
void expectReadings(const QString& log, const Reading& expected) {
    ASSERT_FALSE(expected.text.empty());
    const QStringList lines = QString::fromStdU16String(expected.text).split("\r\n");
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
    auto readTargetFor = [&](int milliseconds) {
        runTool("xdotool", {"windowactivate", "--sync", targetId});
        QTest::qWait(milliseconds);
    };

    ProgramSession tarnwick(program, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(tarnwick.clientSize(), QSize(661, 578));

    // Mouse page, the cursor at (50, 100) in the target: three ticks or so.
    tarnwick.click(AtLabelMouse);
    QTest::qWait(500);
    expectPaintedInGrey(fixture.connection(), tarnwick.window().toUInt());
    runTool("xdotool", {"mousemove", "--sync", "--window", targetId, "50", "100"});
    readTargetFor(6500);
    tarnwick.click(AtCommandStop);
    expectReadings(tarnwick.copyLog(AtLog),
                   x11::expectedReading(shown, client, Mouse, {origin.x + 50, origin.y + 100}));

    // Preset page at (120, 40).
    tarnwick.click(AtCommandStop);  // Start
    tarnwick.click(AtLabelFixed);
    tarnwick.type(AtTextX, "120");
    tarnwick.type(AtTextY, "40");
    readTargetFor(6500);
    tarnwick.click(AtCommandStop);
    expectReadings(tarnwick.copyLog(AtLog), x11::expectedReading(shown, client, Preset, {120, 40}));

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
