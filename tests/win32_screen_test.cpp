// The Win32 screen against real windows of this process, painted with known pixels and brought
// to the foreground. What the reading should give is taken from the in-memory screen holding the
// same pixels, so every case checks the real calls against the reading's own rules.
#include "platform/win32/win32_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "capture/module_capture_visual.h"
#include "platform/forwarding_screen.h"
#include "reading/point_suggestion.h"
#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/win32/fixture_window.h"
#include "support/win32/screen_pixels.h"

namespace tarnwick::testing {
namespace {

using ModuleMain::ScanStartColor;
using platform::RGB;
using platform::win32::Win32Screen;

// In mouse mode the cursor is put at the point, in the fixture's client coordinates.
Reading readReal(platform::Screen& screen, const FixtureWindow& fixture, bool mouse,
                 ::POINT point) {
    if (mouse) {
        ::SetCursorPos(fixture.pixels().origin.x + point.x, fixture.pixels().origin.y + point.y);
    }
    // The point is passed in both modes, but mouse mode goes by the cursor, which is why it was
    // moved there first. In preset mode the cursor stays where it is.
    return read(screen, mouse ? Mouse : Preset, {point.x, point.y});
}

// What Windows knows a GDI handle as, 0 once the object is gone.
DWORD objectType(std::uint32_t handle) {
    // The screen's handles are 32-bit values. They are widened through an unsigned type, so the
    // upper half of a 64-bit handle is filled with zeros.
    return ::GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(handle)));
}

// On a true-colour display.
class Win32ScreenTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the screen goes first, while the fixture's window
    // still exists.
    FixtureWindow fixture;
    Win32Screen screen;

    void SetUp() override {
        if (isPaletteDisplay()) {
            GTEST_SKIP() << "for a true-colour display; this one has a palette";
        }
    }
    // Runs after every test of this class and the one derived from it: whatever a reading or the
    // test itself took from `screen` must have been given back by then.
    void TearDown() override { EXPECT_EQ(screen.liveObjects(), Win32Screen::LiveObjects{}); }
};

// On an 8-bit palette display, which win32_palette_screen_test starts this program on.
class Win32PaletteScreenTest : public Win32ScreenTest {
  protected:
    // Replaces the base class's check without calling it, since that one would skip on just the
    // display needed here. The TearDown check is inherited.
    void SetUp() override {
        if (!isPaletteDisplay()) {
            GTEST_SKIP() << "needs an 8-bit palette display";
        }
    }
};

constexpr COLORREF Grey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF Red = RGB(0xFF, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 0xFF);
constexpr COLORREF White = RGB(0xFF, 0xFF, 0xFF);

struct Pattern {
    const char* name;
    Paint paint;
};

// Shows each pattern and reads it at points inside, at and beyond the client area's edges.
void expectReadingsAsTheirPixelsImply(FixtureWindow& fixture, Win32Screen& screen,
                                      const std::vector<Pattern>& patterns) {
    // For the 200 x 150 client area, (0, 0) is the first corner, (199, 3) lies in the last column
    // and (150, 149) in the last row, while (-40, 10) and (250, 300) lie outside.
    const std::vector<::POINT> points{{50, 100}, {5, 5},   {0, 0},     {-40, 10},
                                      {90, 90},  {199, 3}, {150, 149}, {250, 300}};
    for (const Pattern& pattern : patterns) {
        // Painted once per pattern, so all 16 readings, eight points in two modes, see the same
        // pixels.
        fixture.paint(pattern.paint);
        for (const ::POINT point : points) {
            for (const bool mouse : {false, true}) {
                SCOPED_TRACE(::testing::Message() << pattern.name << " at (" << point.x << ", "
                                                  << point.y << ")" << (mouse ? " by mouse" : ""));
                // The expected value is worked out from the fixture's pixels in memory, so a
                // difference points to the real screen calls and not to the rules of the reading.
                EXPECT_EQ(readReal(screen, fixture, mouse, point),
                          readExpected(fixture, mouse, point));
            }
        }
    }
}

// Colours that an 8-bit display shows as they are, among them the sixteen of its fixed entries.
const std::vector<Pattern> PaletteSafePatterns{
    {"one colour", [](auto, auto) { return Grey; }},
    {"columns alternating every pixel", [](auto x, auto) { return x % 2 ? Red : Blue; }},
    {"rows in bands of three", [](auto, auto y) { return y / 3 % 2 ? Red : White; }},
    {"a checkerboard of five", [](auto x, auto y) { return (x / 5 + y / 5) % 2 ? Red : Blue; }},
};

TEST_F(Win32ScreenTest, ReadingsGiveTheLinesThePixelsImply) {
    std::vector<Pattern> patterns = PaletteSafePatterns;
    patterns.push_back({"the scans' start colour", [](auto, auto) { return ScanStartColor; }});
    // Every pixel has a colour of its own, since x stays below 200 and y below 150 and both fit
    // into a byte. That is 30,000 colours, far more than a palette of 256 can show, so this
    // pattern is kept out of the shared list.
    patterns.push_back({"a gradient", [](auto x, auto y) { return RGB(x, y, 7); }});
    expectReadingsAsTheirPixelsImply(fixture, screen, patterns);
}

TEST_F(Win32PaletteScreenTest, ReadingsGiveTheLinesThePixelsImply) {
    expectReadingsAsTheirPixelsImply(fixture, screen, PaletteSafePatterns);
}

// The whole client area in one call gives, pixel for pixel, what a reading's GetPixel gives.
void expectWholeCopiesAsReadingsSeeThem(FixtureWindow& fixture, Win32Screen& screen,
                                        const std::vector<Pattern>& patterns) {
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        fixture.paint(pattern.paint);
        const std::optional<ModuleMain::ClientCopy> copy =
            ModuleMain::CopyClientArea(screen, fixture.handle(), ClientWidth, ClientHeight);
        ASSERT_TRUE(copy);
        const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
            screen, fixture.handle(), -1, 0, 0, ClientWidth, ClientHeight);
        const platform::HDC dc = screen.CreateCompatibleDC({});
        const platform::HBITMAP previous =
            screen.SelectObject(dc, platform::HBITMAP{image.Handle()});
        std::vector<COLORREF> read;
        for (std::int32_t y = 0; y < ClientHeight; ++y) {
            for (std::int32_t x = 0; x < ClientWidth; ++x) {
                read.push_back(screen.GetPixel(dc, x, y));
            }
        }
        screen.SelectObject(dc, previous);
        screen.DeleteDC(dc);
        EXPECT_EQ(copy->pixels, read);
    }
}

TEST_F(Win32ScreenTest, WholeCopiesGiveThePixelsAReadingSees) {
    std::vector<Pattern> patterns = PaletteSafePatterns;
    patterns.push_back({"a gradient", [](auto x, auto y) { return RGB(x, y, 7); }});
    expectWholeCopiesAsReadingsSeeThem(fixture, screen, patterns);
}

TEST_F(Win32PaletteScreenTest, WholeCopiesGiveThePixelsAReadingSees) {
    expectWholeCopiesAsReadingsSeeThem(fixture, screen, PaletteSafePatterns);
}

TEST_F(Win32PaletteScreenTest, CopyGoesThroughAPaletteThatLeavesWithTheImage) {
    fixture.paint([](auto x, auto) { return x < 100 ? Red : Blue; });
    // Declared outside the block so that the handle's value can still be asked about after the
    // image is gone.
    std::uint32_t palette = 0;
    {
        const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
            screen, fixture.handle(), -1, 0, 0, ClientWidth, ClientHeight);
        palette = image.palette().value;
        ASSERT_NE(palette, 0u);
        EXPECT_EQ(objectType(palette), static_cast<DWORD>(OBJ_PAL));
        const platform::HDC dc = screen.CreateCompatibleDC({});
        // The bitmap that was selected before is kept, to be put back before the context is
        // deleted.
        const platform::HBITMAP previous =
            screen.SelectObject(dc, platform::HBITMAP{image.Handle()});
        // Column 10 was painted red and column 150 blue. The test asks only that they differ, not
        // for the exact colours.
        EXPECT_NE(screen.GetPixel(dc, 10, 10), screen.GetPixel(dc, 150, 10));
        // Columns run from 0 to 199, so 200 is the first one outside the copy, and GetPixel
        // answers CLR_INVALID there.
        EXPECT_EQ(screen.GetPixel(dc, ClientWidth, 0), CLR_INVALID);
        // The image's bitmap has to leave the context before the block ends, because GDI does not
        // delete a bitmap that is still selected.
        screen.SelectObject(dc, previous);
        screen.DeleteDC(dc);
    }
    EXPECT_EQ(objectType(palette), 0u);
}

// Above the window read: the visible windows before it in z-order, in its client coordinates; a
// hidden one and a fully transparent layered one show nothing and are left out.
TEST_F(Win32ScreenTest, TellsWhichWindowsLieAboveTheWindowRead) {
    fixture.paint([](auto, auto) { return Grey; });
    const platform::POINT origin = fixture.pixels().origin;
    auto popup = [](DWORD exStyle, int x, int y) {
        return platform::win32::UniqueWindow(::CreateWindowExW(
            exStyle | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, x, y, 60, 40,
            nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    };
    const auto over = popup(0, origin.x + 40, origin.y + 80);
    const auto hidden = popup(0, origin.x + 10, origin.y + 10);
    const auto clear = popup(WS_EX_LAYERED, origin.x + 100, origin.y + 10);
    ::SetLayeredWindowAttributes(clear.get(), 0, 0, LWA_ALPHA);
    ::ShowWindow(over.get(), SW_SHOWNOACTIVATE);
    ::ShowWindow(clear.get(), SW_SHOWNOACTIVATE);

    std::vector<platform::RECT> above;
    ASSERT_TRUE(screen.GetWindowsAbove(fixture.handle(), above));
    auto listed = [&](std::int32_t left, std::int32_t top) {
        return std::any_of(above.begin(), above.end(), [&](const platform::RECT& box) {
            return box.left == left && box.top == top && box.right == left + 60 &&
                   box.bottom == top + 40;
        });
    };
    EXPECT_TRUE(listed(40, 80));
    EXPECT_FALSE(listed(10, 10)) << "hidden";
    EXPECT_FALSE(listed(100, 10)) << "fully transparent";
    above.clear();
    EXPECT_FALSE(screen.GetWindowsAbove(platform::HWND{}, above));
    EXPECT_TRUE(above.empty());
}

TEST_F(Win32ScreenTest, OneColourReadsAsWorkedOut) {
    fixture.paint([](auto, auto) { return Grey; });
    // In an area of one colour no pixel differs from another, and all 32 signs are 0. The lines
    // below are written out by hand and do not come from readExpected, so they also pin down the
    // format itself.
    const std::u16string signs(32, u'0');
    EXPECT_EQ(
        readReal(screen, fixture, true, {50, 100}),
        (Reading{u"IfVisual:50,100," + signs + u"\r\nIfVisualForcingSizing:50,100,200,150," + signs,
                 ClientWidth, ClientHeight}));
}

TEST_F(Win32ScreenTest, ClientOriginAndCopyExcludeTheFrame) {
    // The colour of a pixel tells its position, so a copy that is shifted shows at once: one row
    // too low, (0, 0) would read RGB(0, 1, 7).
    fixture.paint([](auto x, auto y) { return RGB(x, y, 7); });
    ::RECT frame;
    ::GetWindowRect(fixture.get(), &frame);
    platform::POINT origin;
    ASSERT_TRUE(screen.ClientToScreen(fixture.handle(), origin));
    // The top must lie strictly lower because of the caption, while the left side below may be
    // equal, so a frame without a left border passes too.
    EXPECT_GT(origin.y, frame.top) << "the caption lies above the client area";
    EXPECT_GE(origin.x, frame.left);

    platform::RECT client;
    ASSERT_TRUE(screen.GetClientRect(fixture.handle(), client));
    EXPECT_EQ(client.right, ClientWidth);
    EXPECT_EQ(client.bottom, ClientHeight);

    const ModuleCaptureVisual::Image image = ModuleCaptureVisual::CaptureClientArea(
        screen, fixture.handle(), -1, 0, 0, ClientWidth, ClientHeight);
    ASSERT_NE(image.Handle(), 0u);
    EXPECT_EQ(image.palette(), platform::HPALETTE{}) << "a true-colour display needs no palette";
    const platform::HDC dc = screen.CreateCompatibleDC({});
    const platform::HBITMAP previous = screen.SelectObject(dc, platform::HBITMAP{image.Handle()});
    // A bitmap can be selected into only one context at a time, so SelectObject would fail here if
    // the capture still held it in its own.
    ASSERT_TRUE(previous) << "the capture left its bitmap selected somewhere";
    // Two opposite corners and a point inside give their painted colours; the four others lie just
    // beyond each edge and must give CLR_INVALID, which pins the copy to exactly 200 x 150.
    const struct {
        std::int32_t x, y;
        COLORREF expected;
    } reads[] = {
        {0, 0, RGB(0, 0, 7)},
        {ClientWidth - 1, ClientHeight - 1, RGB(ClientWidth - 1, ClientHeight - 1, 7)},
        {17, 23, RGB(17, 23, 7)},
        {ClientWidth, 0, CLR_INVALID},
        {0, ClientHeight, CLR_INVALID},
        {-1, 0, CLR_INVALID},
        {0, -1, CLR_INVALID},
    };
    for (const auto& r : reads) {
        EXPECT_EQ(screen.GetPixel(dc, r.x, r.y), r.expected) << "at (" << r.x << ", " << r.y << ")";
    }
    screen.SelectObject(dc, previous);
    screen.DeleteDC(dc);
}

// Puts the client area's top-left corner of `window` at `origin` on the screen, and waits until
// Windows says it is there.
void moveClientTo(::HWND window, ::POINT origin) {
    ::POINT now{0, 0};
    ::ClientToScreen(window, &now);
    ::RECT frame;
    ::GetWindowRect(window, &frame);
    ::SetWindowPos(window, nullptr, frame.left + origin.x - now.x, frame.top + origin.y - now.y, 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(pumpUntil(
        [&] {
            ::POINT at{0, 0};
            ::ClientToScreen(window, &at);
            return at.x == origin.x && at.y == origin.y;
        },
        std::chrono::seconds(20)))
        << "the window did not move to " << origin.x << ", " << origin.y;
}

// One window as the list of shown windows gives it: program, title and client area on the screen.
using Listed =
    std::tuple<std::string, std::string, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

Listed listedAs(const platform::ShownWindow& shown) {
    return {shown.program,    shown.title,        shown.client.left,
            shown.client.top, shown.client.right, shown.client.bottom};
}

// A fixture's client area at `origin` on the screen.
Listed fixtureAt(const std::string& program, const std::string& title, platform::POINT origin) {
    return {program, title, origin.x, origin.y, origin.x + ClientWidth, origin.y + ClientHeight};
}

// Where `window` stands in the list, top first; none when it is not listed.
std::optional<std::size_t> placeIn(const std::vector<platform::ShownWindow>& list, ::HWND window) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].window.value == reinterpret_cast<std::uintptr_t>(window)) {
            return i;
        }
    }
    return std::nullopt;
}

// Raises `front` to the top of the z-order, then lists the shown windows until it stands above
// `behind`, and gives the last list. Raised explicitly: wine under a window manager leaves the
// z-order as it was when a window comes to the foreground.
std::vector<platform::ShownWindow> listWithInFront(Win32Screen& screen, ::HWND front,
                                                   ::HWND behind) {
    ::BringWindowToTop(front);
    std::vector<platform::ShownWindow> list;
    EXPECT_TRUE(pumpUntil(
        [&] {
            list.clear();
            const std::optional<std::size_t> above =
                screen.listShownWindows(list) ? placeIn(list, front) : std::nullopt;
            const std::optional<std::size_t> below = placeIn(list, behind);
            return above && below && *above < *below;
        },
        std::chrono::seconds(20)))
        << "the window brought to the front was not listed above the other";
    return list;
}

// Visible windows are listed top first with the executable's name, the title in UTF-8 and the
// client area on the screen; a minimised window and a hidden one are not.
TEST_F(Win32ScreenTest, ListsTheShownWindowsTopFirst) {
    FixtureWindow second;
    FixtureWindow minimised;
    FixtureWindow hidden;
    ::SetWindowTextW(fixture.get(), L"Fixture \u00E9t\u00E9 \u2713");
    ::SetWindowTextW(second.get(), L"Second");
    ::ShowWindow(minimised.get(), SW_MINIMIZE);
    ::ShowWindow(hidden.get(), SW_HIDE);
    ASSERT_TRUE(
        pumpUntil([&] { return ::IsIconic(minimised.get()) != 0; }, std::chrono::seconds(20)));
    moveClientTo(second.get(), {400, 300});
    fixture.paint([](auto, auto) { return Grey; });
    const Listed first = fixtureAt(
        "win32_screen_test.exe", "Fixture \xC3\xA9t\xC3\xA9 \xE2\x9C\x93", fixture.pixels().origin);
    const Listed other = fixtureAt("win32_screen_test.exe", "Second", {400, 300});
    const struct {
        FixtureWindow* front;
        FixtureWindow* behind;
    } orders[] = {{&fixture, &second}, {&second, &fixture}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front == &fixture ? "the first in front" : "the second in front");
        order.front->paint([](auto, auto) { return Grey; });
        const std::vector<platform::ShownWindow> list =
            listWithInFront(screen, order.front->get(), order.behind->get());
        const std::optional<std::size_t> firstPlace = placeIn(list, fixture.get());
        const std::optional<std::size_t> secondPlace = placeIn(list, second.get());
        ASSERT_TRUE(firstPlace && secondPlace);
        EXPECT_EQ(listedAs(list[*firstPlace]), first);
        EXPECT_EQ(listedAs(list[*secondPlace]), other);
        EXPECT_EQ(placeIn(list, minimised.get()), std::nullopt) << "minimised";
        EXPECT_EQ(placeIn(list, hidden.get()), std::nullopt) << "hidden";
    }

    // The list is appended to what the caller holds.
    std::vector<platform::ShownWindow> held(1);
    ASSERT_TRUE(screen.listShownWindows(held));
    EXPECT_EQ(held.front().window, platform::HWND{});
    EXPECT_TRUE(placeIn(held, fixture.get()));
}

// Client origins partly off the left or top edge of the screen, and a reading point whose scans
// lie wholly on the screen at each of them.
const std::vector<::POINT> NegativeOrigins{{-6, 300}, {-40, 300}, {-100, 300},
                                           {300, -6}, {300, -40}, {300, -100}};
constexpr ::POINT OnScreenPoint{170, 140};

// What wine 8 copies from the drawing context of another program's window whose client area
// reaches past the left or top edge of the screen: the pixel that lies further left (or up) by
// the part off the edge rounded down to 32 pixels, black where that one is off the screen too.
// With less than 32 pixels off the edge that is what the window shows.
COLORREF wineCopyOfAnotherProgramsGradient(::POINT origin, std::int32_t x, std::int32_t y) {
    const std::int32_t offX = std::max(0L, -origin.x);
    const std::int32_t offY = std::max(0L, -origin.y);
    const std::int32_t fromX = x - offX / 32 * 32;
    const std::int32_t fromY = y - offY / 32 * 32;
    return fromX < offX || fromY < offY ? RGB(0, 0, 0) : gradient(fromX, fromY);
}

bool underWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Moves `window` to each of the negative origins and reads it there at a point whose scans lie on
// the screen, until the reading is the one of the pixels that `shows` gives at that origin.
void expectReadingsAtNegativeOrigins(
    Win32Screen& screen, ::HWND window,
    const std::function<COLORREF(::POINT, std::int32_t, std::int32_t)>& shows) {
    const platform::HWND named{
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window))};
    for (const ::POINT origin : NegativeOrigins) {
        SCOPED_TRACE(::testing::Message() << "client origin " << origin.x << ", " << origin.y);
        moveClientTo(window, origin);
        const FakeWindow shown = FakeWindow::painted(
            ClientWidth, ClientHeight, [&](auto x, auto y) { return shows(origin, x, y); });
        const Reading expected = expectedReading(shown, Preset, {OnScreenPoint.x, OnScreenPoint.y});
        Reading real;
        EXPECT_TRUE(pumpUntil(
            [&] {
                real = readWindow(screen, named, {OnScreenPoint.x, OnScreenPoint.y});
                return real == expected;
            },
            std::chrono::seconds(20)))
            << ::testing::PrintToString(real) << " where " << ::testing::PrintToString(expected)
            << " was expected";
    }
}

// A reading copies what the window shows also where the window lies partly left of or above the
// screen's origin, as on a monitor left of or above the primary one: the coordinates go to
// Windows as they are. This program's own window reads as it shows, under wine too.
TEST_F(Win32ScreenTest, WindowsPartlyOffTheTopLeftReadAsTheyShow) {
    fixture.paint(gradient);
    expectReadingsAtNegativeOrigins(screen, fixture.get(),
                                    [](::POINT, auto x, auto y) { return gradient(x, y); });
}

#ifdef TARNWICK_FIXTURE_EXE
// The fixture program's window, in a process of its own started with `argument`; the window is
// closed and the process waited for when this goes.
class OtherProgramsFixture {
  public:
    explicit OtherProgramsFixture(const std::wstring& argument) {
        std::wstring line = L"\"" TARNWICK_FIXTURE_EXE L"\" " + argument;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process_) == 0) {
            ADD_FAILURE() << "cannot start the fixture program";
            return;
        }
        EXPECT_TRUE(pumpUntil(
            [&] {
                ::HWND found = nullptr;
                while ((found = ::FindWindowExW(nullptr, found, L"TarnwickFixture", nullptr))) {
                    DWORD owner = 0;
                    ::GetWindowThreadProcessId(found, &owner);
                    if (owner == process_.dwProcessId && ::IsWindowVisible(found)) {
                        window_ = found;
                    }
                }
                return window_ != nullptr;
            },
            std::chrono::seconds(20)))
            << "the fixture program's window did not show";
    }
    OtherProgramsFixture(const OtherProgramsFixture&) = delete;
    OtherProgramsFixture& operator=(const OtherProgramsFixture&) = delete;
    ~OtherProgramsFixture() {
        if (process_.hProcess == nullptr) {
            return;
        }
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_.hProcess, 1);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }

    ::HWND get() const { return window_; }

  private:
    PROCESS_INFORMATION process_{};
    ::HWND window_ = nullptr;
};

// Another program's window, which wine copies from its X window: as it shows while less than 32
// pixels lie off the edge; beyond that as wineCopyOfAnotherProgramsGradient says. On Windows it
// reads as it shows.
TEST_F(Win32ScreenTest, AnotherProgramsWindowPartlyOffTheTopLeft) {
    const OtherProgramsFixture other(L"gradient");
    if (other.get() != nullptr) {
        expectReadingsAtNegativeOrigins(screen, other.get(), [](::POINT origin, auto x, auto y) {
            return underWine() ? wineCopyOfAnotherProgramsGradient(origin, x, y) : gradient(x, y);
        });
    }
}

// Another program's window is listed with that program's executable, in its place in the
// z-order.
TEST_F(Win32ScreenTest, ListsAnotherProgramsWindowWithItsExecutable) {
    fixture.paint([](auto, auto) { return Grey; });
    const OtherProgramsFixture other(L"");
    ASSERT_NE(other.get(), nullptr);
    moveClientTo(other.get(), {400, 300});
    const Listed expected = fixtureAt("win32_fixture_window.exe", "Fixture", {400, 300});
    const struct {
        const char* name;
        ::HWND front;
        ::HWND behind;
    } orders[] = {{"the other program's window in front", other.get(), fixture.get()},
                  {"this program's window in front", fixture.get(), other.get()}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        const std::vector<platform::ShownWindow> list =
            listWithInFront(screen, order.front, order.behind);
        const std::optional<std::size_t> place = placeIn(list, other.get());
        ASSERT_TRUE(place);
        EXPECT_EQ(listedAs(list[*place]), expected);
    }
}
#endif

// Destroys the foreground window right after handing it out.
class VanishingScreen : public Win32Screen {
  public:
    explicit VanishingScreen(FixtureWindow& fixture) : fixture_(fixture) {}
    // The handle is fetched first and the window destroyed after that, so the reading goes on with
    // a handle that was valid a moment ago and now names nothing.
    platform::HWND GetForegroundWindow() override {
        const platform::HWND window = Win32Screen::GetForegroundWindow();
        fixture_.destroy();
        return window;
    }

  private:
    // Only a reference: the window belongs to the test and has to outlive this screen.
    FixtureWindow& fixture_;
};

TEST_F(Win32ScreenTest, WindowDestroyedAfterTheForegroundTestReadsAsEmptyArea) {
    fixture.paint([](auto, auto) { return Red; });
    for (const bool mouse : {false, true}) {
        // Each pass destroys its window, so it makes one of its own and leaves the member
        // `fixture` alone.
        FixtureWindow window;
        window.paint([](auto, auto) { return Red; });
        ::POINT cursor;
        ::GetCursorPos(&cursor);
        VanishingScreen vanishing(window);
        // With the window gone, the cursor cannot be converted to client coordinates, so mouse
        // mode reports the plain screen position and not the {50, 100} passed to read. Preset mode
        // reports the point as given.
        const ::POINT point = mouse ? cursor : ::POINT{50, 100};
        const std::u16string at = toText(point.x) + u"," + toText(point.y) + u",";
        // The signs are empty and the size is 0 x 0. For the preset point the lines are
        // "IfVisual:50,100," and "IfVisualForcingSizing:50,100,0,0,".
        EXPECT_EQ(
            read(vanishing, mouse ? Mouse : Preset, {50, 100}),
            (Reading{u"IfVisual:" + at + u"\r\nIfVisualForcingSizing:" + at + u"0,0,", 0, 0}));
        // A reading that finds no window must still give back whatever it had taken up to that
        // point.
        EXPECT_EQ(vanishing.liveObjects(), Win32Screen::LiveObjects{});
    }
}

TEST_F(Win32ScreenTest, WhatIsStillOutGoesWithTheScreen) {
    std::vector<std::uint32_t> made;
    std::uint32_t ownedBitmap = 0;
    IUnknown* picture = nullptr;
    {
        Win32Screen forgetful;
        // This context and the one below make up the two counted further down. It is borrowed from
        // the window and not created, so it is not among the handles checked at the end.
        const platform::HDC window = forgetful.GetDC(fixture.handle());
        const platform::HDC memory = forgetful.CreateCompatibleDC(window);
        const platform::HBITMAP selected = forgetful.CreateCompatibleBitmap(window, 8, 8);
        // The bitmap stays selected, as the palette does below. The screen's destructor has to
        // free them from the context before deleting them, or they would outlive it.
        forgetful.SelectObject(memory, selected);
        platform::LOGPALETTE256 entries{};
        // 0x300 is the version number that Windows expects in every logical palette. The colours
        // stay zero, as only the object's lifetime matters here.
        entries.palVersion = 0x300;
        entries.palNumEntries = 256;
        const platform::HPALETTE palette = forgetful.CreatePalette(entries);
        forgetful.SelectPalette(memory, palette, false);
        const platform::HBITMAP owned = forgetful.CreateCompatibleBitmap(window, 8, 8);
        // The last argument hands the bitmap over to the picture, which from then on is the one to
        // delete it.
        const platform::PictureRef reference = forgetful.OleCreatePictureIndirect(
            {20, platform::PICTYPE_BITMAP, owned.value, 0, 0}, platform::IID_IDispatch, true);
        ASSERT_TRUE(reference);
        picture = reinterpret_cast<IUnknown*>(static_cast<std::uintptr_t>(reference.value));
        // This extra reference keeps the picture alive after the screen has gone, so that its
        // count can be examined.
        picture->AddRef();
        // Only the selected bitmap is counted; the other one now belongs to the picture and would
        // be deleted twice if the screen kept it on its own list as well.
        EXPECT_EQ(
            forgetful.liveObjects(),
            (Win32Screen::LiveObjects{.contexts = 2, .bitmaps = 1, .palettes = 1, .pictures = 1}));
        made = {memory.value, selected.value, palette.value};
        ownedBitmap = owned.value;
    }
    for (const std::uint32_t handle : made) {
        EXPECT_EQ(objectType(handle), 0u) << "handle " << handle << " outlived the screen";
    }
    EXPECT_EQ(objectType(ownedBitmap), static_cast<DWORD>(OBJ_BITMAP)) << "the picture's bitmap";
    // Release returns the references that remain. Zero means that the test held the last one, so
    // the screen had already dropped its own.
    EXPECT_EQ(picture->Release(), 0u) << "the screen kept its reference to the picture";
    EXPECT_EQ(objectType(ownedBitmap), 0u) << "the picture took its bitmap along";
}

// Remembers every context, bitmap and palette it made, to ask Windows about them afterwards.
class RememberingScreen : public Win32Screen {
  public:
    platform::HDC CreateCompatibleDC(platform::HDC dc) override {
        // Each override lets the real screen do the work and only notes the handle, so readings
        // behave as they do with a plain Win32Screen.
        return remember(Win32Screen::CreateCompatibleDC(dc));
    }
    platform::HBITMAP CreateCompatibleBitmap(platform::HDC dc, std::int32_t width,
                                             std::int32_t height) override {
        return remember(Win32Screen::CreateCompatibleBitmap(dc, width, height));
    }
    platform::HPALETTE CreatePalette(const platform::LOGPALETTE256& palette) override {
        return remember(Win32Screen::CreatePalette(palette));
    }

    // Made objects that Windows still knows.
    std::vector<std::uint32_t> stillThere() {
        std::vector<std::uint32_t> alive;
        for (const std::uint32_t handle : made_) {
            if (objectType(handle) != 0) {
                alive.push_back(handle);
            }
        }
        // The list starts afresh after each call, so the next answer covers only objects made
        // since. It also stays short over thousands of readings.
        made_.clear();
        return alive;
    }

  private:
    // Works for every handle type with a `value` member. A handle of 0 from a failed call does no
    // harm, because Windows knows no object by it.
    template <class Handle>
    Handle remember(Handle handle) {
        made_.push_back(handle.value);
        return handle;
    }

    std::vector<std::uint32_t> made_;
};

// Takes the same reading over and over; each must give the same lines and leave nothing behind.
void expectRepeatedReadingsLeaveNothingBehind(FixtureWindow& fixture, int readings) {
    fixture.paint([](auto x, auto y) { return (x / 5 + y / 5) % 2 ? Red : Blue; });
    RememberingScreen remembering;
    {
        // The check itself sees a bitmap that is still there.
        const platform::HDC screenDC = remembering.GetDC({});
        // Deliberately still alive at the next check. If stillThere() could not see it, the loop
        // below would pass whatever the readings left behind.
        const platform::HBITMAP bitmap = remembering.CreateCompatibleBitmap(screenDC, 4, 4);
        remembering.ReleaseDC({}, screenDC);
        EXPECT_EQ(remembering.stillThere(), std::vector<std::uint32_t>{bitmap.value});
        remembering.DeleteObject(bitmap);
    }
    // Worked out once, as the fixture's pixels do not change during the loop.
    const Reading expected = readExpected(fixture, false, {50, 100});
    for (int i = 0; i < readings; ++i) {
        const Reading reading = read(remembering, Preset, {50, 100});
        // Plain comparisons keep the loop quick. The EXPECT lines run only after a mismatch, to
        // print the details, and the return stops at the first bad reading instead of reporting
        // thousands.
        if (reading != expected || remembering.liveObjects() != Win32Screen::LiveObjects{}) {
            ADD_FAILURE() << "reading " << i << " went wrong";
            EXPECT_EQ(reading, expected);
            EXPECT_EQ(remembering.liveObjects(), Win32Screen::LiveObjects{});
            return;
        }
        // liveObjects() is the screen's own count, whereas this asks Windows itself, so an object
        // that was struck off the count but never really deleted is found as well.
        if (const auto alive = remembering.stillThere(); !alive.empty()) {
            ADD_FAILURE() << "reading " << i << " left " << alive.size() << " GDI objects";
            return;
        }
    }
}

TEST_F(Win32ScreenTest, TenThousandReadingsLeaveNothingBehind) {
    // By default Windows allows a process 10,000 GDI handles, so even a loss of one handle per
    // reading that neither check notices would use them up and make readings fail.
    expectRepeatedReadingsLeaveNothingBehind(fixture, 10'000);
}

TEST_F(Win32PaletteScreenTest, TenThousandReadingsLeaveNothingBehind) {
    // On this display a capture also makes a palette, so the loop covers the release of palettes
    // too.
    expectRepeatedReadingsLeaveNothingBehind(fixture, 10'000);
}

}  // namespace
}  // namespace tarnwick::testing
