// Suggesting a point from the window: the two copies a second apart, the scoring handed to the
// background, the preset page filled with the point, and what happens when there is none.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_cross.h"
#include "support/language.h"
#include "support/manual_scheduler.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "support/screen_assertions.h"
#include "support/suggestion_fixtures.h"
#include "ui/cross_layout.h"
#include "ui/form_tarnwick.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;
using ui::ElementId;

// Grey with one column that changes colour every two rows: its best point is (120, 33).
FakeWindow slowColumn() {
    return FakeWindow::painted(160, 140, [](std::int32_t x, std::int32_t y) {
        return x == 120 ? ((y / 2) % 2 ? Red : Blue) : Grey;
    });
}

struct Form {
    MemoryScreen screen;
    RecordingWidgets widgets;
    ManualScheduler scheduler;
    FakeCross cross;
    ui::FormTarnwick form{widgets, screen};

    explicit Form(const FakeWindow& window) {
        screen.setForeground(screen.addWindow(window));
        form.setScheduler(&scheduler);
        form.setCrossView(&cross);
    }
    std::u16string text(ElementId element) const { return widgets.state(element).text; }
    // Runs the scheduler until the suggestion has ended, leaving what waits longer.
    void finish() {
        while (form.isSuggesting() && scheduler.runNext()) {
        }
    }
    long copies() const {
        return std::count(screen.calls().begin(), screen.calls().end(),
                          nameOf(Operation::GetDIBits));
    }
};

TEST(SuggestPoint, FillsThePresetPageWithTheBestPointAndTheNextTickReadsThere) {
    Form f(slowColumn());
    f.form.OnChooseMouse();
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    EXPECT_TRUE(f.form.isSuggesting());
    ASSERT_EQ(f.scheduler.later.size(), 1u);
    EXPECT_EQ(f.scheduler.later.front().delay, 1000ms);
    EXPECT_EQ(f.copies(), 1);

    // Meanwhile the timer ticks as ever, and a second press is ignored.
    f.form.OnTimerTick();
    EXPECT_FALSE(f.text(ElementId::TextSigns).empty());
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    EXPECT_EQ(f.scheduler.later.size(), 1u);
    EXPECT_EQ(f.copies(), 1);

    for (long copies = 2; copies <= 5; ++copies) {
        EXPECT_TRUE(f.scheduler.background.empty());
        ASSERT_TRUE(f.scheduler.runNext());  // the next copy, a second later
        EXPECT_EQ(f.copies(), copies);
    }
    EXPECT_TRUE(f.scheduler.later.empty()) << "five copies over four seconds";
    ASSERT_EQ(f.scheduler.background.size(), 1u) << "the scoring leaves the interface thread";
    EXPECT_TRUE(f.form.isSuggesting());
    f.scheduler.runAll();
    EXPECT_FALSE(f.form.isSuggesting());
    EXPECT_EQ(f.text(ElementId::TextX), u"120");
    EXPECT_EQ(f.text(ElementId::TextY), u"33");
    EXPECT_TRUE(f.widgets.isShown(ElementId::FrameFixed));
    EXPECT_FALSE(f.widgets.isShown(ElementId::FrameMouse));
    EXPECT_TRUE(f.widgets.state(ElementId::LabelFixed).bold);
    EXPECT_TRUE(allReleased(f.screen));

    f.form.OnTimerTick();
    EXPECT_EQ(f.text(ElementId::TextSigns2),
              expectedReading(slowColumn(), Preset, {120, 33}).text + u"\r\n");

    // Once it has ended, another press suggests again.
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    EXPECT_TRUE(f.form.isSuggesting());
}

// A window over the top of the column: the best point is the nearest whose scans stay clear of it.
TEST(SuggestPoint, LeavesOutPointsThatAnotherWindowCovers) {
    Form f(slowColumn());
    f.screen.addWindowAbove({110, 0, 130, 70});
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    f.scheduler.runAll();
    EXPECT_EQ(f.text(ElementId::TextX), u"120");
    EXPECT_EQ(f.text(ElementId::TextY), u"102");
    EXPECT_TRUE(allReleased(f.screen));
}

// The note is in the system's language: Spanish where the run can be put in it.
TEST(SuggestPoint, WithNoPointThePageStaysAndTheCrossWindowSaysWhy) {
    struct Case {
        const char* name;
        FakeWindow window;
        bool foreground;
        std::u16string note;
        const char* locale = nullptr;  // the run's own without one
    };
    const Case cases[] = {
        {"plain", FakeWindow::filled(200, 150, Grey), true,
         u"No point to suggest: every steady point reads only 0 signs."},
        {"empty", FakeWindow::filled(0, 150, Grey), true,
         u"No point to suggest: the client area is 0 x 150."},
        {"no window in front", slowColumn(), false,
         u"No point to suggest: no window is in the foreground."},
        {"plain, in Spanish", FakeWindow::filled(200, 150, Grey), true,
         u"No hay punto que sugerir: todo punto estable lee solo signos 0.", Spanish},
        {"empty, in Spanish", FakeWindow::filled(0, 150, Grey), true,
         u"No hay punto que sugerir: el \u00E1rea cliente es de 0 x 150.", Spanish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto language = c.locale ? std::make_unique<InLanguage>(c.locale) : nullptr;
        if (language && !language->entered()) {
            continue;
        }
        Form f(c.window);
        if (!c.foreground) {
            f.screen.setForeground({});
        }
        f.form.OnChoosePreset();
        f.widgets.type(ElementId::TextX, u"10");
        f.widgets.type(ElementId::TextY, u"20");
        f.cross.open();
        f.widgets.clearChanges();
        ui::press(f.form, ui::SystemKeyId::SuggestPoint);
        f.scheduler.runAll();
        EXPECT_FALSE(f.form.isSuggesting());
        EXPECT_EQ(f.text(ElementId::TextX), u"10");
        EXPECT_EQ(f.text(ElementId::TextY), u"20");
        EXPECT_TRUE(f.widgets.changes().empty()) << "the page and the boxes stay as they were";
        EXPECT_EQ(f.form.lastReports().note(), c.note);
        EXPECT_EQ(f.cross.calls.back(), "redraw");
        EXPECT_TRUE(allReleased(f.screen));

        f.form.OnTimerTick();
        EXPECT_TRUE(f.form.lastReports().note().empty()) << "the next reading replaces the note";
    }
}

// The cross window opens for it and counts the copies while the timer ticks on; the clock's hand
// moves between the copies, and the point is on the tick marks.
TEST(SuggestPoint, WatchesTheWindowAndSaysSoInTheCrossWindow) {
    Form f(suggestion::clockFace(0));
    f.form.OnChooseMouse();
    const platform::HWND clock = f.screen.GetForegroundWindow();
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    EXPECT_EQ(f.cross.calls, (std::vector<std::string>{"open", "redraw"}));
    EXPECT_EQ(f.form.lastReports().note(), u"Suggesting: 1 of 5 copies taken.");
    for (std::int32_t second = 1; second < 5; ++second) {
        f.screen.find(clock)->pixels = suggestion::clockFace(second).pixels;
        f.form.OnTimerTick();
        EXPECT_FALSE(f.text(ElementId::TextSigns).empty());
        EXPECT_EQ(f.form.lastReports().note(),
                  u"Suggesting: " + std::u16string(1, u'0' + second) + u" of 5 copies taken.")
            << "a tick keeps the note";
        ASSERT_TRUE(f.scheduler.runNext());
        EXPECT_EQ(f.form.lastReports().note(),
                  u"Suggesting: " + std::u16string(1, u'0' + second + 1) + u" of 5 copies taken.");
    }
    f.finish();
    EXPECT_TRUE(f.form.lastReports().note().empty());
    EXPECT_EQ(f.text(ElementId::TextX), u"150");
    EXPECT_EQ(f.text(ElementId::TextY), u"130");
    EXPECT_TRUE(allReleased(f.screen));
}

// A window of another program showing the same document keeps the point off it; a second press
// within 30 s on another window of the same program takes it as a second example.
TEST(SuggestPoint, TestsAgainstOtherProgramsAndTakesASecondExample) {
    FakeWindow first = suggestion::documentWindow(0);
    FakeWindow second = suggestion::documentWindow(1);
    first.program = second.program = "Xedit";
    Form f(first);
    const platform::HWND a = f.screen.GetForegroundWindow();
    const platform::HWND b = f.screen.addWindow(second);
    FakeWindow other = suggestion::lookalike();
    other.program = "Display";
    const platform::HWND o = f.screen.addWindow(other);
    // The cross window's note as the press starts watching, and the point it ends with.
    std::u16string started;
    const auto suggestOn = [&](platform::HWND window) {
        f.screen.setForeground(window);
        ui::press(f.form, ui::SystemKeyId::SuggestPoint);
        started = f.form.lastReports().note();
        f.finish();
        return std::pair(f.text(ElementId::TextX), f.text(ElementId::TextY));
    };
    const std::u16string anew = u"Suggesting: 1 of 5 copies taken.";
    const std::u16string asSecond = u"Suggesting: 1 of 5 copies taken, a second example.";
    const auto buttonBar = std::pair(std::u16string(u"170"), std::u16string(u"40"));
    EXPECT_EQ(suggestOn(a), buttonBar);

    // Alone, a document point; then the second window of the program: only it is watched.
    f.screen.destroy(o);
    f.scheduler.runAll();  // the 30 s go by
    const auto alone = suggestOn(a);
    EXPECT_NE(alone, buttonBar);
    EXPECT_EQ(suggestOn(a), alone);
    EXPECT_EQ(started, anew) << "on the same window, a new suggestion";
    const long copiesBefore = f.copies();
    EXPECT_EQ(suggestOn(b), buttonBar);
    EXPECT_EQ(started, asSecond);
    EXPECT_EQ(f.copies() - copiesBefore, 5) << "only the second window is watched";

    // Later than 30 s, the same press on the other window is a new suggestion of its own.
    EXPECT_EQ(suggestOn(a), alone);
    f.scheduler.runAll();
    suggestOn(b);
    EXPECT_EQ(started, anew);

    // A second example where nothing of the first holds: the cross window says so.
    f.screen.find(b)->pixels.assign(f.screen.find(b)->pixels.size(), Grey);
    f.scheduler.runAll();
    EXPECT_EQ(suggestOn(a), alone);
    f.widgets.clearChanges();
    suggestOn(b);
    EXPECT_EQ(started, asSecond);
    EXPECT_EQ(f.form.lastReports().note(),
              u"No point to suggest: no candidate of the first window holds in this one too.");
    EXPECT_TRUE(f.widgets.changes().empty());
    EXPECT_TRUE(allReleased(f.screen));
}

// The other programs' windows are read a few at a time, one turn of the event loop after another:
// lookalikes that refuse document point after document point never hold the window up, ticks go
// on between the turns, and the cross window says the suggestion runs until it ends.
TEST(SuggestPoint, ReadsTheOtherProgramsWindowsAFewReadingsATurn) {
    FakeWindow document = suggestion::documentWindow(0);
    document.program = "Xedit";
    Form f(document);
    for (const char* program : {"Display", "Viewer", "Gimp"}) {
        FakeWindow other = suggestion::lookalike();
        other.program = program;
        f.screen.addWindow(other);
    }
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    for (int copy = 1; copy < 5; ++copy) {
        ASSERT_TRUE(f.scheduler.runNext());
    }
    ASSERT_TRUE(f.scheduler.later.empty());
    ASSERT_EQ(f.scheduler.background.size(), 1u);
    const auto bitBlts = [&] {
        return std::count(f.screen.calls().begin(), f.screen.calls().end(),
                          nameOf(Operation::BitBlt));
    };
    int turns = 0;
    while (f.form.isSuggesting()) {
        const long before = bitBlts();
        ASSERT_TRUE(f.scheduler.runNext());
        ++turns;
        // Sixteen readings, and the rest of the last candidate's: one for each other window.
        EXPECT_LE(bitBlts() - before, 16 + 2) << "turn " << turns;
        if (f.form.isSuggesting()) {
            EXPECT_EQ(f.scheduler.later.size(), 1u);
            EXPECT_EQ(f.scheduler.later.front().delay, 0ms) << "the next turn at once";
            EXPECT_EQ(f.form.lastReports().note(), u"Suggesting: 5 of 5 copies taken.");
            f.form.OnTimerTick();
            EXPECT_EQ(f.form.lastReports().note(), u"Suggesting: 5 of 5 copies taken.");
        }
    }
    EXPECT_GT(turns, 1);
    EXPECT_EQ(f.text(ElementId::TextX), u"170");
    EXPECT_EQ(f.text(ElementId::TextY), u"40");
    EXPECT_TRUE(allReleased(f.screen));
}

TEST(SuggestPoint, AWeakRuleIsHintedInTheCrossView) {
    Form f(suggestion::nearlyPlain());
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    f.finish();
    f.form.OnTimerTick();
    const ui::CrossLayout layout = ui::layoutCross(f.form.lastReports(), 15.0f);
    EXPECT_TRUE(std::any_of(layout.texts.begin(), layout.texts.end(),
                            [](const auto& text) { return text.text == u"weak"; }));
}

TEST(SuggestPoint, ACopyThatFailsSuggestsNothing) {
    Form f(slowColumn());
    f.screen.failCall(Operation::GetDIBits, 2);
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    f.scheduler.runAll();
    EXPECT_FALSE(f.form.isSuggesting());
    EXPECT_TRUE(f.text(ElementId::TextX).empty());
    EXPECT_EQ(f.form.lastReports().note(),
              u"No point to suggest: the window's client area could not be copied.");
    EXPECT_TRUE(allReleased(f.screen));
}

TEST(SuggestPoint, WithoutASchedulerThePressDoesNothing) {
    Form f(slowColumn());
    f.form.setScheduler(nullptr);
    f.widgets.clearChanges();
    ui::press(f.form, ui::SystemKeyId::SuggestPoint);
    EXPECT_FALSE(f.form.isSuggesting());
    EXPECT_EQ(f.copies(), 0);
    EXPECT_TRUE(f.widgets.changes().empty());
}

}  // namespace
}  // namespace tarnwick::testing
