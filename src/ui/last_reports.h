#pragma once

// What the reading tick keeps for the cross window: the last reading's report and the one before
// it. The logs stay in the text boxes; this is only what a view of the readings needs.

#include <optional>
#include <string>
#include <utility>

#include "reading/module_main.h"

namespace tarnwick::ui {

class LastReports {
  public:
    // One more reading; `report` is empty when it found no foreground window. It ends a note.
    void add(std::optional<ModuleMain::ReadingReport> report) {
        previous_ = std::exchange(last_, std::move(report));
        taken_ = true;
        note_.clear();
    }

    // A line for the operator that the cross window shows in place of the last reading until the
    // next one, such as why no point could be suggested; empty for none.
    void setNote(std::u16string note) { note_ = std::move(note); }
    const std::u16string& note() const { return note_; }

    // False until the first reading.
    bool taken() const { return taken_; }
    // Empty before the first reading and when the last one found no foreground window.
    const std::optional<ModuleMain::ReadingReport>& last() const { return last_; }
    // The reading before the last, on the same terms.
    const std::optional<ModuleMain::ReadingReport>& previous() const { return previous_; }

  private:
    std::optional<ModuleMain::ReadingReport> last_;
    std::optional<ModuleMain::ReadingReport> previous_;
    bool taken_ = false;
    std::u16string note_;
};

}  // namespace tarnwick::ui
