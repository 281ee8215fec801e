#include "ui/form_tarnwick.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/point_suggestion.h"
#include "reading/text.h"
#include "ui/error_notice.h"
#include "ui/form_texts.h"
#include "ui/last_reading.h"

namespace tarnwick::ui {

// Shows one page and hides the other, so at most one mode is on after a click and a repeated click
// changes nothing.
void FormTarnwick::OnChooseMouse() {
    widgets_.setBold(ElementId::LabelMouse, true);
    widgets_.setBold(ElementId::LabelFixed, false);
    widgets_.show(ElementId::FrameMouse);
    widgets_.hide(ElementId::FrameFixed);
}

void FormTarnwick::OnChoosePreset() {
    widgets_.setBold(ElementId::LabelMouse, false);
    widgets_.setBold(ElementId::LabelFixed, true);
    widgets_.hide(ElementId::FrameMouse);
    widgets_.show(ElementId::FrameFixed);
}

void FormTarnwick::OnStartStop() {
    // The timer itself is asked, not the caption, so the button's text follows the real state.
    if (widgets_.isTimerRunning()) {
        widgets_.stopTimer();
        widgets_.setText(ElementId::CommandStop, u"Start");
    } else {
        widgets_.startTimer();
        widgets_.setText(ElementId::CommandStop, u"Stop");
    }
}

void FormTarnwick::OnTimerTick() {
    widgets_.setText(ElementId::Label3, twipsLineX(widgets_.twipsPerPixelX()));
    widgets_.setText(ElementId::Label4, twipsLineY(widgets_.twipsPerPixelY()));

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t fixedPoint = 0;
    ElementId log = ElementId::TextSigns;
    std::u16string old;
    std::u16string lines;
    // Only the cross window shows what covers the scans; closed, it costs the screen nothing.
    ModuleMain::KeptReading kept;
    kept.covered = cross_ != nullptr && cross_->isOpen();
    try {
        if (widgets_.isShown(ElementId::FrameMouse)) {
            log = ElementId::TextSigns;
            old = widgets_.text(log);
            lines = ModuleMain::TakeReading(screen_, fixedPoint, 0, 0, width, height, &kept);
        } else if (widgets_.isShown(ElementId::FrameFixed)) {
            const std::u16string x = widgets_.text(ElementId::TextX);
            const std::u16string y = widgets_.text(ElementId::TextY);
            if (isBlank(x) || isBlank(y)) {
                return;
            }
            log = ElementId::TextSigns2;
            old = widgets_.text(log);
            const std::optional<std::int32_t> presetX = readCoordinate(x);
            const std::optional<std::int32_t> presetY = readCoordinate(y);
            if (!presetX || !presetY) {
                return;
            }
            fixedPoint = -1;
            lines = ModuleMain::TakeReading(screen_, fixedPoint, *presetX, *presetY, width, height,
                                            &kept);
        } else {
            return;
        }
    } catch (...) {
        // The point cannot be read in 32 bits: the operator sees the log unchanged and can fix
        // the input while the timer runs on. Everything the reading held is given back by its
        // owners on the way out. Anything else ends the tick the same way, but is written once:
        // a tick that fails every time would otherwise look like one that reads nothing.
        noticeCurrentException();
        return;
    }
    const LogEdit edit = logEdit(old, lines);
    widgets_.editLog(log, edit.cut, edit.added);
    widgets_.setText(ElementId::LabelSize, clientSizeLine(width, height));
    // The log holds the reading as it was taken, one per tick; only the cross view says that the
    // window moved or was resized meanwhile, or what covered its scans.
    if (kept.reading) {
        reports_.add(std::move(kept.reading->report), std::move(kept.reading->covered),
                     kept.reading->origin, std::move(kept.reading->offScreen));
    } else {
        reports_.add(std::nullopt);
    }
    if (job_) {
        reports_.setNote(suggestingNote());
    }
    if (kept.covered) {
        cross_->redraw();
    }
}

void FormTarnwick::OnToggleCross() {
    if (cross_ == nullptr) {
        return;
    }
    if (cross_->isOpen()) {
        cross_->close();
    } else {
        cross_->open();
    }
}

void FormTarnwick::OnCopyLastReading() {
    const bool mouse = widgets_.isShown(ElementId::FrameMouse);
    if (!mouse && !widgets_.isShown(ElementId::FrameFixed)) {
        return;
    }
    const ElementId log = mouse ? ElementId::TextSigns : ElementId::TextSigns2;
    if (const std::optional<std::u16string> pair = newestCompletePair(widgets_.text(log))) {
        widgets_.setClipboardText(*pair);
    }
}

}  // namespace tarnwick::ui

namespace tarnwick::ui {

// One suggestion on its way: the window watched, what it changed, and once scored the
// candidates. The copies go as soon as the candidates are known.
struct FormTarnwick::Suggesting {
    platform::HWND window;
    std::string program;
    std::optional<ModuleMain::Example> example;
    int copies = 0;  // taken so far
    // The first window's candidates when this window is the second example; null for a new
    // suggestion.
    std::shared_ptr<const KeptSuggestion> earlier;
    std::vector<ModuleMain::SuggestedPoint> candidates;  // best first
    ModuleMain::NoCandidate none = ModuleMain::NoCandidate::None;
    std::int32_t width = 0;  // of the first copy
    std::int32_t height = 0;
    std::u16string problem;  // why there is no point, when it is known before the scoring
    // Once scored: the other programs' windows shown, and the next candidate to read them at.
    std::optional<std::vector<platform::HWND>> counters;
    std::size_t tried = 0;
};

// A suggestion's candidates, kept for a while for a second example of the same program.
struct FormTarnwick::KeptSuggestion {
    platform::HWND window;
    std::string program;
    std::vector<ModuleMain::SuggestedPoint> candidates;
};

namespace {

// How many candidates a suggestion ranks and keeps: the other programs' windows and a second
// example refuse some of them, often all of a document's, which can be thousands of points.
constexpr std::size_t CandidatesKept = 4096;

// How long a suggestion's candidates wait for a second example.
constexpr std::chrono::seconds SecondExampleWithin{30};

// The other programs' windows are read on the screen, on the interface thread as the ticks are;
// at most this many readings a turn of the event loop (and the rest of one candidate's), so that
// thousands of refused candidates never hold the window up.
constexpr int ReadingsPerTurn = 16;

std::optional<ModuleMain::Watch> watchOf(platform::Screen& screen, platform::HWND window) {
    platform::RECT client;
    screen.GetClientRect(window, client);
    return ModuleMain::WatchClientArea(screen, window, client.right, client.bottom);
}

// "No point to suggest: ...", as the cross window says it, from a translated text.
std::u16string sentence(std::string_view why) {
    std::u16string text = platform::utf16(why);
    if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') {
        text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
    }
    return text + u".";
}

}  // namespace

std::u16string FormTarnwick::suggestingNote() const {
    // Translators: %1 is the copies taken so far, %2 all that will be.
    return platform::utf16(platform::fill(
        job_->earlier ? platform::translate("Suggesting: %1 of %2 copies taken, a second example.")
                      : platform::translate("Suggesting: %1 of %2 copies taken."),
        {std::to_string(job_->copies), std::to_string(ModuleMain::DefaultCopies)}));
}

void FormTarnwick::showSuggesting() {
    reports_.setNote(suggestingNote());
    if (cross_ != nullptr) {
        if (!cross_->isOpen()) {
            cross_->open();
        }
        cross_->redraw();
    }
}

void FormTarnwick::OnSuggestPoint() {
    if (scheduler_ == nullptr || job_) {
        return;
    }
    auto job = std::make_shared<Suggesting>();
    job->window = screen_.GetForegroundWindow();
    if (!job->window) {
        job->problem =
            sentence(platform::translate("no point to suggest: no window is in the foreground"));
        endSuggestion(*job);
        return;
    }
    std::vector<platform::ShownWindow> shown;
    screen_.listShownWindows(shown);
    for (const platform::ShownWindow& window : shown) {
        if (window.window == job->window) {
            job->program = window.program;
        }
    }
    // Another window of the program just suggested for: the second example.
    if (kept_ && kept_->window != job->window && !job->program.empty() &&
        kept_->program == job->program) {
        job->earlier = kept_;
    }
    kept_.reset();
    job_ = job;
    takeCopy(job);
}

void FormTarnwick::takeCopy(std::shared_ptr<Suggesting> job) {
    bool copied = false;
    if (job->example) {
        // Compared a band at a time: a later copy is never held whole beside the first.
        platform::RECT client{};
        screen_.GetClientRect(job->window, client);
        copied = ModuleMain::AddCopy(job->example->watch, screen_, job->window, client.right,
                                     client.bottom) &&
                 !job->example->watch.resized();
    } else if (std::optional<ModuleMain::Watch> watch = watchOf(screen_, job->window)) {
        copied = true;
        job->width = watch->first().width;
        job->height = watch->first().height;
        job->example.emplace(ModuleMain::Example{std::move(*watch), {}});
    }
    if (!copied) {
        job->problem = sentence(platform::translate(
            "no point to suggest: the window's client area could not be copied"));
        endSuggestion(*job);
        return;
    }
    ++job->copies;
    showSuggesting();
    if (job->copies < ModuleMain::DefaultCopies) {
        scheduler_->after(ModuleMain::SuggestionGap, [this, job] { takeCopy(job); });
        return;
    }
    screen_.GetWindowsAbove(job->window, job->example->above);
    ModuleMain::AddOffScreen(screen_, job->window, job->example->above);
    // The scoring reads the copies only, never the screen or the widgets.
    scheduler_->inBackground(
        [job] {
            try {
                if (job->earlier) {
                    for (const ModuleMain::SuggestedPoint& point : job->earlier->candidates) {
                        if (ModuleMain::HoldsIn(job->example->watch, job->example->above, point)) {
                            job->candidates.push_back(point);
                        }
                    }
                    job->none = ModuleMain::NoCandidate::Refused;
                } else {
                    ModuleMain::Suggestion found = ModuleMain::SuggestPoints(
                        job->example->watch, CandidatesKept, job->example->above);
                    job->candidates = std::move(found.points);
                    job->none = found.none;
                }
            } catch (const std::bad_alloc&) {
                // Off the interface thread nothing may escape; the window goes on without a point.
                job->problem = sentence(platform::translate(
                    "no point to suggest: there is not enough memory to score a client area this "
                    "large"));
            }
            job->example.reset();
        },
        [this, job] { testCandidates(job); });
}

void FormTarnwick::testCandidates(std::shared_ptr<Suggesting> job) {
    // The other programs' windows are read on the screen, so only here, and only until one of
    // the best candidates matches none of them.
    if (!job->counters) {
        std::vector<platform::ShownWindow> shown;
        screen_.listShownWindows(shown);
        std::vector<platform::HWND> examples{job->window};
        if (job->earlier) {
            examples.push_back(job->earlier->window);
        }
        job->counters = ModuleMain::CounterExamples(shown, examples);
    }
    for (int readings = 0; job->tried < job->candidates.size() && readings < ReadingsPerTurn;
         ++job->tried) {
        const ModuleMain::SuggestedPoint& point = job->candidates[job->tried];
        if (std::none_of(job->counters->begin(), job->counters->end(), [&](platform::HWND other) {
                ++readings;
                return ModuleMain::MatchedBy(screen_, other, point);
            })) {
            endSuggestion(*job, &point);
            return;
        }
    }
    if (job->tried == job->candidates.size()) {
        endSuggestion(*job);
        return;
    }
    scheduler_->after(std::chrono::milliseconds(0), [this, job] { testCandidates(job); });
}

void FormTarnwick::endSuggestion(const Suggesting& job, const ModuleMain::SuggestedPoint* best) {
    job_.reset();
    if (best != nullptr) {
        if (!job.earlier) {
            auto kept = std::make_shared<KeptSuggestion>(
                KeptSuggestion{job.window, job.program, job.candidates});
            kept_ = kept;
            scheduler_->after(SecondExampleWithin, [this, weak = std::weak_ptr(kept)] {
                if (kept_ == weak.lock()) {
                    kept_.reset();
                }
            });
        }
        reports_.setNote({});
        reports_.setWeakSuggestion(ModuleMain::IsWeak(*best)
                                       ? std::optional(platform::POINT{best->x, best->y})
                                       : std::nullopt);
        widgets_.setText(ElementId::TextX, toText(best->x));
        widgets_.setText(ElementId::TextY, toText(best->y));
        OnChoosePreset();
        if (cross_ != nullptr && cross_->isOpen()) {
            cross_->redraw();
        }
        return;
    }
    const ModuleMain::NoCandidate none =
        job.candidates.empty() ? job.none : ModuleMain::NoCandidate::Refused;
    std::u16string note = job.problem;
    if (note.empty()) {
        note = job.earlier ? sentence(platform::translate(
                                 "no point to suggest: no candidate of the first window holds in "
                                 "this one too"))
                           : sentence(ModuleMain::whyNoPoint(none, job.width, job.height));
    }
    reports_.setNote(std::move(note));
    if (cross_ != nullptr && cross_->isOpen()) {
        cross_->redraw();
    }
}

}  // namespace tarnwick::ui
