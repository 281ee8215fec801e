#include "ui/form_tarnwick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "support/screen_assertions.h"
#include "support/window_layout.h"
#include "ui/element_table.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using platform::POINT;
using platform::RGB;
using ui::ElementId;
using ui::ElementKind;
using ui::FormTarnwick;

constexpr COLORREF Grey = RGB(0x40, 0x40, 0x40);
// Where the client area lies on the screen. The cursor is set in screen coordinates, so (350, 500)
// is the client point (50, 100).
constexpr POINT Origin{300, 400};
constexpr std::int32_t Width = 200;
constexpr std::int32_t Height = 150;
// What a tick changes when it takes no reading: it writes the two twips lines and leaves the logs
// and LabelSize alone. Tests compare with this list to show that a tick ended early.
const std::vector<std::string> TwipsLinesOnly{"setText Label3", "setText Label4"};

// A grey client area with the point well inside gives 32 zeros.
std::u16string greyLines(std::int32_t px, std::int32_t py) {
    // A scan covers 64 pixels with one sign for every four, which makes 16 signs for the column
    // and 16 for the row.
    return lines(px, py, Width, Height, repeat(u'0', 32));
}

// The form is built from widgets and screen, so they are declared first and destroyed after it.
struct Form {
    MemoryScreen screen;
    RecordingWidgets widgets;
    FormTarnwick form{widgets, screen};

    explicit Form(bool withWindow = true) {
        if (withWindow) {
            FakeWindow window = FakeWindow::filled(Width, Height, Grey);
            window.origin = Origin;
            screen.setForeground(screen.addWindow(window));
        }
        // The client point (50, 100), far enough from the edges of 200 x 150 in the direction of
        // each scan to leave the row whole; tests that need another point move the cursor.
        screen.setCursor({Origin.x + 50, Origin.y + 100});
    }

    std::u16string text(ElementId element) const { return widgets.state(element).text; }
    void preset(const std::u16string& x, const std::u16string& y) {
        form.OnChoosePreset();
        widgets.type(ElementId::TextX, x);
        widgets.type(ElementId::TextY, y);
    }
};

// Twips are 1440 to the inch, so 15 per pixel is 96 dpi. The table is checked against separately
// written pixel layouts at two densities, so a wrong entry or a wrong rounding shows.
TEST(ElementTable, MatchesTheWindowAtFifteenTwipsPerPixel) {
    for (const PixelLayout& row : LayoutAt96Dpi) {
        EXPECT_EQ(ui::twipsToPixels(ui::element(row.id).geometry, 15, 15), row.pixels)
            << ui::element(row.id).name;
    }
    EXPECT_EQ(ui::twipsToPixels(ui::ClientWidthTwips, 15), 661);
    EXPECT_EQ(ui::twipsToPixels(ui::ClientHeightTwips, 15), 578);
    // On a denser screen everything grows: 144 dpi is 10 twips per pixel.
    EXPECT_EQ(ui::twipsToPixels(ui::ClientWidthTwips, 10), 992);
    // Checked against literal numbers as well as through the layout table below.
    EXPECT_EQ(ui::twipsToPixels(ui::element(ElementId::CommandStop).geometry, 10, 10),
              (ui::TwipsRect{828, 804, 158, 62}));
    for (const PixelLayout& row : LayoutAt144Dpi) {
        EXPECT_EQ(ui::twipsToPixels(ui::element(row.id).geometry, 10, 10), row.pixels)
            << ui::element(row.id).name;
    }
    EXPECT_EQ(ui::WindowCaption, u"Tarnwick");
    EXPECT_EQ(ui::element(ElementId::Timer1).intervalMs, 2000);

    // Focus goes CommandStop, TextSigns, TextSigns2, TextX, TextY; nothing else takes it.
    std::vector<ElementId> focus(5, ElementId::Timer1);
    for (const ui::ElementSpec& spec : ui::Elements) {
        // A negative order marks an element that takes no focus. A position that nothing claims
        // keeps its Timer1 and fails the comparison, and an order of 5 or more makes at() throw.
        if (spec.focusOrder >= 0) {
            focus.at(static_cast<std::size_t>(spec.focusOrder)) = spec.id;
        }
    }
    EXPECT_EQ(focus,
              (std::vector<ElementId>{ElementId::CommandStop, ElementId::TextSigns,
                                      ElementId::TextSigns2, ElementId::TextX, ElementId::TextY}));
    // Parents come before their children, so a front end can build in table order.
    for (const ui::ElementSpec& spec : ui::Elements) {
        if (spec.parent) {
            // Compares the ids, which stand for the positions in the table.
            EXPECT_LT(*spec.parent, spec.id) << spec.name;
            EXPECT_EQ(ui::element(*spec.parent).kind, ElementKind::Frame) << spec.name;
        }
    }
}

// The timer runs from the start although no mode is chosen, so ticks arrive before there is
// anything to read.
TEST(FormTarnwick, StartsWithNoModeAndTheTimerRunning) {
    Form f;
    for (const ui::ElementSpec& spec : ui::Elements) {
        EXPECT_FALSE(f.widgets.state(spec.id).bold) << spec.name;
        EXPECT_EQ(f.text(spec.id), spec.text) << spec.name;
    }
    EXPECT_FALSE(f.widgets.isShown(ElementId::FrameMouse));
    EXPECT_FALSE(f.widgets.isShown(ElementId::FrameFixed));
    EXPECT_TRUE(f.widgets.isTimerRunning());
    EXPECT_EQ(f.text(ElementId::CommandStop), u"Stop");
    // The loop above compares with the table's own text, so it would accept a wrong entry there;
    // these elements are checked to be empty.
    for (ElementId empty :
         {ElementId::TextSigns, ElementId::TextSigns2, ElementId::TextX, ElementId::TextY,
          ElementId::Label3, ElementId::Label4, ElementId::LabelSize}) {
        EXPECT_EQ(f.text(empty), u"") << ui::element(empty).name;
    }
}

// Names the handlers so that a case can hold its clicks as data.
enum class Click { Mouse, Preset, StartStop };

// A new kind of click needs its branch here, or it does nothing and the cases using it test the
// state before it.
void click(FormTarnwick& form, Click which) {
    switch (which) {
        case Click::Mouse:
            form.OnChooseMouse();
            break;
        case Click::Preset:
            form.OnChoosePreset();
            break;
        case Click::StartStop:
            form.OnStartStop();
            break;
    }
}

TEST(FormTarnwick, ClickHandlers) {
    // The lists are compared in order: the labels first, then the frames, the mouse's before the
    // preset's. The digit after setBold is the new state. Choosing the current mode again is
    // expected to repeat all four changes.
    const std::vector<std::string> chooseMouse{"setBold 1 LabelMouse", "setBold 0 LabelFixed",
                                               "show FrameMouse", "hide FrameFixed"};
    const std::vector<std::string> choosePreset{"setBold 0 LabelMouse", "setBold 1 LabelFixed",
                                                "hide FrameMouse", "show FrameFixed"};
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<std::string> lastChanges;  // what the last click did, in order
        bool mouse;                            // LabelMouse bold and FrameMouse shown
        bool preset;                           // LabelFixed bold and FrameFixed shown
        bool running;
        std::u16string button;
    };
    const Case cases[] = {
        {"mouse", {Click::Mouse}, chooseMouse, true, false, true, u"Stop"},
        {"preset", {Click::Preset}, choosePreset, false, true, true, u"Stop"},
        {"mouse again", {Click::Mouse, Click::Mouse}, chooseMouse, true, false, true, u"Stop"},
        {"preset again", {Click::Preset, Click::Preset}, choosePreset, false, true, true, u"Stop"},
        {"preset then mouse",
         {Click::Preset, Click::Mouse},
         chooseMouse,
         true,
         false,
         true,
         u"Stop"},
        {"mouse then preset",
         {Click::Mouse, Click::Preset},
         choosePreset,
         false,
         true,
         true,
         u"Stop"},
        {"stop",
         {Click::StartStop},
         {"stopTimer Timer1", "setText CommandStop"},
         false,
         false,
         false,
         u"Start"},
        {"stop twice",
         {Click::StartStop, Click::StartStop},
         {"startTimer Timer1", "setText CommandStop"},
         false,
         false,
         true,
         u"Stop"},
        {"stop keeps the mode",
         {Click::Mouse, Click::StartStop},
         {"stopTimer Timer1", "setText CommandStop"},
         true,
         false,
         false,
         u"Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        // Typed before the clicks as markers, to show afterwards that no click clears a box or
        // copies one log into the other.
        f.widgets.type(ElementId::TextSigns, u"kept");
        f.widgets.type(ElementId::TextX, u"7");
        for (const Click which : c.clicks) {
            // Cleared before each click, so that in the end the list holds the last click's
            // changes alone.
            f.widgets.clearChanges();
            click(f.form, which);
        }
        EXPECT_EQ(f.widgets.changes(), c.lastChanges);
        EXPECT_EQ(f.widgets.state(ElementId::LabelMouse).bold, c.mouse);
        EXPECT_EQ(f.widgets.isShown(ElementId::FrameMouse), c.mouse);
        EXPECT_EQ(f.widgets.state(ElementId::LabelFixed).bold, c.preset);
        EXPECT_EQ(f.widgets.isShown(ElementId::FrameFixed), c.preset);
        EXPECT_EQ(f.widgets.isTimerRunning(), c.running);
        EXPECT_EQ(f.text(ElementId::CommandStop), c.button);
        // Switching pages neither clears nor copies anything.
        EXPECT_EQ(f.text(ElementId::TextSigns), u"kept");
        EXPECT_EQ(f.text(ElementId::TextX), u"7");
        EXPECT_EQ(f.text(ElementId::TextSigns2), u"");
    }
}

// One tick after `setUp`; then the log boxes, LabelSize and, when only the twips lines may
// change, the changes themselves.
struct TickCase {
    const char* name;
    // Runs on a fresh Form before the changes are cleared, so its own handler calls do not count
    // as changes of the tick.
    std::function<void(Form&)> setUp;
    std::u16string signs;   // TextSigns afterwards
    std::u16string signs2;  // TextSigns2 afterwards
    // Also decides how strict the check is: an empty size means no reading is expected.
    std::u16string size;    // LabelSize afterwards
};

// The twips lines are checked in every case, since a tick writes them whether or not it reads.
void runTicks(const std::vector<TickCase>& cases) {
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        c.setUp(f);
        f.widgets.clearChanges();
        f.form.OnTimerTick();
        EXPECT_EQ(f.text(ElementId::Label3), u" Twips Per Pixel X: 15");
        EXPECT_EQ(f.text(ElementId::Label4), u" Twips Per Pixel Y: 15");
        EXPECT_EQ(f.text(ElementId::TextSigns), c.signs);
        EXPECT_EQ(f.text(ElementId::TextSigns2), c.signs2);
        EXPECT_EQ(f.text(ElementId::LabelSize), c.size);
        // LabelSize is written with each reading, even one without a window, which gives zeros. An
        // empty label therefore means that nothing but the twips lines may have changed.
        if (c.size.empty()) {
            EXPECT_EQ(f.widgets.changes(), TwipsLinesOnly);
        }
        EXPECT_TRUE(allReleased(f.screen));
    }
}

const std::u16string GreySize = u"WndWidth=200, WndHeight=150";

TEST(FormTarnwick, TickByMode) {
    runTicks({
        {"no mode", [](Form&) {}, u"", u"", u""},
        {"no mode after stopping and starting",
         [](Form& f) {
             f.form.OnStartStop();
             f.form.OnStartStop();
         },
         u"", u"", u""},
        {"mouse", [](Form& f) { f.form.OnChooseMouse(); }, greyLines(50, 100) + u"\r\n", u"",
         GreySize},
        {"mouse, cursor left of the client area",
         [](Form& f) {
             f.form.OnChooseMouse();
             // This is the client point (-40, 10). The row would end at -40 + 31 = -9, outside the
             // window, and gives no signs. The column covers y from -22 to 41, of which 0 to 41
             // are inside: 11 signs.
             f.screen.setCursor({Origin.x - 40, Origin.y + 10});
         },
         lines(-40, 10, Width, Height, repeat(u'0', 11)) + u"\r\n", u"", GreySize},
        {"preset", [](Form& f) { f.preset(u"50", u"100"); }, u"", greyLines(50, 100) + u"\r\n",
         GreySize},
        {"preset then mouse appends to the mouse log only",
         [](Form& f) {
             f.preset(u"50", u"100");
             // Stands in the log of the page being left, to show that the tick writes to the
             // chosen mode's log and not to this one.
             f.widgets.type(ElementId::TextSigns2, u"preset log");
             f.form.OnChooseMouse();
         },
         greyLines(50, 100) + u"\r\n", u"preset log", GreySize},
        {"operator text in the mouse log is kept and extended",
         [](Form& f) {
             f.form.OnChooseMouse();
             f.widgets.type(ElementId::TextSigns, u"my notes\r\n");
         },
         u"my notes\r\n" + greyLines(50, 100) + u"\r\n", u"", GreySize},
        {"operator text in the preset log is kept and extended",
         [](Form& f) {
             f.preset(u"50", u"100");
             f.widgets.type(ElementId::TextSigns2, u"x");
         },
         u"", u"x" + greyLines(50, 100) + u"\r\n", GreySize},
        {"no foreground window",
         [](Form& f) {
             f.form.OnChooseMouse();
             // A tick without a window still logs a line break and a size of 0 by 0, unlike a tick
             // that takes no reading.
             f.screen.setForeground({});
         },
         u"\r\n", u"", u"WndWidth=0, WndHeight=0"},
        {"no foreground window, preset",
         [](Form& f) {
             f.preset(u"1", u"2");
             f.screen.setForeground({});
         },
         u"", u"\r\n", u"WndWidth=0, WndHeight=0"},
        {"window gone after the foreground test",
         [](Form& f) {
             f.form.OnChooseMouse();
             // The window is there when the tick asks for it and gone afterwards. The expected
             // point then stays in screen coordinates, (350, 500), with a size of 0 by 0 and no
             // signs.
             f.screen.vanishAfterForeground();
         },
         lines(Origin.x + 50, Origin.y + 100, 0, 0, u"") + u"\r\n", u"",
         u"WndWidth=0, WndHeight=0"},
    });
}

// A window that moves between the reading's questions and its copy is logged as it was read, one
// reading per tick; only the kept report says that it moved.
TEST(FormTarnwick, TickLogsAWindowThatMovedAsReadAndMarksItsReport) {
    Form f;
    f.form.OnChooseMouse();
    const platform::HWND window = f.screen.GetForegroundWindow();
    f.screen.beforeCopy = [&] { f.screen.find(window)->origin.x += 7; };
    f.form.OnTimerTick();
    EXPECT_EQ(f.text(ElementId::TextSigns), greyLines(50, 100) + u"\r\n");
    EXPECT_EQ(std::count(f.screen.calls().begin(), f.screen.calls().end(), "BitBlt"), 1);
    ASSERT_TRUE(f.form.lastReports().last());
    EXPECT_TRUE(f.form.lastReports().last()->windowChanged);

    f.screen.beforeCopy = nullptr;
    f.form.OnTimerTick();
    ASSERT_TRUE(f.form.lastReports().last());
    EXPECT_FALSE(f.form.lastReports().last()->windowChanged);
}

TEST(FormTarnwick, TickInPresetModeReadsTheBoxes) {
    struct Row {
        std::u16string x;
        std::u16string y;
        std::int32_t px;  // the point the lines carry; nothing is logged when px is Skip
        std::int32_t py;
    };
    // Cannot clash with a real point: a scan reaching 32 pixels below the lowest 32-bit value
    // would leave the range, so no reading takes place there.
    constexpr std::int32_t Skip = std::numeric_limits<std::int32_t>::min();
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and .5 gives 0. Reading stops at
    // the first character that does not fit, so 12abc gives 12 and abc gives 0, while spaces
    // between digits are skipped and 1 2 gives 12. The last row is the farthest point that still
    // works: 2147483616 + 31 is the highest 32-bit value and -2147483616 - 32 the lowest.
    const Row rows[] = {
        {u"", u"100", Skip, 0},
        {u"100", u"", Skip, 0},
        {u"100", u"   ", Skip, 0},
        {u"   ", u"   ", Skip, 0},
        {u"2.5", u"3.5", 2, 4},
        {u"-2.5", u"100", -2, 100},
        {u"12abc", u"100", 12, 100},
        {u"abc", u"100", 0, 100},
        {u" 7.6", u"100", 8, 100},
        {u".5", u"100", 0, 100},
        {u"1,5", u"100", 1, 100},
        {u"&H10", u"100", 16, 100},
        {u"1 2", u"100", 12, 100},
        {u"\t50", u"1e2", 50, 100},
        // Out of the 32-bit range, or a point whose bounds leave it: the tick ends quietly.
        {u"3000000000", u"100", Skip, 0},
        {u"50", u"-2147483648.6", Skip, 0},
        {u"1e400", u"100", Skip, 0},
        {u"2147483647", u"100", Skip, 0},
        {u"50", u"-2147483648", Skip, 0},
        {u"2147483616", u"-2147483616", 2147483616, -2147483616},
    };
    for (const Row& row : rows) {
        // Narrows unit by unit, which is enough because the rows hold ASCII characters.
        SCOPED_TRACE(std::string(row.x.begin(), row.x.end()) + " / " +
                     std::string(row.y.begin(), row.y.end()));
        Form f;
        f.preset(row.x, row.y);
        // Markers that tell a box left alone from one that was emptied or written again.
        f.widgets.type(ElementId::TextSigns2, u"old");
        f.widgets.type(ElementId::LabelSize, u"size");
        f.widgets.clearChanges();
        f.form.OnTimerTick();
        if (row.px == Skip) {
            EXPECT_EQ(f.widgets.changes(), TwipsLinesOnly);
            EXPECT_EQ(f.text(ElementId::TextSigns2), u"old");
            EXPECT_EQ(f.text(ElementId::LabelSize), u"size");
        } else {
            const std::u16string logged = f.text(ElementId::TextSigns2);
            // The signs depend on where the point lies, and several rows lie outside the window,
            // so the comparison covers the old text and the point and stops there.
            const std::u16string start = u"oldIfVisual:" + toText(row.px) + u"," + toText(row.py);
            EXPECT_EQ(logged.substr(0, start.size()), start);
            EXPECT_EQ(f.text(ElementId::LabelSize), GreySize);
        }
        EXPECT_EQ(f.text(ElementId::Label3), u" Twips Per Pixel X: 15");
        EXPECT_TRUE(allReleased(f.screen));
    }
}

// The form must neither log anything nor stay unusable after a point that cannot be computed.
TEST(FormTarnwick, TickEndsQuietlyWhenTheCursorPointOverflows) {
    Form f;
    f.form.OnChooseMouse();
    f.widgets.type(ElementId::TextSigns, u"old");
    // The client point would be 300 less than the lowest 32-bit value.
    f.screen.setCursor({std::numeric_limits<std::int32_t>::min(), 0});
    f.widgets.clearChanges();
    f.form.OnTimerTick();
    EXPECT_EQ(f.widgets.changes(), TwipsLinesOnly);
    EXPECT_EQ(f.text(ElementId::TextSigns), u"old");
    EXPECT_TRUE(allReleased(f.screen));
    // And the next tick reads again.
    f.screen.setCursor({Origin.x + 50, Origin.y + 100});
    f.form.OnTimerTick();
    EXPECT_EQ(f.text(ElementId::TextSigns), u"old" + greyLines(50, 100) + u"\r\n");
}

TEST(FormTarnwick, TickEndsQuietlyWhenMemoryRunsOutDuringTheReading) {
    Form f;
    f.form.OnChooseMouse();
    f.widgets.type(ElementId::TextSigns, u"old");
    f.screen.throwFromCall(Operation::BitBlt);
    f.widgets.clearChanges();
    f.form.OnTimerTick();
    EXPECT_EQ(f.widgets.changes(), TwipsLinesOnly);
    EXPECT_EQ(f.text(ElementId::TextSigns), u"old");
    EXPECT_TRUE(allReleased(f.screen));
    f.form.OnTimerTick();
    EXPECT_EQ(f.text(ElementId::TextSigns), u"old" + greyLines(50, 100) + u"\r\n");
}

// Uses a reading of exactly 100 units, which makes the cuts easy to follow: a tick adds 102 units
// with its line break.
TEST(FormTarnwick, TicksAppendAndKeepTheLast1024Units) {
    Form f;
    FakeWindow small = FakeWindow::filled(60, 100, Grey);
    f.screen.setForeground(f.screen.addWindow(small));
    f.preset(u"10", u"17");
    // The row covers x from -22 to 41, of which 0 to 41 are inside and give 11 signs; the column
    // covers y from -15 to 48, of which 0 to 48 give 13. Together that is 24.
    const std::u16string reading = lines(10, 17, 60, 100, repeat(u'0', 24));
    ASSERT_EQ(reading.size(), 100u);

    std::u16string old;
    // The letters run through the alphabet instead of repeating one, so a cut that is off by a
    // unit shows.
    for (int i = 0; i < 1000; ++i) {
        old += static_cast<char16_t>(u'a' + i % 26);
    }
    f.widgets.type(ElementId::TextSigns2, old);
    f.form.OnTimerTick();
    // 1000 + 100 + 2 = 1102 units, so the first 78 are dropped.
    const std::u16string all = old + reading + u"\r\n";
    EXPECT_EQ(f.text(ElementId::TextSigns2), all.substr(all.size() - 1024));

    // Ticks go on appending; the log stays at its limit.
    f.form.OnTimerTick();
    // Starts from the log as it was cut: 1024 + 102 = 1126, and this time 102 units go.
    const std::u16string next = all.substr(all.size() - 1024) + reading + u"\r\n";
    EXPECT_EQ(f.text(ElementId::TextSigns2), next.substr(next.size() - 1024));
    EXPECT_EQ(f.text(ElementId::LabelSize), u"WndWidth=60, WndHeight=100");
}

// X and Y differ in the later rows, so swapped values show. 1440 / 110 is 13.0909..., written with
// seven significant digits, and a whole number has no decimals.
TEST(FormTarnwick, TwipsLinesFollowTheScreen) {
    struct Row {
        float x;
        float y;
        std::u16string label3;
        std::u16string label4;
    };
    const Row rows[] = {
        {15, 15, u" Twips Per Pixel X: 15", u" Twips Per Pixel Y: 15"},
        {7.5f, 12, u" Twips Per Pixel X: 7.5", u" Twips Per Pixel Y: 12"},
        {1440.0f / 110, 1440.0f / 144, u" Twips Per Pixel X: 13.09091", u" Twips Per Pixel Y: 10"},
    };
    for (const Row& row : rows) {
        Form f;
        f.widgets.setTwipsPerPixel(row.x, row.y);
        f.form.OnTimerTick();
        EXPECT_EQ(f.text(ElementId::Label3), row.label3);
        EXPECT_EQ(f.text(ElementId::Label4), row.label4);
    }
}

TEST(FormTarnwick, CopyLastReadingTakesThePairOfTheShownPage) {
    // Its numbers differ from those of the newest reading, so the clipboard tells which of the two
    // was copied.
    const std::u16string older = lines(1, 2, 3, 4, u"00");
    const std::u16string newest = greyLines(50, 100);
    struct Case {
        const char* name;
        std::function<void(Form&)> setUp;
        std::u16string clipboard;  // afterwards; it held "before"
    };
    const Case cases[] = {
        {"mouse page",
         [&](Form& f) {
             f.form.OnChooseMouse();
             // With two readings in the log the second one counts, and it is copied without the
             // line break after it.
             f.widgets.type(ElementId::TextSigns, older + u"\r\n" + newest + u"\r\n");
         },
         newest},
        {"preset page",
         [&](Form& f) {
             // The page that is not shown holds a reading as well, so taking the wrong log would
             // be noticed.
             f.widgets.type(ElementId::TextSigns, newest + u"\r\n");
             f.form.OnChoosePreset();
             f.widgets.type(ElementId::TextSigns2, older + u"\r\n");
         },
         older},
        {"no page shown",
         [&](Form& f) {
             f.widgets.type(ElementId::TextSigns, newest + u"\r\n");
             f.widgets.type(ElementId::TextSigns2, newest + u"\r\n");
         },
         u"before"},
        {"no pair in the log",
         [&](Form& f) {
             f.form.OnChooseMouse();
             f.widgets.type(ElementId::TextSigns, u"notes\r\n\r\n");
         },
         u"before"},
        {"an empty log", [&](Form& f) { f.form.OnChooseMouse(); }, u"before"},
        {"a reading logged by a tick",
         [&](Form& f) {
             f.form.OnChooseMouse();
             f.form.OnTimerTick();
         },
         newest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.widgets.setClipboard(u"before");
        c.setUp(f);
        // Taken after the set-up, since that is what the copy must leave as it is.
        const std::u16string signs = f.text(ElementId::TextSigns);
        const std::u16string signs2 = f.text(ElementId::TextSigns2);
        f.widgets.clearChanges();
        f.form.OnCopyLastReading();
        EXPECT_EQ(f.widgets.clipboard(), c.clipboard);
        // Nothing else changes: the logs stay as they were.
        EXPECT_EQ(f.widgets.changes(), c.clipboard == u"before"
                                           ? std::vector<std::string>{}
                                           : std::vector<std::string>{"setClipboardText"});
        EXPECT_EQ(f.text(ElementId::TextSigns), signs);
        EXPECT_EQ(f.text(ElementId::TextSigns2), signs2);
    }
}

// A press of each system key does to the form exactly what its handler does, whatever the state.
TEST(SystemKeys, APressRunsExactlyTheHandler) {
    // A case names the key and the handler it stands for. The key goes to one form and the handler
    // is called on a second one with the same set-up, so the test needs no expected results of its
    // own.
    struct Case {
        const char* name;
        ui::SystemKeyId key;
        void (FormTarnwick::*handler)();
        std::function<void(Form&)> setUp;
    };
    auto mouse = [](Form& f) { f.form.OnChooseMouse(); };
    // Stopped forms are included because a key has to work the same while the timer is off.
    auto mouseStopped = [](Form& f) {
        f.form.OnChooseMouse();
        f.form.OnStartStop();
    };
    auto preset = [](Form& f) { f.preset(u"10", u"20"); };
    auto none = [](Form&) {};
    const Case cases[] = {
        {"read now, mouse", ui::SystemKeyId::ReadNow, &FormTarnwick::OnTimerTick, mouse},
        {"read now, stopped", ui::SystemKeyId::ReadNow, &FormTarnwick::OnTimerTick, mouseStopped},
        {"read now, preset", ui::SystemKeyId::ReadNow, &FormTarnwick::OnTimerTick, preset},
        {"read now, no page", ui::SystemKeyId::ReadNow, &FormTarnwick::OnTimerTick, none},
        {"start/stop, running", ui::SystemKeyId::StartStop, &FormTarnwick::OnStartStop, mouse},
        {"start/stop, stopped", ui::SystemKeyId::StartStop, &FormTarnwick::OnStartStop,
         mouseStopped},
        {"copy", ui::SystemKeyId::CopyLastReading, &FormTarnwick::OnCopyLastReading,
         [](Form& f) {
             f.form.OnChooseMouse();
             f.form.OnTimerTick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form pressed;
        Form handled;
        // Clearing after the set-up leaves the changes of the press and of the handler, which are
        // compared in order.
        for (Form* f : {&pressed, &handled}) {
            c.setUp(*f);
            f->widgets.clearChanges();
        }
        ui::press(pressed.form, c.key);
        (handled.form.*c.handler)();
        EXPECT_EQ(pressed.widgets.changes(), handled.widgets.changes());
        // The recorded changes name the elements but not the text they got, so the texts are
        // compared too.
        for (const ui::ElementSpec& spec : ui::Elements) {
            EXPECT_EQ(pressed.text(spec.id), handled.text(spec.id)) << spec.name;
        }
        EXPECT_EQ(pressed.widgets.isTimerRunning(), handled.widgets.isTimerRunning());
        EXPECT_EQ(pressed.widgets.clipboard(), handled.widgets.clipboard());
    }
}

// Reading by key has to work while the timer is stopped, and it must neither start the timer nor
// restart a running one.
TEST(SystemKeys, ReadNowReadsAtOnceAndLeavesTheTimerAlone) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        Form f;
        f.form.OnChooseMouse();
        if (!running) {
            f.form.OnStartStop();
        }
        // Otherwise the stop from the set-up would be in the list and trip the search for Timer
        // below.
        f.widgets.clearChanges();
        ui::press(f.form, ui::SystemKeyId::ReadNow);
        EXPECT_EQ(f.text(ElementId::TextSigns), greyLines(50, 100) + u"\r\n");
        EXPECT_EQ(f.text(ElementId::LabelSize), GreySize);
        EXPECT_EQ(f.widgets.isTimerRunning(), running);
        // The timer's final state would not show a stop followed by a start, but both would appear
        // here, as stopTimer and startTimer.
        for (const std::string& change : f.widgets.changes()) {
            EXPECT_EQ(change.find("Timer"), std::string::npos) << change;
        }
        EXPECT_TRUE(allReleased(f.screen));
    }
}

}  // namespace
}  // namespace tarnwick::testing
