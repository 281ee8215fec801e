// The Win32 front end under wine at 96 dpi: the controls as the operator window is laid out, the
// clicks, the focus order and Timer1, with the real Win32 screen beneath. Clicks and keys go in
// through SendInput, so they take the way an operator's do.
#include "ui/win32/form_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_screen.h"
#include "support/caption_texts.h"
#include "support/log_edit_cases.h"
#include "support/win32/form_test.h"
#include "support/win32/message_loop.h"
#include "support/win32/screen_pixels.h"
#include "support/window_layout.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;
using ui::ElementId;
using ui::win32::FormWindow;

// Converts unit by unit, keeping the low eight bits, so only ASCII comes through unchanged: U+0141
// would turn into "A". The expected texts compared through it are plain ASCII.
std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A name longer than 63 characters would be cut to fit the buffer. When the call fails the buffer
// keeps its zeroes and the result is empty, which matches no expected class.
std::wstring className(::HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

::RECT rectInParent(::HWND control) {
    ::RECT rect;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<::POINT*>(&rect), 2);
    // Both corners have been mapped from the screen, so the result is in the client area of the
    // direct parent. For a control inside a frame that is the frame's area, not the window's.
    return rect;
}

// A control that was given no font answers WM_GETFONT with null. The structure then stays zeroed
// and the weight is 0, which equals neither FW_NORMAL nor FW_BOLD, so the checks fail instead of
// passing by chance.
LONG fontWeight(::HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font.lfWeight;
}

// Adds real mouse and keyboard input to the form fixture. Input sent this way only lands in the
// queue, so click() and keys() run the message loop for a moment before they return, and a test
// can check the outcome on its next line.
class Win32WindowTest : public Win32FormTest {
  protected:
    // Initialised after the base class, so a timer started while the base was constructed has
    // already run a little. A span measured from here can therefore come out slightly shorter than
    // the timer's own.
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();

    void click(ElementId id) {
        clickOn(form.element(id));
        pump(100ms);
    }

    // Presses and lets go of each key in turn, with Shift held around them when asked.
    void keys(std::initializer_list<WORD> virtualKeys, bool shift = false) {
        // Shift goes down once and stays down for the whole list, so {VK_TAB} with shift is a
        // Shift+Tab.
        if (shift) {
            pressKeys({VK_SHIFT}, virtualKeys);
        } else {
            pressKeys({}, virtualKeys);
        }
        pump(100ms);
    }

    // GetFocus knows only the calling thread's focus and gives null when no window of it has one.
    // Elements without a window are passed over first, since a null handle would otherwise match
    // that null.
    ElementId focused() const {
        for (const ui::ElementSpec& spec : ui::Elements) {
            if (form.element(spec.id) != nullptr && form.element(spec.id) == ::GetFocus()) {
                return spec.id;
            }
        }
        return ElementId::Timer1;  // none of the controls
    }
};

// Looks at the window before any click and before the first tick: no page chosen, both frames
// hidden, the three status labels empty, the timer running.
TEST_F(Win32WindowTest, ControlsAtTheirPlacesAt96Dpi) {
    EXPECT_EQ(narrow(className(form.window())), "FormTarnwick");
    wchar_t caption[32] = {};
    ::GetWindowTextW(form.window(), caption, 32);
    EXPECT_EQ(narrow(std::wstring(caption)), "Tarnwick");
    ::RECT client;
    ::GetClientRect(form.window(), &client);
    EXPECT_EQ(client.right, 661);
    EXPECT_EQ(client.bottom, 578);
    // There are 1440 twips to the inch, so 96 dpi gives 1440 / 96 = 15 twips per pixel.
    EXPECT_FLOAT_EQ(form.twipsPerPixelX(), 15);
    EXPECT_FLOAT_EQ(form.twipsPerPixelY(), 15);

    // The two styles that set the log boxes apart from TextX and TextY. Those rows put Log in the
    // mask but not in the expected value, so a coordinate box that turned multiline or gained a
    // scroll bar would fail.
    constexpr DWORD Log = ES_MULTILINE | WS_VSCROLL;
    const std::string frameMouse =
        "Haga click en la ventana, y posicione el cursor desde donde desea que se tome la lectura";
    const std::string frameFixed =
        "Indique X e Y central de donde tomar la lectura de la ventana clickeada.";
    const struct Row {
        ElementId id;
        const char* className;
        // Empty when the control sits directly on the form window.
        std::optional<ElementId> parent;
        ::RECT pixels;  // left, top, right, bottom in the parent's client area
        std::string text;
        // The control's own state, whatever its parent's: TextSigns is expected shown although
        // FrameMouse around it is hidden.
        bool shown;
        // Only the bits in the mask are compared with the style. Label1 has the mask SS_NOTIFY and
        // the style 0, so it must not report clicks, while LabelMouse needs that bit to be
        // clickable.
        DWORD styleMask;
        DWORD style;
    } rows[] = {
        {ElementId::LabelMouse,
         "Static",
         {},
         {16, 8, 97, 25},
         "/ Por Mouse \\",
         true,
         SS_NOTIFY,
         SS_NOTIFY},
        {ElementId::LabelFixed,
         "Static",
         {},
         {120, 8, 217, 25},
         "/ Predefinido \\",
         true,
         SS_NOTIFY,
         SS_NOTIFY},
        {ElementId::FrameMouse,
         "Button",
         {},
         {8, 32, 649, 489},
         frameMouse,
         false,
         BS_TYPEMASK,
         BS_GROUPBOX},
        {ElementId::TextSigns,
         "Edit",
         ElementId::FrameMouse,
         {8, 16, 633, 449},
         "",
         true,
         Log | WS_TABSTOP,
         Log | WS_TABSTOP},
        {ElementId::FrameFixed,
         "Button",
         {},
         {8, 32, 657, 417},
         frameFixed,
         false,
         BS_TYPEMASK,
         BS_GROUPBOX},
        {ElementId::Label1,
         "Static",
         ElementId::FrameFixed,
         {80, 48, 97, 65},
         "X",
         true,
         SS_NOTIFY,
         0},
        {ElementId::TextX,
         "Edit",
         ElementId::FrameFixed,
         {96, 40, 185, 59},
         "",
         true,
         Log | WS_TABSTOP,
         WS_TABSTOP},
        {ElementId::Label2,
         "Static",
         ElementId::FrameFixed,
         {200, 48, 217, 65},
         "Y",
         true,
         SS_NOTIFY,
         0},
        {ElementId::TextY,
         "Edit",
         ElementId::FrameFixed,
         {216, 40, 305, 59},
         "",
         true,
         Log | WS_TABSTOP,
         WS_TABSTOP},
        {ElementId::TextSigns2,
         "Edit",
         ElementId::FrameFixed,
         {8, 112, 633, 377},
         "",
         true,
         Log | WS_TABSTOP,
         Log | WS_TABSTOP},
        {ElementId::Label3, "Static", {}, {16, 496, 409, 513}, "", true, SS_NOTIFY, 0},
        {ElementId::Label4, "Static", {}, {24, 520, 425, 537}, "", true, SS_NOTIFY, 0},
        {ElementId::LabelSize, "Static", {}, {16, 552, 433, 577}, "", true, SS_NOTIFY, 0},
        {ElementId::CommandStop,
         "Button",
         {},
         {552, 536, 657, 577},
         "Stop",
         true,
         BS_TYPEMASK | WS_TABSTOP,
         BS_PUSHBUTTON | WS_TABSTOP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(ui::element(row.id).name));
        const ::HWND control = form.element(row.id);
        // Ends the test at once, because the checks below would ask a null handle for its class,
        // place and style.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(narrow(className(control)), row.className);
        EXPECT_EQ(::GetParent(control), row.parent ? form.element(*row.parent) : form.window());
        const ::RECT rect = rectInParent(control);
        EXPECT_EQ(rect.left, row.pixels.left);
        EXPECT_EQ(rect.top, row.pixels.top);
        EXPECT_EQ(rect.right, row.pixels.right);
        EXPECT_EQ(rect.bottom, row.pixels.bottom);
        EXPECT_EQ(narrow(form.text(row.id)), row.text);
        EXPECT_EQ(form.isShown(row.id), row.shown);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE)) & row.styleMask,
                  row.style);
        // Holds for the two mode labels as well: neither is bold until a mode is chosen.
        EXPECT_EQ(fontWeight(control), FW_NORMAL);
    }
    // The timer is in the element table but has no control, which is why focused() can use Timer1
    // for "nothing".
    EXPECT_EQ(form.element(ElementId::Timer1), nullptr);
    EXPECT_TRUE(form.isTimerRunning());
    EXPECT_EQ(focused(), ElementId::CommandStop);
}

// The mode is carried from one step to the next. Clicking a label twice shows that choosing the
// current mode again changes nothing, and the last step comes back from the preset page to the
// mouse page.
TEST_F(Win32WindowTest, ModeLabelsSwitchPagesAndWeight) {
    const struct Step {
        ElementId clicked;
        bool mouse;  // the mouse page is the one shown, else the preset page
    } steps[] = {
        {ElementId::LabelMouse, true},  {ElementId::LabelMouse, true},
        {ElementId::LabelFixed, false}, {ElementId::LabelFixed, false},
        {ElementId::LabelMouse, true},
    };
    for (const Step& step : steps) {
        click(step.clicked);
        SCOPED_TRACE(std::string("after a click on ") +
                     std::string(ui::element(step.clicked).name));
        EXPECT_EQ(form.isShown(ElementId::FrameMouse), step.mouse);
        EXPECT_EQ(form.isShown(ElementId::FrameFixed), !step.mouse);
        // A page's elements go with their frame.
        EXPECT_EQ(::IsWindowVisible(form.element(ElementId::TextSigns)) != 0, step.mouse);
        // IsWindowVisible also asks the ancestors, unlike isShown, so TextX counts as hidden here
        // once its frame is hidden though its own style has not changed.
        EXPECT_EQ(::IsWindowVisible(form.element(ElementId::TextX)) != 0, !step.mouse);
        EXPECT_EQ(fontWeight(form.element(ElementId::LabelMouse)),
                  step.mouse ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(fontWeight(form.element(ElementId::LabelFixed)),
                  step.mouse ? FW_NORMAL : FW_BOLD);
    }
}

// The caption names what the next click will do: "Stop" while the timer runs, "Start" while it is
// stopped. The timer runs from the beginning, so the first click stops it.
TEST_F(Win32WindowTest, StopButtonStopsAndStartsTheTimer) {
    click(ElementId::CommandStop);
    EXPECT_FALSE(form.isTimerRunning());
    EXPECT_EQ(narrow(form.text(ElementId::CommandStop)), "Start");
    click(ElementId::CommandStop);
    EXPECT_TRUE(form.isTimerRunning());
    EXPECT_EQ(narrow(form.text(ElementId::CommandStop)), "Stop");
}

TEST_F(Win32WindowTest, TimerTicksAfterTwoSecondsAndReadsTheForegroundWindow) {
    // Comes before the cursor is placed, since the click moves the mouse to the label. It also
    // chooses the mouse page, whose log is read below.
    click(ElementId::LabelMouse);
    ::POINT cursor{300, 200};
    ::ClientToScreen(form.window(), &cursor);
    ::SetCursorPos(cursor.x, cursor.y);

    ASSERT_TRUE(pumpUntil([&] { return !form.text(ElementId::Label3).empty(); }, 5s));
    // The 100 ms below the nominal interval leave room for the timer having started before the
    // clock was read and for coarse timer resolution.
    EXPECT_GE(std::chrono::steady_clock::now() - created, 1900ms) << "ticked before 2000 ms";
    EXPECT_EQ(narrow(form.text(ElementId::Label3)), " Twips Per Pixel X: 15");
    EXPECT_EQ(narrow(form.text(ElementId::Label4)), " Twips Per Pixel Y: 15");
    // The operator window is the foreground window, so it is the one read.
    EXPECT_EQ(narrow(form.text(ElementId::LabelSize)), "WndWidth=661, WndHeight=578");
    const std::string log = narrow(form.text(ElementId::TextSigns));
    // rfind limited to position 0 is a "starts with" test. The numbers are the cursor's place in
    // the client area; the colours that follow depend on what is on the screen and are left
    // unchecked.
    EXPECT_EQ(log.rfind("IfVisual:300,200,", 0), 0u) << log;
    // The second line of the pair repeats the point and adds the client size, 661 by 578, before
    // its colours.
    EXPECT_NE(log.find("\r\nIfVisualForcingSizing:300,200,661,578,"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    // Once a tick is over, the screen's live objects must be back at the empty value, so a reading
    // that held on to one shows up here.
    EXPECT_EQ(screen.liveObjects(), platform::win32::Win32Screen::LiveObjects{});

    // The timer is stopped before the label is cleared; the other way round, a tick in between
    // could fill it again. The wait of 2500 ms is longer than the two-second interval, so a timer
    // still running would be noticed.
    click(ElementId::CommandStop);
    form.setText(ElementId::Label3, u"");
    pump(2500ms);
    EXPECT_EQ(narrow(form.text(ElementId::Label3)), "") << "a stopped timer ticked";
}

TEST_F(Win32WindowTest, TabFollowsTheFocusOrderOverTheShownPage) {
    using enum ElementId;
    // The rows share one window and the mode stays chosen, so the row without a mode has to be
    // first.
    const struct Row {
        const char* mode;
        std::optional<ElementId> label;  // clicked to choose the mode
        bool backwards;
        // The lists end where they began, which shows that the order wraps round. With no mode
        // both pages are hidden and Tab stays on CommandStop.
        std::vector<ElementId> focus;  // after each Tab, starting on CommandStop
    } rows[] = {
        {"no mode", {}, false, {CommandStop}},
        {"mouse", LabelMouse, false, {TextSigns, CommandStop}},
        {"mouse", LabelMouse, true, {TextSigns, CommandStop}},
        {"preset", LabelFixed, false, {TextSigns2, TextX, TextY, CommandStop}},
        {"preset", LabelFixed, true, {TextY, TextX, TextSigns2, CommandStop}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mode) + (row.backwards ? " with Shift+Tab" : " with Tab"));
        if (row.label) {
            click(*row.label);
        }
        ::SetFocus(form.element(CommandStop));
        // The presses build on each other: with Shift+Tab on the preset page the focus goes TextY,
        // TextX, TextSigns2 and back to CommandStop. One wrong stop usually shifts those after it
        // too.
        for (const ElementId expected : row.focus) {
            keys({VK_TAB}, row.backwards);
            EXPECT_EQ(ui::element(focused()).name, ui::element(expected).name);
        }
    }
}

TEST_F(Win32WindowTest, LogReadsBackWithTheBreaksWrittenAndTyped) {
    click(ElementId::LabelMouse);
    const std::u16string written = u"IfVisual:1,2,\r\nIfVisualForcingSizing:1,2,3,4,\r\n";
    form.setText(ElementId::TextSigns, written);
    EXPECT_EQ(form.text(ElementId::TextSigns), written);

    form.setText(ElementId::TextSigns, u"");
    ::SetFocus(form.element(ElementId::TextSigns));
    // The key codes are the capital letters, but without Shift they type small ones, and Enter
    // must be stored as CR LF: three keys give "a\r\nb".
    keys({'A', VK_RETURN, 'B'});
    EXPECT_EQ(narrow(form.text(ElementId::TextSigns)), "a\r\nb");
}

// Puts the same change into the box twice from the same start, first by replacing the whole text
// and then through editLog, and requires both to leave the same text, selection, scrolling, flags
// and pixels.
TEST_F(Win32WindowTest, LogEditShowsWhatReplacingItsTextShows) {
    click(ElementId::LabelMouse);
    form.stopTimer();  // no tick of its own in between
    ::SetFocus(form.element(ElementId::CommandStop));
    const ::HWND box = form.element(ElementId::TextSigns);
    // All that is compared between the two ways. The defaulted equality takes in the pixels, so
    // two snapshots are equal only when the box also looks the same.
    struct Shown {
        std::u16string text;
        DWORD selectionStart = 0;
        DWORD selectionEnd = 0;
        LRESULT topLine = 0;
        int scroll = 0;
        bool modified = false;
        bool canUndo = false;
        std::vector<COLORREF> pixels;
        bool operator==(const Shown&) const = default;
    };
    // RDW_UPDATENOW paints what is already marked invalid and marks nothing itself. An edit that
    // forgot to invalidate part of the box would thus still be caught by its stale pixels.
    const auto shown = [&] {
        ::RedrawWindow(box, nullptr, nullptr, RDW_UPDATENOW);
        Shown result;
        result.text = form.text(ElementId::TextSigns);
        ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&result.selectionStart),
                       reinterpret_cast<LPARAM>(&result.selectionEnd));
        result.topLine = ::SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
        result.scroll = ::GetScrollPos(box, SB_VERT);
        result.modified = ::SendMessageW(box, EM_GETMODIFY, 0, 0) != 0;
        result.canUndo = ::SendMessageW(box, EM_CANUNDO, 0, 0) != 0;
        ::RECT rect;
        ::GetWindowRect(box, &rect);
        // These come from the screen, so a blinking caret would make two snapshots differ. The
        // focus is on CommandStop while they are compared, which keeps the caret out of the box.
        result.pixels = screenPixels(rect).pixels;
        return result;
    };
    // What an operator may have left: a selection, the view at the end, the box marked changed.
    const auto operatorWasHere = [&] {
        ::SendMessageW(box, EM_SETSEL, 3, 8);
        ::SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
        ::SendMessageW(box, EM_SETMODIFY, TRUE, 0);
    };
    const std::vector<LogEditCase> rows =
        logEditCases(u"IfVisual:50,100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n");
    for (const LogEditCase& row : rows) {
        SCOPED_TRACE(::testing::Message() << "cut " << row.cut << " of " << row.old.size());
        // The cut is taken from the front and the addition goes at the end: "abcdef" with a cut of
        // 2 and "gh" added becomes "cdefgh". The cut may equal the old length but not exceed it,
        // or substr throws.
        const std::u16string edited = row.old.substr(row.cut) + row.added;
        form.setText(ElementId::TextSigns, row.old);
        operatorWasHere();
        form.setText(ElementId::TextSigns, edited);
        // Drawn once it looks the same twice running.
        Shown replaced = shown();
        // Each round compares a new snapshot with the one before and keeps the new one, so when
        // the wait succeeds `replaced` holds the settled state that serves as the model below.
        ASSERT_TRUE(pumpUntil(
            [&] {
                Shown again = shown();
                const bool settled = again == replaced;
                replaced = std::move(again);
                return settled;
            },
            20s));
        EXPECT_EQ(replaced.text, edited);

        // Back to the old text and the same operator's traces, so both ways start alike.
        form.setText(ElementId::TextSigns, row.old);
        operatorWasHere();
        form.editLog(ElementId::TextSigns, row.cut, row.added);
        EXPECT_TRUE(pumpUntil([&] { return shown() == replaced; }, 20s));
        // Taken anew after the wait, so that if it timed out, the checks below tell which part
        // differs.
        const Shown edit = shown();
        EXPECT_EQ(narrow(edit.text), narrow(replaced.text));
        EXPECT_EQ(edit.selectionStart, replaced.selectionStart);
        EXPECT_EQ(edit.selectionEnd, replaced.selectionEnd);
        EXPECT_EQ(edit.topLine, replaced.topLine);
        EXPECT_EQ(edit.scroll, replaced.scroll);
        EXPECT_EQ(edit.modified, replaced.modified);
        EXPECT_EQ(edit.canUndo, replaced.canUndo);
        EXPECT_TRUE(edit.pixels == replaced.pixels) << "the box is drawn otherwise";

        // The operator types on after the edit: Enter breaks the line with CR LF, and undoing it
        // goes back to what the edit left, never further.
        ::SetFocus(box);
        // An equal start and end make a bare caret behind the last character, so the typing is
        // appended and replaces nothing.
        const auto end = static_cast<WPARAM>(edited.size());
        ::SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
        keys({VK_RETURN, 'Z'});
        EXPECT_EQ(form.text(ElementId::TextSigns), edited + u"\r\nz");
        ::SendMessageW(box, EM_UNDO, 0, 0);
        // A single undo takes back both the line break and the letter. Getting `row.old` here
        // would mean that editLog had left its own change in the undo buffer.
        EXPECT_EQ(form.text(ElementId::TextSigns), edited);
        ::SetFocus(form.element(ElementId::CommandStop));
    }
}

// Sends the message a window gets when it changes monitors, so no second monitor is needed. The
// rectangle handed over is the window's present one, not one scaled for 144 dpi.
TEST_F(Win32WindowTest, MovingToA144DpiMonitorLaysTheWindowOutAgain) {
    click(ElementId::LabelMouse);
    const LONG fontHeightAt96 = [&] {
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(
                         ::SendMessageW(form.element(ElementId::TextSigns), WM_GETFONT, 0, 0)),
                     sizeof font, &font);
        return font.lfHeight;
    }();
    ::RECT suggested;
    ::GetWindowRect(form.window(), &suggested);
    ::SendMessageW(form.window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));

    EXPECT_FLOAT_EQ(form.twipsPerPixelX(), 10);
    EXPECT_FLOAT_EQ(form.twipsPerPixelY(), 10);
    // Twips at 10 per pixel, to the nearest pixel.
    const struct {
        // Halves round up: a label 1215 twips wide is 81 pixels at 15 twips per pixel and 121.5 at
        // 10, which becomes 122, so LabelMouse reaches from 24 to 146.
        ElementId id;
        ::RECT pixels;
    } rows[] = {
        {ElementId::LabelMouse, {24, 12, 146, 38}},
        {ElementId::FrameMouse, {12, 48, 974, 734}},
        {ElementId::TextSigns, {12, 24, 950, 674}},
        {ElementId::CommandStop, {828, 804, 986, 866}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(ui::element(row.id).name));
        const ::RECT rect = rectInParent(form.element(row.id));
        EXPECT_EQ(rect.left, row.pixels.left);
        EXPECT_EQ(rect.top, row.pixels.top);
        EXPECT_EQ(rect.right, row.pixels.right);
        EXPECT_EQ(rect.bottom, row.pixels.bottom);
    }
    for (const PixelLayout& row : LayoutAt144Dpi) {
        SCOPED_TRACE(std::string(ui::element(row.id).name));
        const ::RECT rect = rectInParent(form.element(row.id));
        // The table keeps width and height where RECT has right and bottom, so they are worked out
        // first. TwipsRect only lends its shape here: the values are pixels.
        EXPECT_EQ(
            (ui::TwipsRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}),
            row.pixels);
    }
    EXPECT_EQ(fontWeight(form.element(ElementId::LabelMouse)), FW_BOLD) << "the chosen mode stays";
    EXPECT_EQ(fontWeight(form.element(ElementId::LabelFixed)), FW_NORMAL);
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(
                     ::SendMessageW(form.element(ElementId::TextSigns), WM_GETFONT, 0, 0)),
                 sizeof font, &font);
    // The fonts must grow with the controls: a height of -12 at 96 dpi becomes -18. MulDiv rounds
    // to the nearest whole number and keeps the sign.
    EXPECT_EQ(font.lfHeight, ::MulDiv(fontHeightAt96, 144, 96));
}

LOGFONTW fontOf(::HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font;
}

// What `text` covers in `font` drawn on `control`, from its left edge or centred as the control
// says: from the first glyph's left edge to the last one's right edge, and the line height.
struct Ink {
    // Below zero when the first glyph reaches out past the control's left edge.
    int left = 0;
    int right = 0;
    int height = 0;
};

// Measures with a temporary font on the control's own device context, leaving the control's font
// as it was. The text must not be empty, since its first and last characters are looked up.
Ink inkOf(::HWND control, const LOGFONTW& font, const std::u16string& text) {
    const std::wstring wide(text.begin(), text.end());
    const ::HFONT made = ::CreateFontIndirectW(&font);
    const ::HDC dc = ::GetDC(control);
    // The earlier font is kept so it can be selected again before the new one is deleted; GDI does
    // not delete a font that is still selected into a device context.
    const ::HGDIOBJ previous = ::SelectObject(dc, made);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    // The A and C widths are the gaps before and after a glyph, negative where it overhangs. They
    // stay zero if the font has no such widths, and the plain extent then decides.
    ABC first{};
    ABC last{};
    ::GetCharABCWidthsW(dc, wide.front(), wide.front(), &first);
    ::GetCharABCWidthsW(dc, wide.back(), wide.back(), &last);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    ::DeleteObject(made);
    ::RECT client;
    ::GetClientRect(control, &client);
    const bool centred =
        className(control) == L"Static" &&
        (static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE)) & SS_TYPEMASK) == SS_CENTER;
    // Text 60 wide in a control of 100 starts at 20; text 120 wide starts at -10, so centred text
    // that is too long is caught on the left as well.
    const int start = centred ? (client.right - extent.cx) / 2 : 0;
    // Overhangs widen the range but gaps do not narrow it. From a start of 0 and an extent of 60,
    // an A of -1 and a C of -2 give -1 to 62.
    return {start + std::min(0, first.abcA),
            start + static_cast<int>(extent.cx) + std::max(0, -static_cast<int>(last.abcC)),
            static_cast<int>(metrics.tmHeight)};
}

// Every caption of the table, and what the window writes into its captions later, in the font its
// control uses and in the bold of that font, within the control; the controls keep the table's
// geometry. A frame's caption starts 7 pixels in, and a button's face keeps a few pixels at each
// side.
TEST_F(Win32WindowTest, ShowsEveryTextWholeAt96120And144Dpi) {
    const std::vector<std::pair<ElementId, std::u16string>> texts = captionTexts();

    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        // The form starts at 96 dpi, so the first round needs no message. The later rounds change
        // the same window further.
        if (dpi != 96) {
            ::RECT suggested;
            ::GetWindowRect(form.window(), &suggested);
            ::SendMessageW(form.window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested));
        }
        const float twipsPerPixel = 1440.0f / static_cast<float>(dpi);
        for (const auto& [id, text] : texts) {
            const ui::ElementSpec& spec = ui::element(id);
            const ::HWND control = form.element(id);
            const ui::TwipsRect pixels =
                ui::twipsToPixels(spec.geometry, twipsPerPixel, twipsPerPixel);
            const ::RECT rect = rectInParent(control);
            EXPECT_EQ(rect.left, pixels.left) << spec.name;
            EXPECT_EQ(rect.top, pixels.top) << spec.name;
            EXPECT_EQ(rect.right - rect.left, pixels.width) << spec.name;
            EXPECT_EQ(rect.bottom - rect.top, pixels.height) << spec.name;
            // The frame's 7 pixels are the same at all three settings, while the button's 4 grow
            // with the dpi, to 5 at 120 and 6 at 144. The ink is measured from 0, so both sides
            // come off the width: CommandStop at 96 dpi is 105 wide and leaves 97.
            const int inset = spec.kind == ui::ElementKind::Frame        ? 7
                              : spec.kind == ui::ElementKind::PushButton ? ::MulDiv(4, dpi, 96)
                                                                         : 0;
            for (const LONG weight : {FW_NORMAL, FW_BOLD}) {
                SCOPED_TRACE(std::string(spec.name) + (weight == FW_BOLD ? " bold: " : ": ") +
                             narrow(text));
                LOGFONTW font = fontOf(control);
                font.lfWeight = weight;
                const Ink ink = inkOf(control, font, text);
                EXPECT_GE(ink.left, 0);
                EXPECT_LE(ink.right, pixels.width - 2 * inset);
                EXPECT_LE(ink.height, pixels.height);
            }
        }
    }

    // The bold measured above is the one a chosen mode label shows.
    for (const ElementId label : {ElementId::LabelMouse, ElementId::LabelFixed}) {
        // Read before the click, while the label is still regular: no mode has been chosen when
        // LabelMouse's turn comes, and LabelFixed is not the chosen one when its own comes.
        const LOGFONTW regular = fontOf(form.element(label));
        click(label);
        const LOGFONTW bold = fontOf(form.element(label));
        EXPECT_EQ(bold.lfWeight, FW_BOLD);
        EXPECT_EQ(bold.lfHeight, regular.lfHeight);
        EXPECT_EQ(std::wstring(bold.lfFaceName), std::wstring(regular.lfFaceName));
    }
}

// On an 8-bit palette display, which win32_palette_window_test starts this program on.
class Win32PaletteWindowTest : public Win32FormTest {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from this function, so on other displays neither the base's SetUp nor
        // the test body runs.
        if (!isPaletteDisplay()) {
            GTEST_SKIP() << "needs an 8-bit palette display";
        }
        Win32FormTest::SetUp();
    }
};

// How a caption shows on the screen against the window's own background just above it: pixels
// in the colours of that background, dark ones in others (the text's ink), and light ones in
// others (a bar around the text).
struct CaptionPixels {
    std::size_t background = 0;
    std::size_t ink = 0;
    std::size_t bar = 0;
    std::string colours;  // what the caption shows, for a message

    // An empty caption fails for want of ink, a filled block because ink outnumbers background,
    // and a single light pixel in a foreign colour is enough to fail as a bar. With 40 ink, 900
    // background and no bar the caption passes.
    bool readable() const { return ink >= 5 && background >= ink && bar == 0; }
};

CaptionPixels captionPixels(::HWND control) {
    ::RECT rect;
    ::GetWindowRect(control, &rect);
    // The four rows of pixels just above the caption serve as the sample of the window's
    // background.
    const ScreenPixels above = screenPixels({rect.left, rect.top - 4, rect.right, rect.top});
    // A set, because a palette display may mix the background from several colours, all of which
    // then count as background.
    const std::set<COLORREF> window(above.pixels.begin(), above.pixels.end());
    const ScreenPixels caption = screenPixels(rect);
    CaptionPixels seen;
    std::map<COLORREF, std::size_t> counts;
    for (const COLORREF c : caption.pixels) {
        // The sum of the three channels, from 0 to 765, so their order in a COLORREF does not
        // matter. The limit is 384: a grey of 127 gives 381 and is ink, a grey of 128 gives 384
        // and is bar.
        const unsigned light = (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
        // The background is asked first, so a dark colour that the window itself uses does not
        // count as ink. The conditional picks one of the three counters and the increment applies
        // to that one.
        ++(window.count(c) != 0 ? seen.background : light < 3 * 128 ? seen.ink : seen.bar);
        ++counts[c];
    }
    std::ostringstream colours;
    colours << std::hex << "window";
    for (const COLORREF c : window) {
        colours << " " << c;
    }
    colours << "; caption";
    for (const auto& [c, n] : counts) {
        // Colours are printed in hexadecimal and counts in decimal, so the stream is switched back
        // for the next colour.
        colours << " " << c << " x" << std::dec << n << std::hex;
    }
    seen.colours = colours.str();
    return seen;
}

// The labels paint their text in colours the palette holds, on the window's own background.
TEST_F(Win32PaletteWindowTest, LabelsShowTheirTextOnTheWindowsBackground) {
    // Filled in by hand because these three labels are empty until the first tick, and an empty
    // caption has no ink to find.
    form.setText(ElementId::Label3, ui::twipsLineX(15));
    form.setText(ElementId::Label4, ui::twipsLineY(15));
    form.setText(ElementId::LabelSize, ui::clientSizeLine(661, 578));
    const struct {
        ElementId page;  // the mode label that shows the page
        std::vector<ElementId> captions;
    } pages[] = {
        {ElementId::LabelMouse,
         {ElementId::LabelMouse, ElementId::LabelFixed, ElementId::Label3, ElementId::Label4,
          ElementId::LabelSize}},
        {ElementId::LabelFixed, {ElementId::Label1, ElementId::Label2}},
    };
    for (const auto& page : pages) {
        clickOn(form.element(page.page));
        for (const ElementId id : page.captions) {
            SCOPED_TRACE(ui::element(id).name);
            // Declared outside the wait so that a failure message shows the counts of the last
            // attempt.
            CaptionPixels seen;
            // Tries again for up to 20 seconds, since the page may not be painted yet just after
            // the click.
            EXPECT_TRUE(pumpUntil(
                [&] {
                    seen = captionPixels(form.element(id));
                    return seen.readable();
                },
                20s))
                << seen.background << " background, " << seen.ink << " ink, " << seen.bar
                << " bar: " << seen.colours;
        }
    }
}

TEST_F(Win32WindowTest, ClosingTheWindowEndsTheMessageLoop) {
    ::SendMessageW(form.window(), WM_CLOSE, 0, 0);
    // SendMessage returns only when WM_CLOSE has been handled, so the window must be gone already,
    // without running the message loop.
    EXPECT_FALSE(::IsWindow(form.window()));
    MSG message;
    // Looks for WM_QUIT alone and takes it out of the queue, so it cannot end the message loop of
    // a test that runs later on this thread.
    EXPECT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace tarnwick::testing
