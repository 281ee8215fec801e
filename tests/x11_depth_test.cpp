// The X11 screen on servers of different visuals: 24- and 16-bit TrueColor, 8-bit PseudoColor
// (where the capture goes through a palette built from the colormap), and a server without
// MIT-SHM.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "platform/x11/x11_screen.h"
#include "reading/point_suggestion.h"
#include "reading/rule_line.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/forwarding_screen.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"

namespace tarnwick::testing::x11 {
namespace {

using platform::HWND;
using platform::POINT;
using platform::x11::X11Screen;

// Runs the same checks against a fresh X server for each server kind: a striped window hangs
// partly off the right edge, and what the screen object returns must equal colours computed from
// the window's placement and pattern. Points go through single readings, a joint reading, raw
// pixel calls and a whole-area copy; the last test asks about the palette itself. The fixture
// connection draws and focuses the window, while a separate connection reads it. On a palette
// display the palette counts must also match.
struct ServerKind {
    const char* name;
    // Width, height and depth. The tests compute expected colours for a 640 by 480 screen, so a
    // kind with another size would break them.
    const char* screen;
    std::vector<std::string> extraArguments;
    // Decides the expected palette calls, capability bit, palette size and entry count.
    bool paletteDisplay;
};

const ServerKind Kinds[] = {
    {"TrueColor24", "640x480x24", {}, false},
    {"TrueColor16", "640x480x16", {}, false},
    {"PseudoColor8", "640x480x8", {}, true},
    {"WithoutSharedMemory", "640x480x24", {"-extension", "MIT-SHM"}, false},
};

// Counts the palette calls of a reading.
class PaletteWatch : public ForwardingScreen {
  public:
    using ForwardingScreen::ForwardingScreen;

    int created = 0;
    int realized = 0;
    // The result of the last call, not a sum: four readings that each fetch 256 entries leave 256
    // here.
    std::uint32_t systemEntries = 0;

    platform::HPALETTE CreatePalette(const platform::LOGPALETTE256& palette) override {
        ++created;
        return ForwardingScreen::CreatePalette(palette);
    }
    std::uint32_t RealizePalette(platform::HDC dc) override {
        ++realized;
        return ForwardingScreen::RealizePalette(dc);
    }
    std::uint32_t GetSystemPaletteEntries(platform::HDC dc, std::uint32_t start,
                                          std::uint32_t count,
                                          platform::PALETTEENTRY* entries) override {
        systemEntries = ForwardingScreen::GetSystemPaletteEntries(dc, start, count, entries);
        return systemEntries;
    }
};

class OnVisual : public ::testing::TestWithParam<ServerKind> {
  protected:
    // The server must run before anything can connect to its display. No window manager is
    // started, so no frame shifts a window, and a test sets the focus itself.
    void SetUp() override {
        const ServerKind& kind = GetParam();
        server_.emplace(XServer::Options{
            .screen = kind.screen, .windowManager = false, .extraArguments = kind.extraArguments});
        fixture_.emplace(server_->display());
        screen_ = X11Screen::connect(reading::ScanReach, server_->display().c_str());
    }

    // Members are destroyed in reverse order, so both connections close before the server they
    // talk to goes away.
    std::optional<XServer> server_;
    std::optional<FixtureDisplay> fixture_;
    std::unique_ptr<X11Screen> screen_;
};

TEST_P(OnVisual, ReadsTheColoursTheServerShows) {
    const ServerKind& kind = GetParam();
    FixtureDisplay& fixture = *fixture_;
    X11Screen* screen = screen_.get();

    // Partly off the right edge, so that the black of the off-screen part is read too.
    const Geometry client{500, 60, 200, 160};
    const xcb_window_t window = fixture.createWindow(client, stripes());
    // The readings below are given a point but no window, so the focus is what leads them to this
    // one.
    fixture.focus(window);
    // The client starts at 500 on a screen 640 wide: its columns 0 to 139 are visible, and 140 to
    // 199 are expected black.
    const Pattern shown = screenShowing(640, 480, {{client, stripes()}});

    // Only calls made through this wrapper are counted; those made on the screen directly pass it
    // by.
    PaletteWatch watch(*screen);
    for (const POINT point : {POINT{50, 100}, POINT{5, 5}, POINT{130, 40}, POINT{160, 150}}) {
        SCOPED_TRACE(::testing::Message() << "point " << point.x << "," << point.y);
        EXPECT_EQ(read(watch, -1, point), expectedReading(shown, client, -1, point));
    }
    // Readings only compare colours; the values themselves must be the ones shown, too.
    {
        const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
            *screen, HWND{window}, -1, 0, 0, client.width, client.height);
        platform::MemoryDC memory(*screen, {});
        // Declared after the image and the memory DC, so the bitmap is deselected before either is
        // released.
        platform::SelectedBitmap selected(*screen, memory.get(), platform::HBITMAP{image.Handle()});
        for (const std::int32_t y : {0, 7, 159}) {
            // 139 is the last column on the screen, 140 the first beyond it and 199 the last of
            // the client.
            for (const std::int32_t x : {0, 1, 3, 6, 9, 139, 140, 199}) {
                EXPECT_EQ(screen->GetPixel(memory.get(), x, y), shown(client.x + x, client.y + y))
                    << "at " << x << "," << y;
            }
        }
        // Areas asked for together and gathered into one image: a row running off the screen, a
        // column, and an area partly outside the bitmap.
        const platform::RECT areas[] = {{0, 7, 200, 8}, {139, 0, 140, 160}, {190, 150, 210, 170}};
        // Expected area after area, each row by row, with right and bottom exclusive: 200, 160 and
        // 400 pixels, 760 in all. Of the last area only 10 by 10 lie inside the 200 by 160 bitmap;
        // its other 300 must be invalid, not black.
        std::vector<COLORREF> expected;
        for (const platform::RECT& area : areas) {
            for (std::int32_t y = area.top; y < area.bottom; ++y) {
                for (std::int32_t x = area.left; x < area.right; ++x) {
                    expected.push_back(x < client.width && y < client.height
                                           ? shown(client.x + x, client.y + y)
                                           : platform::CLR_INVALID);
                }
            }
        }
        // GetPixels is given no buffer size, so the buffer must already hold the pixels of all the
        // areas.
        std::vector<COLORREF> colours(expected.size());
        screen->GetPixels(memory.get(), areas, std::size(areas), colours.data());
        EXPECT_EQ(colours, expected);
    }
    // The same points read together from one copy, as a rule book reads them.
    const std::vector<POINT> points = {{50, 100}, {5, 5}, {130, 40}, {160, 150}, {199, 159}};
    const auto reports = ModuleMain::TakeReadingsAt(*screen, points);
    ASSERT_TRUE(reports);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(::testing::Message()
                     << "together, point " << points[i].x << "," << points[i].y);
        const ModuleMain::ReadingReport& report = (*reports)[i];
        // A reading's text is its two rule lines, joined by a line break, in this order.
        EXPECT_EQ(rules::format(rules::ruleLineOf(rules::Kind::Visual, report)) + u"\r\n" +
                      rules::format(rules::ruleLineOf(rules::Kind::VisualForcingSizing, report)),
                  expectedReading(shown, client, -1, points[i]).text);
    }
    // One palette for each of the four single readings made through the watch. The image capture
    // and the joint reading used the screen itself and add nothing.
    EXPECT_EQ(watch.created, kind.paletteDisplay ? 4 : 0);
    EXPECT_EQ(watch.realized, kind.paletteDisplay ? 4 : 0);
    EXPECT_EQ(watch.systemEntries, kind.paletteDisplay ? 256u : 0u);
    // The image, memory DC and selection ended with the block above, so the counts must be back at
    // their defaults.
    EXPECT_EQ(screen->liveObjects(), X11Screen::LiveObjects{});
}

// The whole client area in one call, as a suggestion copies it: every pixel the colour shown,
// the part off the screen black, through the palette on a palette display.
TEST_P(OnVisual, CopiesAWholeClientAreaAsTheScreenShowsIt) {
    const Geometry client{500, 60, 200, 160};
    const xcb_window_t window = fixture_->createWindow(client, stripes());
    fixture_->focus(window);
    const Pattern shown = screenShowing(640, 480, {{client, stripes()}});
    const std::optional<ModuleMain::ClientCopy> copy =
        ModuleMain::CopyClientArea(*screen_, HWND{window}, client.width, client.height);
    // Stops here on failure, since the copy is dereferenced below.
    ASSERT_TRUE(copy);
    std::vector<COLORREF> expected;
    for (std::int32_t y = 0; y < client.height; ++y) {
        for (std::int32_t x = 0; x < client.width; ++x) {
            expected.push_back(shown(client.x + x, client.y + y));
        }
    }
    // Row by row from the top left, 32000 pixels, the last 60 of each row black.
    EXPECT_EQ(copy->pixels, expected);
    EXPECT_EQ(screen_->liveObjects(), X11Screen::LiveObjects{});
}

TEST_P(OnVisual, ReportsAPaletteOnlyOnA256EntryPseudoColorVisual) {
    const ServerKind& kind = GetParam();
    FixtureDisplay& fixture = *fixture_;
    X11Screen* screen = screen_.get();
    // On a PseudoColor visual a pixel value is an index into the colormap. On TrueColor it packs
    // the colour itself and could lie far beyond 256 entries, so these serve as indices only in
    // the palette branch.
    const std::uint32_t pixels[] = {fixture.pixelOf(Red), fixture.pixelOf(Yellow),
                                    fixture.pixelOf(White)};

    const platform::WindowDC dc(*screen, HWND{}, platform::WindowDC::Area::Client);
    const std::int32_t caps = screen->GetDeviceCaps(dc.get(), platform::RASTERCAPS);
    EXPECT_EQ((caps & platform::RC_PALETTE) != 0, kind.paletteDisplay);
    EXPECT_EQ(screen->GetDeviceCaps(dc.get(), platform::SIZEPALETTE),
              kind.paletteDisplay ? 256 : 0);

    platform::PALETTEENTRY entries[256];
    const std::uint32_t copied = screen->GetSystemPaletteEntries(dc.get(), 0, 256, entries);
    // The entries start uninitialised; asserting the full count keeps the branch below from
    // reading ones that were never filled.
    ASSERT_EQ(copied, kind.paletteDisplay ? 256u : 0u);
    if (kind.paletteDisplay) {
        // The system palette is the default colormap, where the fixture's colours were allocated.
        const platform::PALETTEENTRY& red = entries[pixels[0]];
        const platform::PALETTEENTRY& yellow = entries[pixels[1]];
        const platform::PALETTEENTRY& white = entries[pixels[2]];
        EXPECT_EQ((std::array{red.peRed, red.peGreen, red.peBlue}),
                  (std::array<std::uint8_t, 3>{255, 0, 0}));
        EXPECT_EQ((std::array{yellow.peRed, yellow.peGreen, yellow.peBlue}),
                  (std::array<std::uint8_t, 3>{255, 255, 0}));
        EXPECT_EQ((std::array{white.peRed, white.peGreen, white.peBlue}),
                  (std::array<std::uint8_t, 3>{255, 255, 255}));
    }
}

// The kind's name becomes part of the test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, OnVisual, ::testing::ValuesIn(Kinds),
                         [](const auto& suite) { return std::string(suite.param.name); });

}  // namespace
}  // namespace tarnwick::testing::x11
