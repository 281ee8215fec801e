#pragma once

// What the reading tick keeps for the cross window: the last reading's report and the one before
// it, which pixels of the last one lay under another window or off every monitor, and where on
// the screen the last window read lay. The logs stay in the text boxes; this is only what a view of
// the readings needs.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/screen.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"

namespace tarnwick::ui {

// Where a reading's window lay: its client area's top-left corner on the screen, its client size
// and the reading point in client coordinates.
struct ReadPlace {
    platform::POINT origin;
    std::int32_t width = 0;
    std::int32_t height = 0;
    platform::POINT point;
};

class LastReports {
  public:
    // One more reading; `report` is empty when it found no foreground window. It ends a note.
    // `covered` is what of its scans lay under another window, `origin` its client area's
    // top-left corner on the screen, where known, and `offScreen` what of its scans lay off every
    // monitor.
    void add(std::optional<ModuleMain::ReadingReport> report, reading::CoveredScans covered = {},
             std::optional<platform::POINT> origin = std::nullopt,
             reading::CoveredScans offScreen = {}) {
        if (report && origin) {
            place_ = ReadPlace{*origin, report->width, report->height, {report->x, report->y}};
        }
        previous_ = std::exchange(last_, std::move(report));
        covered_ = std::move(covered);
        offScreen_ = std::move(offScreen);
        taken_ = true;
        note_.clear();
    }

    // A line for the operator that the cross window shows in place of the last reading until the
    // next one, such as why no point could be suggested; empty for none.
    void setNote(std::u16string note) { note_ = std::move(note); }
    const std::u16string& note() const { return note_; }

    // The point last suggested, when its rule is weak, for the cross window's hint.
    void setWeakSuggestion(std::optional<platform::POINT> point) { weakSuggestion_ = point; }
    // Whether `report` was read at the point last suggested and that rule is weak.
    bool weakSuggestion(const ModuleMain::ReadingReport& report) const {
        return weakSuggestion_ && weakSuggestion_->x == report.x && weakSuggestion_->y == report.y;
    }

    // False until the first reading.
    bool taken() const { return taken_; }
    // Empty before the first reading and when the last one found no foreground window.
    const std::optional<ModuleMain::ReadingReport>& last() const { return last_; }
    // The reading before the last, on the same terms.
    const std::optional<ModuleMain::ReadingReport>& previous() const { return previous_; }
    // Of the last reading; nothing covered when it was not asked.
    const reading::CoveredScans& covered() const { return covered_; }
    // On the same terms, what of its scans lay off every monitor.
    const reading::CoveredScans& offScreen() const { return offScreen_; }
    // Of the last reading that found a window whose place on the screen is known.
    const std::optional<ReadPlace>& place() const { return place_; }

  private:
    std::optional<ModuleMain::ReadingReport> last_;
    std::optional<ModuleMain::ReadingReport> previous_;
    reading::CoveredScans covered_;
    reading::CoveredScans offScreen_;
    std::optional<ReadPlace> place_;
    bool taken_ = false;
    std::u16string note_;
    std::optional<platform::POINT> weakSuggestion_;
};

}  // namespace tarnwick::ui
