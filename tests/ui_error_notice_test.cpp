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

namespace tarnwick::testing {
namespace {

using Throw = std::function<void()>;

// Ends each event with what it throws, as a tick's or a window procedure's catch (...) does.
std::vector<std::string> noticesOf(const std::vector<Throw>& events) {
    std::vector<std::string> written;
    ui::ErrorNotice notice([&](std::string_view line) { written.emplace_back(line); });
    for (const Throw& event : events) {
        try {
            event();
        } catch (...) {
            notice.noteCurrentException();
        }
    }
    return written;
}

Throw failing(const char* message) {
    return [message] { throw std::runtime_error(message); };
}

const Throw overflowing = [] { (void)checked::add(std::numeric_limits<std::int32_t>::max(), 1); };

TEST(ErrorNotice, WritesEachMessageOnceAndNoOverflow) {
    struct Case {
        const char* name;
        std::vector<Throw> events;
        std::vector<std::string> written;
    };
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
    EXPECT_EQ(calls, 1);
}

#ifndef _WIN32
// The program's notice on Linux: one line on standard error, named after the program.
TEST(ErrorNotice, TheProgramsNoticeGoesToStandardErrorOnce) {
    ::testing::internal::CaptureStderr();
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
