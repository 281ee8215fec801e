// The Win32 front end's operator keys under wine: RegisterHotKey on the window, the keys pressed
// through SendInput as a user's come, the tooltip of CommandStop, a second window that finds the
// keys taken, the keys let go with the window, Ctrl+Shift+C and the clipboard.
#include "ui/win32/form_window.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_screen.h"
#include "support/win32/fixture_window.h"
#include "support/win32/message_loop.h"
#include "ui/last_reading.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;
using ui::ElementId;
using ui::KeyStatus;
using ui::win32::FormWindow;

ui::KeyStatuses every(KeyStatus status) {
    ui::KeyStatuses statuses;
    statuses.fill(status);
    return statuses;
}

// What the clipboard holds as text; empty when it holds none.
std::u16string clipboard() {
    std::u16string text;
    if (::OpenClipboard(nullptr) != 0) {
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT); data != nullptr) {
            if (const auto* locked = static_cast<const char16_t*>(::GlobalLock(data))) {
                text = locked;
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
    }
    return text;
}

std::u16string tooltipText(const FormWindow& form) {
    wchar_t text[1024] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form.window();
    tool.uId = reinterpret_cast<UINT_PTR>(form.element(ElementId::CommandStop));
    tool.lpszText = text;
    ::SendMessageW(form.keys().tooltip(), TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return std::u16string(text, text + ::lstrlenW(text));
}

class Win32SystemKeys : public ::testing::Test {
  protected:
    platform::win32::Win32Screen screen;
    std::optional<FormWindow> form{std::in_place, screen};

    void SetUp() override {
        ::ShowWindow(form->window(), SW_SHOW);
        ::SetForegroundWindow(form->window());
        ASSERT_TRUE(pumpUntil([&] { return ::GetForegroundWindow() == form->window(); }, 10s))
            << "the window did not come to the foreground";
    }

    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return testing::pumpUntil(done, limit,
                                  [&](const MSG& message) { return form->translate(message); });
    }
    void pump(std::chrono::milliseconds time) {
        pumpUntil([] { return false; }, time);
    }

    // Ctrl and Shift held around a press of `key`.
    static void pressWithControlShift(WORD key) { pressKeys({VK_CONTROL, VK_SHIFT}, {key}); }

    std::u16string text(ElementId id) { return form->text(id); }
};

TEST_F(Win32SystemKeys, RegistersEveryKeyAndListsThemInTheTooltip) {
    EXPECT_EQ(form->keys().statuses(), every(KeyStatus::Registered));
    ASSERT_NE(form->keys().tooltip(), nullptr);
    EXPECT_EQ(tooltipText(*form), ui::keysTooltip(every(KeyStatus::Registered)));
    EXPECT_EQ(::GetWindow(form->keys().tooltip(), GW_OWNER), form->window());
}

TEST_F(Win32SystemKeys, StartStopAndReadNowFromTheKeys) {
    clickOn(form->element(ElementId::LabelMouse));
    ASSERT_TRUE(pumpUntil([&] { return form->isShown(ElementId::FrameMouse); }));

    pressWithControlShift(VK_F10);
    EXPECT_TRUE(pumpUntil([&] { return !form->isTimerRunning(); }));
    EXPECT_EQ(text(ElementId::CommandStop), u"Start");
    // (A key held down would toggle once on Windows, which honours MOD_NOREPEAT; wine 8 sends
    // every repeat, so that is measured in wine_end_to_end, not tested here.)
    pressWithControlShift(VK_F10);
    EXPECT_TRUE(pumpUntil([&] { return form->isTimerRunning(); }));
    EXPECT_EQ(text(ElementId::CommandStop), u"Stop");
    pressWithControlShift(VK_F10);
    ASSERT_TRUE(pumpUntil([&] { return !form->isTimerRunning(); }));

    // Stopped: read now reads all the same, once, and leaves the timer stopped.
    ASSERT_EQ(text(ElementId::TextSigns), u"");
    pressWithControlShift(VK_F9);
    ASSERT_TRUE(pumpUntil([&] { return !text(ElementId::TextSigns).empty(); }));
    pump(300ms);
    const std::u16string log = text(ElementId::TextSigns);
    const std::optional<std::u16string> reading = ui::newestCompletePair(log);
    ASSERT_TRUE(reading);
    EXPECT_EQ(log, *reading + u"\r\n");
    EXPECT_FALSE(form->isTimerRunning());
    EXPECT_EQ(text(ElementId::LabelSize), u"WndWidth=661, WndHeight=578");

    pressWithControlShift(VK_F11);
    EXPECT_TRUE(pumpUntil([&] { return clipboard() == *reading; }));
    EXPECT_EQ(text(ElementId::TextSigns), log);
}

// Ctrl+Shift+F7 with a fixture window in front: a column that changes colour every two rows,
// whose best point is (120, 33). The preset page shows it, and the next tick reads there.
TEST_F(Win32SystemKeys, CtrlShiftF7FromAnotherWindowFillsThePresetPage) {
    clickOn(form->element(ElementId::LabelMouse));
    ASSERT_TRUE(pumpUntil([&] { return form->isShown(ElementId::FrameMouse); }));
    FixtureWindow fixture;
    fixture.paint([](std::int32_t x, std::int32_t y) {
        return x == 120 ? ((y / 2) % 2 ? Red : Blue) : Grey;
    });

    pressWithControlShift(VK_F7);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return form->isShown(ElementId::FrameFixed) && text(ElementId::TextX) == u"120" &&
                   text(ElementId::TextY) == u"33";
        },
        20s));
    EXPECT_FALSE(form->isShown(ElementId::FrameMouse));
    EXPECT_FALSE(form->isSuggesting());
    const std::u16string expected =
        expectedReading(fixture.pixels(), Preset, {120, 33}).text + u"\r\n";
    EXPECT_TRUE(pumpUntil([&] { return text(ElementId::TextSigns2) == expected; }, 20s));
}

TEST_F(Win32SystemKeys, CtrlShiftF8OpensAndClosesTheCrossWindow) {
    ui::win32::CrossWindow& cross = form->cross();
    ASSERT_FALSE(cross.isOpen());
    pressWithControlShift(VK_F8);
    EXPECT_TRUE(pumpUntil([&] { return cross.isOpen(); }));
    EXPECT_EQ(::GetForegroundWindow(), form->window()) << "opening it took the foreground";
    pressWithControlShift(VK_F8);
    EXPECT_TRUE(pumpUntil([&] { return !cross.isOpen(); }));
}

TEST_F(Win32SystemKeys, CtrlShiftCCopiesInsideTheWindow) {
    clickOn(form->element(ElementId::LabelMouse));
    ASSERT_TRUE(pumpUntil([&] { return form->isShown(ElementId::FrameMouse); }));
    form->stopTimer();
    const std::u16string pair = u"IfVisual:1,2,0\r\nIfVisualForcingSizing:1,2,3,4,0";
    const std::u16string log = u"notes\r\n" + pair + u"\r\nmore";
    form->setText(ElementId::TextSigns, log);
    ::SetFocus(form->element(ElementId::TextSigns));
    pressWithControlShift('C');
    EXPECT_TRUE(pumpUntil([&] { return clipboard() == pair; }));
    pump(200ms);
    // The key is used up: nothing typed into the box.
    EXPECT_EQ(text(ElementId::TextSigns), log);
}

TEST_F(Win32SystemKeys, ASecondWindowFindsTheKeysTakenAndTheyGoWithTheFirst) {
    std::optional<FormWindow> second{std::in_place, screen};
    EXPECT_EQ(second->keys().statuses(), every(KeyStatus::HeldElsewhere));
    EXPECT_EQ(tooltipText(*second), ui::keysTooltip(every(KeyStatus::HeldElsewhere)));
    // A press reaches the first window only.
    pressWithControlShift(VK_F10);
    EXPECT_TRUE(pumpUntil([&] { return !form->isTimerRunning(); }));
    EXPECT_TRUE(second->isTimerRunning());
    second.reset();

    // Gone with the first window: anyone can have them now.
    form.reset();
    for (const ui::SystemKeySpec& key : ui::SystemKeys) {
        const UINT vk = VK_F1 + static_cast<UINT>(key.functionKey - 1);
        EXPECT_NE(::RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, vk), 0) << key.functionKey;
        ::UnregisterHotKey(nullptr, 7);
    }
}

}  // namespace
}  // namespace tarnwick::testing
