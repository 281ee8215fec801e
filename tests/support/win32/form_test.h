#pragma once

// A test on the Win32 operator window over the real Win32 screen, shown and in the foreground
// before each test, with the message loop run as the program runs it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/win32/win32_screen.h"
#include "support/win32/message_loop.h"
#include "ui/win32/form_window.h"

namespace tarnwick::testing {

class Win32FormTest : public ::testing::Test {
  protected:
    platform::win32::Win32Screen screen;
    ui::win32::FormWindow form{screen};

    void SetUp() override {
        ::ShowWindow(form.window(), SW_SHOW);
        ::SetForegroundWindow(form.window());
        ASSERT_TRUE(pumpUntil([&] { return ::GetForegroundWindow() == form.window(); },
                              std::chrono::seconds(10)))
            << "the window did not come to the foreground";
    }

    // Runs the message loop as the program does, until `done` or the time is up.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return testing::pumpUntil(done, limit,
                                  [&](const MSG& message) { return form.translate(message); });
    }
    void pump(std::chrono::milliseconds time) {
        pumpUntil([] { return false; }, time);
    }
};

}  // namespace tarnwick::testing
