#pragma once

// The Win32 operator window over the real Win32 screen, shown without taking the foreground, in
// preset mode at (50, 100) of a striped fixture window of this process in front: a tick set up as
// an operator would set it up.

#include "platform/win32/windows_api.h"

#include <optional>

#include "platform/win32/win32_screen.h"
#include "support/win32/fixture_window.h"
#include "ui/element_table.h"
#include "ui/win32/form_window.h"

namespace tarnwick::bench {

struct PresetWindow {
    platform::win32::Win32Screen screen;
    ui::win32::FormWindow form{screen};
    std::optional<testing::FixtureWindow> fixture;  // made once the form is shown, to be in front

    PresetWindow() {
        ::ShowWindow(form.window(), SW_SHOWNOACTIVATE);
        fixture.emplace();
        fixture->paint([](std::int32_t x, std::int32_t) {
            return x % 2 == 0 ? platform::RGB(255, 0, 0) : platform::RGB(0, 0, 255);
        });
        form.hide(ui::ElementId::FrameMouse);
        form.show(ui::ElementId::FrameFixed);
        form.setText(ui::ElementId::TextX, u"50");
        form.setText(ui::ElementId::TextY, u"100");
    }
};

}  // namespace tarnwick::bench
