// The Win32 cross window under wine: drawn off screen through PrintWindow it shows the squares,
// hatching and ticks of the reading it is given; inside the operator window F8 opens and closes
// it without touching the operator window or its foreground, and it redraws after every reading.
#include "ui/win32/cross_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_screen.h"
#include "reading/covered_scans.h"
#include "support/cross_picture.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "support/win32/fixture_window.h"
#include "support/win32/form_test.h"
#include "support/win32/message_loop.h"
#include "ui/win32/form_window.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;
using ModuleMain::ReadingReport;
using ui::ElementId;
using ui::win32::CrossWindow;
using ui::win32::FormWindow;

// What the window's client area shows when it paints itself into a memory context.
class Printed {
  public:
    // PrintWindow has the window paint into a bitmap whose memory can be read directly, so a
    // window that is hidden or covered can be examined too.
    explicit Printed(::HWND window) {
        ::RECT client;
        ::GetClientRect(window, &client);
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
        width_ = client.right;
        height_ = client.bottom;
        // With the top row first and four bytes a pixel, row y starts at y * width_ with no
        // padding, which picture() counts on.
        const BITMAPINFO info = topDownRgb32(width_, height_);
        void* bits = nullptr;
        const ::HDC screen = ::GetDC(nullptr);
        const ::HDC memory = ::CreateCompatibleDC(screen);
        // The bitmap owns the memory that bits points to, so the pixels are copied out before it
        // is deleted.
        const ::HBITMAP bitmap =
            ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Kept to be selected back at the end, since a bitmap should not be deleted while a
        // context holds it.
        const ::HGDIOBJ old = ::SelectObject(memory, bitmap);
        // A fatal assertion cannot be used in a constructor, so the result is stored for the tests
        // to ask for. The flush after it completes any batched GDI drawing before the memory is
        // read.
        printed_ = ::PrintWindow(window, memory, PW_CLIENTONLY) != 0;
        ::GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(pixels, pixels + static_cast<std::size_t>(width_) * height_);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
    }

    bool printed() const { return printed_; }
    // The function returned refers to this object and must not outlive it. Calling it within the
    // same expression, as in Printed(window).picture()(x, y), is fine because the temporary lasts
    // until that expression ends.
    PictureAt picture() const {
        return [this](std::int32_t x, std::int32_t y) -> COLORREF {
            // Outside the picture the answer is a marker colour instead of a read beyond the
            // vector.
            if (x < 0 || y < 0 || x >= width_ || y >= height_) {
                return 0x010203;
            }
            // The DIB holds blue in the low byte.
            const std::uint32_t bgr = pixels_[static_cast<std::size_t>(y) * width_ + x];
            // A pixel of 0x00FF0000 is pure red here: the shift by 16 gives 0xFF as red, and the
            // COLORREF, which keeps red in its low byte, becomes 0x0000FF.
            return platform::RGB(static_cast<std::uint8_t>(bgr >> 16),
                                 static_cast<std::uint8_t>(bgr >> 8),
                                 static_cast<std::uint8_t>(bgr));
        };
    }

  private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool printed_ = false;
    std::vector<std::uint32_t> pixels_;
};

std::string captionOf(::HWND window) {
    // Narrowed unit by unit, so only an ASCII caption comes through unchanged.
    const std::wstring caption = windowText(window);
    return std::string(caption.begin(), caption.end());
}

TEST(Win32CrossWindow, DrawsTheAlternatingColumnsOffScreen) {
    RecordingWidgets scale;  // 15 twips per pixel
    for (const platform::POINT point : {platform::POINT{-10, 100}, platform::POINT{50, 100}}) {
        SCOPED_TRACE(std::to_string(point.x) + ", " + std::to_string(point.y));
        const ReadingReport report = reportOf(alternatingColumns(), point);
        ui::LastReports reports;
        reports.add(report);
        // The window goes on reading the reports it is given, so they are declared first and
        // outlive it.
        CrossWindow cross(reports, scale, nullptr);
        EXPECT_EQ(captionOf(cross.window()), "Tarnwick - Cross");
        EXPECT_FALSE(cross.isOpen()) << "made hidden";
        const Printed printed(cross.window());
        ASSERT_TRUE(printed.printed());
        // The background colour here shows that the client area is at least 408 by 539; the marker
        // on the next line shows that the pixel diagonally beyond this corner is outside it.
        EXPECT_EQ(printed.picture()(407, 538), ui::CrossBackground) << "408 x 539";
        EXPECT_EQ(printed.picture()(408, 539), 0x010203u);
        EXPECT_TRUE(showsReading(printed.picture(), report, 15));
    }
}

// The squares of pixels that lay off every monitor carry the layout's dot, as painted.
TEST(Win32CrossWindow, DotsTheSquaresOffTheScreen) {
    RecordingWidgets scale;
    const ReadingReport report = reportOf(alternatingColumns(), {50, 100});
    ui::LastReports reports;
    // The monitor is made up, spanning x from 0 to 199 and y from 120 to 199, so the outcome does
    // not hang on the displays of the machine running the test.
    reports.add(report, {}, std::nullopt,
                reading::coveredScans(report, std::vector<platform::RECT>{{0, 120, 200, 200}}));
    CrossWindow cross(reports, scale, nullptr);
    const Printed printed(cross.window());
    ASSERT_TRUE(printed.printed());
    EXPECT_TRUE(dotsWhatLayOffTheScreen(printed.picture(), report, reports.offScreen(), 15));
}

TEST(Win32CrossWindow, RedrawShowsTheNewReading) {
    RecordingWidgets scale;
    ui::LastReports reports;
    CrossWindow cross(reports, scale, nullptr);
    // Square 0 of the horizontal scan serves as the probe: its corner must still be background
    // while there is no reading.
    const ui::PixelRect crossing = ui::CrossGeometry(15).square(ui::Scan::Horizontal, 0);
    EXPECT_EQ(Printed(cross.window()).picture()(crossing.left, crossing.top), ui::CrossBackground)
        << "no reading yet";
    const ReadingReport report = reportOf(alternatingColumns(), {50, 100});
    reports.add(report);
    cross.redraw();
    EXPECT_TRUE(showsReading(Printed(cross.window()).picture(), report, 15));
}

class Win32CrossInTheForm : public Win32FormTest {
  protected:
    void f8() {
        // F8 goes without modifiers, unlike the system key Ctrl+Shift+F8. The key arrives through
        // the message queue, so messages are pumped before a caller looks at the result.
        pressKeys({}, {VK_F8});
        pump(200ms);
    }

    // Every element's text and shown setting, and the focus.
    std::vector<std::string> mainWindowState() const {
        // Plain strings that start with the element's name, so a failed comparison shows which
        // element changed.
        std::vector<std::string> state;
        for (const ui::ElementSpec& spec : ui::Elements) {
            const std::u16string text = form.text(spec.id);
            state.push_back(std::string(spec.name) + " " + std::string(text.begin(), text.end()) +
                            (form.isShown(spec.id) ? " shown" : ""));
        }
        // The focus is the last entry. The foreground window is not part of this state and has to
        // be checked separately.
        state.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(::GetFocus())));
        return state;
    }
};

TEST_F(Win32CrossInTheForm, F8OpensAndClosesItFromEitherWindow) {
    CrossWindow& cross = form.cross();
    EXPECT_FALSE(cross.isOpen());
    // Ownership is what makes Windows destroy the cross window together with the form.
    EXPECT_EQ(::GetWindow(cross.window(), GW_OWNER), form.window());
    const std::vector<std::string> before = mainWindowState();
    ::RECT main;
    ::GetWindowRect(form.window(), &main);

    f8();
    EXPECT_TRUE(cross.isOpen());
    EXPECT_EQ(::GetForegroundWindow(), form.window()) << "opening it took the foreground";
    EXPECT_EQ(mainWindowState(), before);
    ::RECT frame;
    ::GetWindowRect(cross.window(), &frame);
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is set beforehand.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(form.window(), MONITOR_DEFAULTTONEAREST), &monitor);
    // placeBeside takes a left, a top, a width and a height, while a RECT holds edges, hence the
    // subtractions. The work area is used, which leaves out the taskbar.
    const ui::PixelRect expected = ui::placeBeside(
        {main.left, main.top, main.right - main.left, main.bottom - main.top},
        frame.right - frame.left, frame.bottom - frame.top,
        {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
         monitor.rcWork.bottom - monitor.rcWork.top});
    EXPECT_EQ(frame.left, expected.left);
    EXPECT_EQ(frame.top, expected.top);

    f8();
    EXPECT_FALSE(cross.isOpen());
    EXPECT_EQ(mainWindowState(), before);

    // F8 in the cross window itself closes it too; so does its close button.
    f8();
    ASSERT_TRUE(cross.isOpen());
    ::SetForegroundWindow(cross.window());
    // Keys go to the window in front, so the press waits until the change of foreground has really
    // happened.
    ASSERT_TRUE(pumpUntil([&] { return ::GetForegroundWindow() == cross.window(); }, 5s));
    f8();
    EXPECT_FALSE(cross.isOpen());
    cross.open();
    ::SendMessageW(cross.window(), WM_CLOSE, 0, 0);
    // Default handling of WM_CLOSE would destroy the window, so it has to be hidden instead.
    // SendMessageW returns once the message is handled, so no pumping is needed.
    EXPECT_FALSE(cross.isOpen());
    EXPECT_TRUE(::IsWindow(cross.window())) << "closed, not destroyed";
}

TEST_F(Win32CrossInTheForm, GrowsWithTheOperatorWindowOnA144DpiMonitor) {
    CrossWindow& cross = form.cross();
    // The DPI message below is sent to the operator window alone, so the cross window's new size
    // has to come by way of the form.
    f8();
    ::RECT client;
    ::GetClientRect(cross.window(), &client);
    EXPECT_EQ(client.right, 408);
    EXPECT_EQ(client.bottom, 539);
    ::RECT suggested;
    ::GetWindowRect(form.window(), &suggested);
    ::SendMessageW(form.window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    // Squares of 9 pixels, margins of 18 and lines of 26.
    ::GetClientRect(cross.window(), &client);
    EXPECT_EQ(client.right, 612);
    // The width grows by exactly 144 / 96, from 408 to 612, but the height does not: 539 * 1.5 is
    // 808.5. Each part is rounded to whole pixels before they are added up.
    EXPECT_EQ(client.bottom, 812);
}

bool meet(const ::RECT& a, const ::RECT& b) {
    ::RECT both;
    // Right and bottom edges are exclusive, so rectangles that only touch do not meet.
    return ::IntersectRect(&both, &a, &b) != 0;
}

// Put over the window read, the cross window moves clear after the next reading, the foreground
// staying where it was; the reading after that is the fixture's alone, as the oracle has it.
TEST_F(Win32CrossInTheForm, MovesClearOfTheWindowReadAndThenReadsItAlone) {
    CrossWindow& cross = form.cross();
    // With the preset page shown, the point read stays (50, 100) wherever the cursor is.
    form.show(ElementId::FrameFixed);
    form.setText(ElementId::TextX, u"50");
    form.setText(ElementId::TextY, u"100");
    FixtureWindow fixture;
    fixture.paint([](auto x, auto) { return x % 2 ? Blue : Red; });
    cross.open();
    ASSERT_TRUE(pumpUntil([&] { return cross.reports().place().has_value(); }, 10s));
    const platform::POINT origin = fixture.pixels().origin;
    // In screen coordinates, as GetWindowRect gives them, so that the two can be compared.
    const ::RECT client{origin.x, origin.y, origin.x + ClientWidth, origin.y + ClientHeight};
    // Asks afresh on each call, because the window moves while messages are pumped.
    auto frame = [&] {
        ::RECT box;
        ::GetWindowRect(cross.window(), &box);
        return box;
    };

    // The operator drags it over the fixture.
    ::SetWindowPos(cross.window(), nullptr, origin.x - 20, origin.y - 20, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Without this, a drag that had no effect would let the wait below succeed at once.
    ASSERT_TRUE(meet(frame(), client));
    EXPECT_TRUE(pumpUntil([&] { return !meet(frame(), client); }, 20s)) << "still over it";
    // The latest line may come from a reading taken while the cross window was still in the way,
    // so the test waits for the text to change once more.
    const std::u16string moved = form.text(ElementId::TextSigns2);
    ASSERT_TRUE(pumpUntil([&] { return form.text(ElementId::TextSigns2) != moved; }, 20s));
    // The box also holds earlier readings, so only its end is compared.
    EXPECT_TRUE(form.text(ElementId::TextSigns2)
                    .ends_with(readExpected(fixture, false, {50, 100}).text + u"\r\n"));
    EXPECT_EQ(::GetForegroundWindow(), fixture.get()) << "the fixture stays in front";
    ::RECT main;
    ::GetWindowRect(form.window(), &main);
    EXPECT_FALSE(meet(frame(), main)) << "over the main window";
}

// It takes no activation and stays above the window read: a click inside it leaves the fixture in
// front, and the fixture brought to the top stays below it.
TEST_F(Win32CrossInTheForm, TakesNoActivationAndStaysTopmost) {
    CrossWindow& cross = form.cross();
    FixtureWindow fixture;
    fixture.paint([](auto x, auto) { return x % 2 ? Blue : Red; });
    cross.open();
    ASSERT_TRUE(cross.isOpen());
    const LONG_PTR style = ::GetWindowLongPtrW(cross.window(), GWL_EXSTYLE);
    EXPECT_NE(style & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(style & WS_EX_TOPMOST, 0);
    const auto leftTheFixture = [&] { return ::GetForegroundWindow() != fixture.get(); };

    clickOn(cross.window());
    // Waits for something that must not happen, so a passing run spends the whole half second
    // here.
    EXPECT_FALSE(pumpUntil(leftTheFixture, 500ms)) << "a click activated it";
    EXPECT_EQ(::GetForegroundWindow(), fixture.get());

    ::SetWindowPos(fixture.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // HWND_TOP raises the fixture only as far as the top of the ordinary windows. GW_HWNDNEXT
    // walks down the stacking order, so meeting the fixture on the way proves that it lies below.
    bool below = false;
    for (::HWND next = ::GetWindow(cross.window(), GW_HWNDNEXT); next != nullptr && !below;
         next = ::GetWindow(next, GW_HWNDNEXT)) {
        below = next == fixture.get();
    }
    EXPECT_TRUE(below) << "the fixture lies above it";
}

TEST_F(Win32CrossInTheForm, RedrawsAfterEveryReadingAndGoesWithTheMainWindow) {
    CrossWindow& cross = form.cross();
    f8();
    ASSERT_TRUE(cross.isOpen());
    // The operator window is the foreground window, so it is the one read.
    clickOn(form.element(ElementId::LabelMouse));
    ::POINT cursor{300, 200};
    ::ClientToScreen(form.window(), &cursor);
    ::SetCursorPos(cursor.x, cursor.y);
    ASSERT_TRUE(pumpUntil([&] { return !form.text(ElementId::TextSigns).empty(); }, 5s));
    ASSERT_TRUE(cross.reports().last().has_value());
    const ReadingReport& report = *cross.reports().last();
    // The cursor was placed at client point (300, 200) and converted to screen coordinates; the
    // report has to give the client point back.
    EXPECT_EQ(report.x, 300);
    EXPECT_EQ(report.y, 200);
    EXPECT_EQ(report.width, 661);
    pump(100ms);
    EXPECT_TRUE(showsReading(Printed(cross.window()).picture(), report, 15));

    // Taken before the close, because the check afterwards needs the handle of a window that is
    // gone.
    const ::HWND crossWindow = cross.window();
    ::SendMessageW(form.window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(crossWindow)) << "the owned window goes with its owner";
    MSG quit;
    // Closing the form must post WM_QUIT. Taking it off the queue also keeps it from ending the
    // message loop of a later test on this thread.
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace tarnwick::testing
