#pragma once

// The Scheduler over the Qt event loop: timers with the window as their context, and one worker
// thread that hands its result back through a queued call to the window.

#include <QObject>
#include <chrono>
#include <functional>
#include <thread>

#include "ui/scheduler.h"

namespace tarnwick::ui::qt {

class QtScheduler final : public Scheduler {
  public:
    // `context` is the window: what is still waiting when it goes is dropped with it. The
    // scheduler must go before it.
    explicit QtScheduler(QObject& context) : context_(context) {}
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;
    ~QtScheduler() override;

    void after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void inBackground(std::function<void()> work, std::function<void()> done) override;

  private:
    QObject& context_;
    std::thread worker_;
};

}  // namespace tarnwick::ui::qt
