#pragma once

// The one way a test waits for something another process or thread brings about: it asks again
// and again until the answer is yes or the budget is spent. A wait ends as soon as the condition
// holds, so the budget is generous: it only decides how long a failing test takes to say so, and
// a loaded machine may take its time.

#include <chrono>
#include <thread>

namespace tarnwick::testing {

inline constexpr std::chrono::milliseconds EventuallyBudget{30'000};

// True as soon as `condition()` is; false when it still is not once `budget` has passed. The
// condition is asked at least once, and once after the budget is spent.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds budget = EventuallyBudget) {
    constexpr std::chrono::milliseconds Pause{10};
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        const bool spent = std::chrono::steady_clock::now() >= deadline;
        if (condition()) {
            return true;
        }
        if (spent) {
            return false;
        }
        std::this_thread::sleep_for(Pause);
    }
}

}  // namespace tarnwick::testing
