#pragma once

// Hands the screen the events it listens for as they come, so that it knows which window the
// operator clicked or activated last: a click is looked up while the pointer is still where the
// button went down, not at the next reading.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/foreground_events.h"

namespace tarnwick::ui::qt {

class ForegroundListener final : public QObject {
  public:
    // Starts `events` listening; it must outlive this. Where it cannot listen nothing is done,
    // and the screen decides every reading from what it sees then.
    explicit ForegroundListener(platform::ForegroundEvents& events, QObject* parent = nullptr);

    bool listening() const { return notifier_ != nullptr; }

  private:
    platform::ForegroundEvents& events_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarnwick::ui::qt
