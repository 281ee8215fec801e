#include "ui/win32/win32_scheduler.h"

#include <utility>

namespace tarnwick::ui::win32 {

Win32Scheduler::~Win32Scheduler() {
    for (const auto& entry : waiting_) {
        ::KillTimer(window_, entry.first);
    }
    joinWorker();
}

void Win32Scheduler::joinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Win32Scheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
    const UINT_PTR timer = nextTimer_++;
    waiting_[timer] = std::move(task);
    ::SetTimer(window_, timer, static_cast<UINT>(delay.count()), nullptr);
}

void Win32Scheduler::inBackground(std::function<void()> work, std::function<void()> done) {
    joinWorker();
    done_ = std::move(done);
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        ::PostMessageW(window_, WorkDone, 0, 0);
    });
}

bool Win32Scheduler::handle(UINT message, WPARAM wParam) {
    if (message == WorkDone) {
        joinWorker();
        if (std::function<void()> done = std::exchange(done_, {})) {
            done();
        }
        return true;
    }
    if (message != WM_TIMER) {
        return false;
    }
    const auto found = waiting_.find(wParam);
    if (found == waiting_.end()) {
        return false;
    }
    ::KillTimer(window_, wParam);
    const std::function<void()> task = std::move(found->second);
    waiting_.erase(found);
    task();
    return true;
}

}  // namespace tarnwick::ui::win32
