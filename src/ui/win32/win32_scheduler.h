#pragma once

// The Scheduler over the window's message loop: one window timer per task, and one worker thread
// that posts a message to the window when its work is done.

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "platform/win32/windows_api.h"
#include "ui/scheduler.h"

namespace tarnwick::ui::win32 {

class Win32Scheduler final : public Scheduler {
  public:
    // Posted to the window when work done in the background is ready to be handed over.
    static constexpr UINT WorkDone = WM_APP + 1;

    // Timers of `window` from `firstTimer` on are the scheduler's. The window procedure hands
    // its messages to handle(); the scheduler must go before the window.
    Win32Scheduler(::HWND window, UINT_PTR firstTimer) : window_(window), nextTimer_(firstTimer) {}
    Win32Scheduler(const Win32Scheduler&) = delete;
    Win32Scheduler& operator=(const Win32Scheduler&) = delete;
    ~Win32Scheduler() override;

    void after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void inBackground(std::function<void()> work, std::function<void()> done) override;

    // Runs what a WM_TIMER or WorkDone message of the scheduler's stands for; false for other
    // messages.
    bool handle(UINT message, WPARAM wParam);

  private:
    void joinWorker();

    ::HWND window_;
    UINT_PTR nextTimer_;
    std::map<UINT_PTR, std::function<void()>> waiting_;
    std::thread worker_;
    std::function<void()> done_;
};

}  // namespace tarnwick::ui::win32
