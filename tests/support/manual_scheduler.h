#pragma once

// A Scheduler for tests of the form's logic: it only keeps what it is given, and the test runs
// it, in order, when it chooses.

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

#include "ui/scheduler.h"

namespace tarnwick::testing {

class ManualScheduler : public ui::Scheduler {
  public:
    struct Later {
        std::chrono::milliseconds delay;
        std::function<void()> task;
    };
    struct Background {
        std::function<void()> work;
        std::function<void()> done;
    };

    void after(std::chrono::milliseconds delay, std::function<void()> task) override {
        later.push_back({delay, std::move(task)});
    }
    void inBackground(std::function<void()> work, std::function<void()> done) override {
        background.push_back({std::move(work), std::move(done)});
    }

    // Runs the oldest task waiting, else the oldest work and then what it hands over; false when
    // nothing waits.
    bool runNext() {
        if (!later.empty()) {
            const Later next = std::move(later.front());
            later.pop_front();
            next.task();
            return true;
        }
        if (!background.empty()) {
            const Background next = std::move(background.front());
            background.pop_front();
            next.work();
            next.done();
            return true;
        }
        return false;
    }
    void runAll() {
        while (runNext()) {
        }
    }

    std::deque<Later> later;
    std::deque<Background> background;
};

}  // namespace tarnwick::testing
