#pragma once

// What the reading tick keeps for the cross window: the last reading's report and the one before
// it. The logs stay in the text boxes; this is only what a view of the readings needs.

#include <optional>
#include <utility>

#include "reading/module_main.h"

namespace tarnwick::ui {

class LastReports {
  public:
    // One more reading; `report` is empty when it found no foreground window.
    void add(std::optional<ModuleMain::ReadingReport> report) {
        previous_ = std::exchange(last_, std::move(report));
        taken_ = true;
    }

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
};

}  // namespace tarnwick::ui
