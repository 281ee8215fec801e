/*
 * Checks that an error notice reports each distinct failure message once and stays silent about
 * arithmetic overflow. Test events are callables that throw; a catch (...) block hands whatever is
 * in flight to the notice, which passes text to a sink. The first tests build their own notice
 * with a recording, counting or throwing sink. The platform tests go through the program's real
 * output instead: debugger output captured by an exception handler on Windows, standard error
 * elsewhere.
 */
#include "ui/error_notice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "reading/checked_arithmetic.h"

#ifdef _WIN32
#include "platform/win32/windows_api.h"

#include "platform/win32/win32_objects.h"
#include "ui/win32/window_class.h"
#endif

namespace tarnwick::testing {
namespace {

using Throw = std::function<void()>;

// Ends each event with what it throws, as a tick's or a window procedure's catch (...) does.
std::vector<std::string> noticesOf(const std::vector<Throw>& events) {
    std::vector<std::string> written;
    // One notice serves the whole list, so a repeat is recognised across events. The sink copies
    // the view into a string because the viewed text need not outlive the call.
    ui::ErrorNotice notice([&](std::string_view line) { written.emplace_back(line); });
    for (const Throw& event : events) {
        try {
            event();
        } catch (...) {
            // The call has to sit inside the handler, since the exception is current only there.
            notice.noteCurrentException();
        }
    }
    return written;
}

// The lambda keeps just the pointer, so the message must outlive it; the callers here pass string
// literals.
Throw failing(const char* message) {
    return [message] { throw std::runtime_error(message); };
}

// 2147483647 + 1 is one more than std::int32_t can hold.
const Throw overflowing = [] { (void)checked::add(std::numeric_limits<std::int32_t>::max(), 1); };

TEST(ErrorNotice, WritesEachMessageOnceAndNoOverflow) {
    struct Case {
        const char* name;
        std::vector<Throw> events;
        std::vector<std::string> written;
    };
    // Expected texts for system_error and bad_alloc are taken from the library because their
    // wording varies by platform. The thrown 42 and "text" share one fallback message, so the
    // second counts as a repeat. In the mixed row, a, overflow, a, b gives a, b: the overflow
    // neither writes nor makes the notice forget a.
    const std::vector<Case> cases = {
        {"the same message twice", {failing("no pixels"), failing("no pixels")}, {"no pixels"}},
        {"two messages, each twice",
         {failing("a"), failing("b"), failing("a"), failing("b")},
         {"a", "b"}},
        {"an overflow of the checked arithmetic", {overflowing, overflowing}, {}},
        {"an overflow between two faults",
         {failing("a"), overflowing, failing("a"), failing("b")},
         {"a", "b"}},
        {"a derived overflow", {[] { throw std::overflow_error("ours"); }}, {}},
        {"other standard exceptions by their what()",
         {[] { throw std::out_of_range("index 9"); },
          [] { throw std::system_error(std::make_error_code(std::errc::io_error), "read"); }},
         {"index 9", "read: " + std::make_error_code(std::errc::io_error).message()}},
        {"memory that ran out", {[] { throw std::bad_alloc(); }}, {std::bad_alloc().what()}},
        {"exceptions that are not std::exception",
         {[] { throw 42; }, [] { throw "text"; }},
         {"an unknown error"}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(noticesOf(row.events), row.written) << row.name;
    }
}

TEST(ErrorNotice, OutsideAHandlerWritesNothing) {
    std::vector<std::string> written;
    ui::ErrorNotice notice([&](std::string_view line) { written.emplace_back(line); });
    // No exception is being handled at this point, so there is nothing to describe and the sink
    // must stay uncalled.
    notice.noteCurrentException();
    EXPECT_TRUE(written.empty());
}

TEST(ErrorNotice, ASinkThatThrowsLosesOnlyItsNotice) {
    int calls = 0;
    ui::ErrorNotice notice([&](std::string_view) {
        ++calls;
        throw std::runtime_error("the sink failed");
    });
    for (int i = 0; i < 2; ++i) {
        try {
            throw std::runtime_error("a");
        } catch (...) {
            notice.noteCurrentException();
        }
    }
    // The second "a" doesn't reach the sink, so a message counts as noted even when writing it
    // failed. The sink's own exception must also stay inside the notice, or it would leave the
    // catch block and fail the test.
    EXPECT_EQ(calls, 1);
}

#ifdef _WIN32
// What the program writes on the debugger's output: OutputDebugStringW raises these for a
// debugger, and a vectored handler sees them before anyone.
constexpr DWORD DebugPrintException = 0x40010006;
constexpr DWORD DebugPrintWideException = 0x4001000A;
// A global, because a vectored handler receives no context argument. Null means nothing is
// recorded.
std::vector<std::string>* debugOutput = nullptr;

LONG CALLBACK recordDebugOutput(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (debugOutput != nullptr && record.ExceptionCode == DebugPrintException &&
        record.NumberParameters >= 2) {
        // The first parameter is the length including the terminating null, hence the - 1; the
        // second is the address of the text.
        debugOutput->emplace_back(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                                  record.ExceptionInformation[0] - 1);
    }
    // The handler only observes: every exception, the C++ ones included, goes on to its usual
    // handler.
    return EXCEPTION_CONTINUE_SEARCH;
}

// A window whose every message of one kind fails, as a handler that throws would.
class FailingWindow {
  public:
    // Numbers from WM_APP up are left to applications, so the system's own messages don't trigger
    // these failures.
    static constexpr UINT Fail = WM_APP + 1;
    static constexpr UINT Overflow = WM_APP + 2;

    FailingWindow() {
        // Static, so the class is registered once however many windows are made; registering the
        // same name again would fail.
        static const ATOM windowClass = ui::win32::registerWindowClass(
            L"TarnwickFailingWindow", &ui::win32::WindowProcedure<FailingWindow>::procedure,
            nullptr);
        EXPECT_NE(windowClass, 0);
        window_ = platform::win32::UniqueWindow(
            ::CreateWindowExW(0, L"TarnwickFailingWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10,
                              nullptr, nullptr, ::GetModuleHandleW(nullptr), this));
    }
    ::HWND get() const { return window_.get(); }

  private:
    friend struct ui::win32::WindowProcedure<FailingWindow>;
    bool hasWindow() const { return static_cast<bool>(window_); }
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == Fail) {
            throw std::runtime_error("the window's own failure");
        }
        if (message == Overflow) {
            overflowing();
        }
        return ::DefWindowProcW(window_.get(), message, wParam, lParam);
    }
    platform::win32::UniqueWindow window_;
};

// The window procedure ends a failed message with 0 and writes it once on the debugger's output.
TEST(ErrorNotice, AWindowMessageThatFailsIsWrittenOnce) {
    std::vector<std::string> written;
    debugOutput = &written;
    // The 1 puts this handler ahead of those already registered.
    void* const handler = ::AddVectoredExceptionHandler(1, &recordDebugOutput);
    ASSERT_NE(handler, nullptr);
    {
        // The inner scope destroys the window while the handler is still recording, so output
        // during its destruction would also show up in the comparison.
        const FailingWindow window;
        ASSERT_NE(window.get(), nullptr);
        for (const UINT message :
             {FailingWindow::Fail, FailingWindow::Overflow, FailingWindow::Fail}) {
            // Sending to a window of the same thread runs its procedure before returning, so each
            // failure is already dealt with here.
            EXPECT_EQ(::SendMessageW(window.get(), message, 0, 0), 0);
        }
        EXPECT_TRUE(::IsWindow(window.get()));
    }
    ::RemoveVectoredExceptionHandler(handler);
    debugOutput = nullptr;
    EXPECT_EQ(written, std::vector<std::string>{"tarnwick: the window's own failure\n"});
}
#else
// The program's notice on Linux: one line on standard error, named after the program.
TEST(ErrorNotice, TheProgramsNoticeGoesToStandardErrorOnce) {
    ::testing::internal::CaptureStderr();
    // The repeat is dropped across separate calls of a free function, so its memory outlives each
    // call; a text already noticed elsewhere in the process could go missing here.
    for (const Throw& event :
         {failing("the program's own"), overflowing, failing("the program's own")}) {
        try {
            event();
        } catch (...) {
            ui::noticeCurrentException();
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tarnwick: the program's own\n");
}
#endif

}  // namespace
}  // namespace tarnwick::testing
