#include "ui/form_tarnwick.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/point_suggestion.h"
#include "reading/text.h"
#include "ui/error_notice.h"
#include "ui/form_texts.h"
#include "ui/last_reading.h"

namespace tarnwick::ui {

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
                     kept.reading->origin);
    } else {
        reports_.add(std::nullopt);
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

// One suggestion on its way: the window, its two copies and, once scored, the points. The copies
// go as soon as the points are known.
struct FormTarnwick::Suggesting {
    platform::HWND window;
    std::optional<ModuleMain::ClientCopy> first;
    std::optional<ModuleMain::ClientCopy> second;
    std::vector<platform::RECT> above;  // the windows over it when it was copied
    ModuleMain::Suggestion suggestion;
    std::int32_t width = 0;  // of the first copy
    std::int32_t height = 0;
    std::u16string problem;  // why there is no point, when it is known before the scoring
};

namespace {

std::optional<ModuleMain::ClientCopy> copyOf(platform::Screen& screen, platform::HWND window) {
    platform::RECT client;
    screen.GetClientRect(window, client);
    return ModuleMain::CopyClientArea(screen, window, client.right, client.bottom);
}

// "No point to suggest: ...", as the cross window says it.
std::u16string sentence(std::string_view why) {
    std::u16string text = fromAscii(why);
    if (!text.empty()) {
        text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
    }
    return text + u".";
}

}  // namespace

void FormTarnwick::OnSuggestPoint() {
    if (scheduler_ == nullptr || suggesting_) {
        return;
    }
    auto job = std::make_shared<Suggesting>();
    job->window = screen_.GetForegroundWindow();
    if (!job->window) {
        job->problem = sentence("no point to suggest: no window is in the foreground");
        endSuggestion(*job);
        return;
    }
    job->first = copyOf(screen_, job->window);
    suggesting_ = true;
    scheduler_->after(ModuleMain::SuggestionGap, [this, job] { takeSecondCopy(job); });
}

void FormTarnwick::takeSecondCopy(std::shared_ptr<Suggesting> job) {
    job->second = copyOf(screen_, job->window);
    if (!job->first || !job->second) {
        job->problem =
            sentence("no point to suggest: the window's client area could not be copied");
        endSuggestion(*job);
        return;
    }
    screen_.GetWindowsAbove(job->window, job->above);
    // The scoring reads the copies only, never the screen or the widgets.
    scheduler_->inBackground(
        [job] {
            job->width = job->first->width;
            job->height = job->first->height;
            try {
                job->suggestion =
                    ModuleMain::SuggestPoints(*job->first, *job->second, 1, job->above);
            } catch (const std::bad_alloc&) {
                // Off the interface thread nothing may escape; the window goes on without a point.
                job->problem = sentence(
                    "no point to suggest: there is not enough memory to score "
                    "a client area this large");
            }
            job->first.reset();
            job->second.reset();
        },
        [this, job] { endSuggestion(*job); });
}

void FormTarnwick::endSuggestion(const Suggesting& job) {
    suggesting_ = false;
    if (!job.suggestion.points.empty()) {
        const ModuleMain::SuggestedPoint& best = job.suggestion.points.front();
        widgets_.setText(ElementId::TextX, toText(best.x));
        widgets_.setText(ElementId::TextY, toText(best.y));
        OnChoosePreset();
        return;
    }
    reports_.setNote(!job.problem.empty() ? job.problem
                                          : sentence(ModuleMain::whyNoPoint(
                                                job.suggestion.none, job.width, job.height)));
    if (cross_ != nullptr && cross_->isOpen()) {
        cross_->redraw();
    }
}

}  // namespace tarnwick::ui
