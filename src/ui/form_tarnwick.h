#pragma once

// The operator window's logic: the three click handlers, the reading tick and copying the last
// reading. The mode is read off the pages' shown settings each time and the logs live in the text
// boxes; of its own it keeps only the last readings' reports, for the cross window.

#include <memory>
#include <string>

#include "platform/screen.h"
#include "ui/cross_view.h"
#include "ui/last_reports.h"
#include "ui/scheduler.h"
#include "ui/widgets.h"

namespace tarnwick::ModuleMain {
struct SuggestedPoint;
}

namespace tarnwick::ui {

class FormTarnwick {
  public:
    // Both must outlive the form. The widgets are expected in their start state from the table.
    FormTarnwick(Widgets& widgets, platform::Screen& screen) : widgets_(widgets), screen_(screen) {}

    // A click on LabelMouse: mouse mode.
    void OnChooseMouse();
    // A click on LabelFixed: preset mode.
    void OnChoosePreset();
    // A click on CommandStop: stops a running Timer1 ("Start") or starts a stopped one ("Stop").
    void OnStartStop();
    // A tick of Timer1: refreshes the twips lines, then takes one reading in the chosen mode and
    // appends it to that mode's log. A coordinate out of the 32-bit range or a reading that
    // overflows ends the tick after the twips lines; the program runs on.
    void OnTimerTick();
    // Copy the last reading: the newest complete pair of rule lines in the shown page's log goes
    // to the clipboard; the log is not changed. With no page shown or no such pair, nothing is
    // copied and the clipboard keeps what it held.
    void OnCopyLastReading();

    // The cross window: F8 in Tarnwick's windows, Ctrl+Shift+F8 anywhere, --cross at start. Opens
    // it when closed, closes it when open; nothing else changes. Does nothing without one.
    void OnToggleCross();
    // The front end's cross window, told to redraw after every reading; null for none. It must
    // outlive the form or be set back to null first.
    void setCrossView(CrossView* view) { cross_ = view; }
    const LastReports& lastReports() const { return reports_; }

    // Suggest a point: copies the foreground window's client area a copy a second for the
    // suggestion's span, scores every point away from the user-interface thread, drops the
    // candidates whose rule a window of another program shows, then shows the preset page with
    // the best point's X and Y typed into TextX and TextY, so that the next tick reads there.
    // Meanwhile the cross window (opened for it) says "suggesting" and how many copies are
    // taken, the window answers and the timer ticks; a press while a suggestion runs is ignored.
    // Within 30 s of a suggestion, a press on another window of the same program watches only
    // that one and shows the best of the first window's candidates that hold in it too. With no
    // point to suggest, the page and the boxes stay as they were and the cross window says why.
    // Does nothing without a scheduler.
    void OnSuggestPoint();
    // The front end's scheduler; null for none. It must outlive the form or be set back to null
    // while no suggestion runs.
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }
    bool isSuggesting() const { return job_ != nullptr; }

  private:
    struct Suggesting;
    struct KeptSuggestion;
    void takeCopy(std::shared_ptr<Suggesting> job);
    void testCandidates(std::shared_ptr<Suggesting> job);
    // Ends the suggestion with `best`, or with none when it is null.
    void endSuggestion(const Suggesting& job, const ModuleMain::SuggestedPoint* best = nullptr);
    std::u16string suggestingNote() const;
    void showSuggesting();

    Widgets& widgets_;
    platform::Screen& screen_;
    LastReports reports_;
    CrossView* cross_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    std::shared_ptr<Suggesting> job_;  // the suggestion running, if one is
    // The last suggestion's candidates while a second example may follow.
    std::shared_ptr<const KeptSuggestion> kept_;
};

}  // namespace tarnwick::ui
