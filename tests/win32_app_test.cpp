// tarnwick.exe as an operator starts it under wine: its window, and the lines it logs for another
// program's window in the foreground, read back from its log boxes.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/win32/fixture_window.h"
#include "support/win32/message_loop.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;

// Cuts each wide character down to one char, so only ASCII comes through intact. That is enough
// for the captions compared here and for failure messages.
std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The program, ended when the test is done with it however the test went.
class Program {
  public:
    explicit Program(const std::wstring& arguments = L"") {
        const std::string path = TARNWICK_EXE;
        // The path is widened character by character, which holds for ASCII paths, and quoted so
        // that a blank in it does not split it into two arguments.
        std::wstring commandLine = L"\"" + std::wstring(path.begin(), path.end()) + L"\"";
        if (!arguments.empty()) {
            commandLine += L" " + arguments;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, so it gets the string's own mutable
        // buffer rather than a constant. If the call fails, process_ stays null and started()
        // returns false; nothing is thrown.
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process) != 0) {
            ::CloseHandle(process.hThread);
            process_ = process.hProcess;
            // The process id is what window() uses to tell this program's windows from those of
            // other processes with the same class.
            id_ = process.dwProcessId;
        }
    }
    // A copy would close the same process handle a second time and could end a program that
    // another object still watches.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (process_ != nullptr) {
            // A wait of zero only asks for the state: WAIT_TIMEOUT means the program is still
            // running, and only then is it terminated. One that has already ended just has its
            // handle closed.
            if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process_, 1);
            }
            ::CloseHandle(process_);
        }
    }

    bool started() const { return process_ != nullptr; }

    // Its top-level window of the class FormTarnwick (or another), once it is shown.
    ::HWND window(const wchar_t* className = L"FormTarnwick") const {
        // With no parent given, FindWindowExW goes through the top-level windows, and passing the
        // last find makes it continue behind that one. A window of the same class in another
        // process is therefore stepped over and does not end the search.
        for (::HWND window = ::FindWindowExW(nullptr, nullptr, className, nullptr);
             window != nullptr; window = ::FindWindowExW(nullptr, window, className, nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            // A window that exists but is still hidden counts as missing, so callers can poll this
            // function until the window is really on screen.
            if (owner == id_ && ::IsWindowVisible(window)) {
                return window;
            }
        }
        return nullptr;
    }

    // Waits for the program to end; its exit code, or nothing when it is still running.
    std::optional<DWORD> exitCode(std::chrono::milliseconds limit) const {
        // Needs a started program, so tests assert started() first. The wait blocks this thread
        // and handles no messages meanwhile.
        if (::WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
            return {};
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        return code;
    }

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

bool isClass(::HWND window, const wchar_t* className) {
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, 32);
    // Window class names ignore case, and so does this comparison. The buffer takes at most 31
    // characters and the terminator, ample for the class names asked for here.
    return ::lstrcmpiW(name, className) == 0;
}

// The control below `parent` (at any depth) of that class and text.
::HWND findControl(::HWND parent, const wchar_t* className, const std::wstring& text) {
    // Searches depth first: each child is tested, then everything below it, before the next
    // sibling has its turn. The first match wins, so the class and text together have to be unique
    // in the window.
    for (::HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (isClass(child, className) && windowText(child) == text) {
            return child;
        }
        if (const ::HWND found = findControl(child, className, text); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// The direct child of `parent` of that class whose top-left corner the layout puts at `at`.
::HWND childAt(::HWND parent, const wchar_t* className, ::POINT at) {
    for (::HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<::POINT*>(&rect), 2);
        // The rectangle has been mapped from screen coordinates to the parent's client
        // coordinates, so `at` counts from the inner corner of the parent. The match is exact; a
        // control moved by one pixel is not found.
        if (isClass(child, className) && rect.left == at.x && rect.top == at.y) {
            return child;
        }
    }
    return nullptr;
}

void setText(::HWND control, const wchar_t* text) {
    // The control belongs to another process, so the send is limited to 2000 ms; a program that
    // hangs then fails the test instead of blocking it. The result is not looked at.
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                          &result);
}

bool endsWith(const std::wstring& text, const std::wstring& end) {
    // The length is compared first, because the subtraction below would wrap around for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(TarnwickExe, CarriesItsIconAndManifest) {
    const std::string path = TARNWICK_EXE;
    // Loaded as a data file, the program is only opened for its resources and none of its code
    // runs.
    const HMODULE exe = ::LoadLibraryExW(std::wstring(path.begin(), path.end()).c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    EXPECT_NE(::FindResourceW(exe, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
    // Resource id 1 is where Windows looks for the manifest of an executable when it creates the
    // process.
    const HRSRC found = ::FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    // Resource data has no terminating zero, so the length comes from SizeofResource. The string
    // is a copy.
    const std::string manifest(static_cast<const char*>(::LockResource(::LoadResource(exe, found))),
                               ::SizeofResource(exe, found));
    // The search is plain text, so the manifest has to spell these pieces exactly so, including
    // the order of the attributes and the blanks.
    for (const char* needed : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                               ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>"}) {
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
    }
    ::FreeLibrary(exe);
}

TEST(TarnwickExe, ShowsItsWindowAndLogsTheForegroundWindowInBothModes) {
    Program program;
    ASSERT_TRUE(program.started()) << "cannot start " << TARNWICK_EXE;
    ::HWND window = nullptr;
    // The condition stores the handle as it tests it, so `window` is set once the wait succeeds.
    ASSERT_TRUE(pumpUntil([&] { return (window = program.window()) != nullptr; }, 20s))
        << "no window";
    EXPECT_EQ(narrow(windowText(window)), "Tarnwick");
    ::RECT client;
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 661);
    EXPECT_EQ(client.bottom, 578);

    // findControl does not ask whether a control is visible, so the frame of the page that is not
    // showing is found here as well, before any click.
    const ::HWND labelMouse = findControl(window, L"Static", L"/ Por Mouse \\");
    const ::HWND labelFixed = findControl(window, L"Static", L"/ Predefinido \\");
    const ::HWND frameMouse = findControl(window, L"Button",
                                          L"Haga click en la ventana, y posicione el cursor desde "
                                          L"donde desea que se tome la lectura");
    const ::HWND frameFixed =
        findControl(window, L"Button",
                    L"Indique X e Y central de donde tomar la lectura de la ventana clickeada.");
    ASSERT_TRUE(labelMouse && labelFixed && frameMouse && frameFixed);
    // The edit boxes have no fixed text to search for, so they are found by their corner inside
    // the frame that is their parent.
    const ::HWND textSigns = childAt(frameMouse, L"Edit", {8, 16});
    const ::HWND textSigns2 = childAt(frameFixed, L"Edit", {8, 112});
    const ::HWND textX = childAt(frameFixed, L"Edit", {96, 40});
    const ::HWND textY = childAt(frameFixed, L"Edit", {216, 40});
    const ::HWND labelSize = childAt(window, L"Static", {16, 552});
    ASSERT_TRUE(textSigns && textSigns2 && textX && textY && labelSize);

    FixtureWindow fixture;
    // Squares of five pixels. Both points read below fall on blue: (50, 100) gives 10 + 20 = 30
    // and (2, 4) gives 0 + 0, both even.
    const Paint checkerboard = [](auto x, auto y) {
        return (x / 5 + y / 5) % 2 ? platform::RGB(255, 0, 0) : platform::RGB(0, 0, 255);
    };
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse mode" : "preset mode");
        ::SetForegroundWindow(window);
        // clickOn aims at a place on the screen, so the program's window has to be in front or the
        // click would land on whatever covers it.
        pumpUntil([&] { return ::GetForegroundWindow() == window; }, 5s);
        clickOn(mouse ? labelMouse : labelFixed);
        ASSERT_TRUE(
            pumpUntil([&] { return ::IsWindowVisible(mouse ? frameMouse : frameFixed) != 0; }, 5s))
            << "the click on the mode label did not switch pages";
        // 2.5 and 3.5 round to the even neighbours.
        const ::POINT point = mouse ? ::POINT{50, 100} : ::POINT{2, 4};
        // Rounding halves up would turn 2.5 into 3, and the expected line would not match. The
        // blank before 3.5 has to be ignored for the program to arrive at 4.
        if (!mouse) {
            setText(textX, L"2.5");
            setText(textY, L" 3.5");
        }
        fixture.paint(checkerboard);
        if (mouse) {
            ::SetCursorPos(fixture.pixels().origin.x + point.x,
                           fixture.pixels().origin.y + point.y);
        }
        const std::u16string lines = readExpected(fixture, mouse, point).text + u"\r\n";
        const std::wstring expected(lines.begin(), lines.end());
        const ::HWND log = mouse ? textSigns : textSigns2;
        // Only the end of the log is compared, since it may already hold lines from readings of
        // other windows, such as the program's own while it was in front.
        EXPECT_TRUE(pumpUntil([&] { return endsWith(windowText(log), expected); }, 6s))
            << "log: " << narrow(windowText(log)) << "\nexpected at its end: " << narrow(expected);
        EXPECT_EQ(narrow(windowText(labelSize)), "WndWidth=200, WndHeight=150");
    }

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.exitCode(10s), std::optional<DWORD>(0)) << "closing the window ends it";
}

TEST(TarnwickExe, OpensTheCrossWindowWithCrossAndEndsWithTheMainWindow) {
    for (const bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "with --cross" : "without");
        Program program(cross ? L"--cross" : L"");
        ASSERT_TRUE(program.started()) << "cannot start " << TARNWICK_EXE;
        ::HWND window = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (window = program.window()) != nullptr; }, 20s));
        ::HWND crossWindow = nullptr;
        // Without the switch the condition must stay false for the whole 3 seconds, so that pass
        // always takes the full time. With it, the wait ends as soon as the window is shown.
        EXPECT_EQ(
            pumpUntil([&] { return (crossWindow = program.window(L"TarnwickCross")) != nullptr; },
                      cross ? 10s : 3s),
            cross);
        if (cross) {
            EXPECT_EQ(narrow(windowText(crossWindow)), "Tarnwick - Cross");
            // Windows destroys an owned window together with its owner, so this link is what ties
            // the cross window to the main one.
            EXPECT_EQ(::GetWindow(crossWindow, GW_OWNER), window);
        }
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        // A program that is still running gives an empty optional, which differs from 0 and fails
        // here too.
        EXPECT_EQ(program.exitCode(10s), std::optional<DWORD>(0));
    }
}

}  // namespace
}  // namespace tarnwick::testing
