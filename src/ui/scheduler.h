#pragma once

// Work that FormTarnwick hands to the front end's event loop so that the window stays responsive:
// a task run later on the user-interface thread, and work run on a thread of its own that reports
// back to the user-interface thread. Each front end implements it over its own event loop.

#include <chrono>
#include <functional>

namespace tarnwick::ui {

class Scheduler {
  public:
    virtual ~Scheduler() = default;

    // Runs `task` once on the user-interface thread, `delay` from now, between other events.
    // Dropped when the window goes first.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs `work` on a thread of its own, then `done` on the user-interface thread. `work` must
    // touch nothing that the user-interface thread uses meanwhile. The scheduler waits for
    // `work` to end before it goes; `done` is dropped when the window goes first.
    virtual void inBackground(std::function<void()> work, std::function<void()> done) = 0;
};

}  // namespace tarnwick::ui
