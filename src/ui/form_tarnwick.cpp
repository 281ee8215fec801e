#include "ui/form_tarnwick.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "reading/module_main.h"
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
    ModuleMain::KeptReport kept;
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
    } catch (const std::exception&) {
        // The point cannot be read in 32 bits (or memory ran out): the operator sees the log
        // unchanged and can fix the input while the timer runs on. Everything the reading held is
        // given back by its owners on the way out.
        return;
    }
    const LogEdit edit = logEdit(old, lines);
    widgets_.editLog(log, edit.cut, edit.added);
    widgets_.setText(ElementId::LabelSize, clientSizeLine(width, height));
    keep(std::move(kept.report));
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

void FormTarnwick::keep(std::optional<ModuleMain::ReadingReport> report) {
    reports_.add(std::move(report));
    if (cross_ != nullptr && cross_->isOpen()) {
        cross_->redraw();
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
