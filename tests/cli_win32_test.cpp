// tarnwick.exe and tarnwick.com with a command, under wine: the lines they print for a window of
// known pixels, their verdicts and exit statuses, through redirected handles and through the
// parent's console, and that they write nothing when there is neither; tarnwick.com without a
// command, which starts tarnwick.exe.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/text.h"
#include "support/cli_usage_cases.h"
#include "support/suggestion_notes.h"
#include "support/win32/fixture_window.h"
#include "support/win32/message_loop.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;

// Runs the program as a child process and compares its exit status and text with what a painted
// fixture window should give. commandLine builds the quoted command; runRedirected starts it with
// pipes and returns a Finished, while runDetached starts it without handles and returns the status
// alone, leaving the text to be read back through OwnConsole. Both wait in waitFor, which keeps
// the fixture window responsive while its pixels are being read. Expected text comes from
// readExpected on the same fixture, so the fixture must be painted and uncovered before a run.
struct Finished {
    std::optional<DWORD> status;  // nothing when it did not end in time
    std::string out;
    std::string err;
};

// One argument as CommandLineToArgvW reads it back.
std::wstring quotedArgument(const std::string& argument) {
    // Backslashes are special only in front of a quote, so they are counted as they pass and
    // doubled only there. For example a\"b (one backslash, one quote) gets two more backslashes,
    // making three before the quote, which reads back as one backslash and a literal quote.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') {
                quoted.append(backslashes + 1, L'\\');
            }
            backslashes = 0;
        }
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wide
        // character such as 0xFFE9.
        quoted += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    quoted.append(backslashes, L'\\');
    return quoted + L"\"";
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::wstring line = quotedArgument(program);
    for (const std::string& argument : arguments) {
        line += L" " + quotedArgument(argument);
    }
    return line;
}

// Waits for the process, handling the test's own window's messages meanwhile.
std::optional<DWORD> waitFor(HANDLE process) {
    // The wait itself has a zero timeout: it only polls, and pumpUntil repeats it between messages
    // for up to 30 seconds.
    if (!pumpUntil([&] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 30s)) {
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 5000);
        // An empty status equals no expected one, so a run that hung fails its comparison whatever
        // status the kill left behind.
        return {};
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process, &status);
    return status;
}

// Reads until ReadFile fails or gives nothing, which for a pipe happens once every write end is
// closed and the buffer is empty. The caller must therefore have closed its own write end first.
std::string drain(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

// Whether anything reads standard output's pipe: a pipeline whose reader has quit (`more`
// closed) before tarnwick.exe writes leaves it none.
enum class Reader { Reads, GoneEarly };

// The program with its standard output and error redirected to pipes, as a script runs it.
Finished runRedirected(const std::string& program, const std::vector<std::string>& arguments,
                       Reader reader = Reader::Reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 1 << 16) ||
        !::CreatePipe(&errRead, &errWrite, &inherit, 1 << 16)) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    if (reader == Reader::GoneEarly) {
        ::CloseHandle(outRead);
        outRead = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine(program, arguments);
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process) != 0;
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    Finished finished;
    if (started) {
        finished.status = waitFor(process.hProcess);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        finished.out = outRead != nullptr ? drain(outRead) : "";
        finished.err = drain(errRead);
    } else {
        ADD_FAILURE() << "cannot start " << program;
    }
    if (outRead != nullptr) {
        ::CloseHandle(outRead);
    }
    ::CloseHandle(errRead);
    return finished;
}

// The program started with no handles of its own, as a window program is; its process, or null.
HANDLE startDetached(const std::string& program, const std::vector<std::string>& arguments,
                     DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine(program, arguments);
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                         &startup, &process) == 0) {
        ADD_FAILURE() << "cannot start " << program;
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

std::optional<DWORD> runDetached(const std::string& program,
                                 const std::vector<std::string>& arguments, DWORD flags) {
    const HANDLE process = startDetached(program, arguments, flags);
    if (process == nullptr) {
        return {};
    }
    const std::optional<DWORD> status = waitFor(process);
    ::CloseHandle(process);
    return status;
}

// Window handles carry 32 significant bits even in a 64-bit process, so the cast loses nothing,
// and 0x with eight digits and the terminator takes 11 of the 16 characters.
std::string hex(::HWND window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

// Narrows character by character, which is right for ASCII text only. The reading already has a
// line break between its two lines; this adds the one after the last.
std::string withCrLf(const std::u16string& reading) {
    return std::string(reading.begin(), reading.end()) + "\r\n";
}

// The text of this process's own console, its rows without their trailing blanks.
class OwnConsole {
  public:
    // A process can have only one console, so the one it may have inherited is let go before a new
    // one is made. CONOUT$ then opens the new console's screen buffer even if the standard handles
    // point elsewhere.
    OwnConsole() {
        ::FreeConsole();
        ::AllocConsole();
        output_ =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    ~OwnConsole() {
        ::CloseHandle(output_);
        ::FreeConsole();
    }

    bool usable() const { return output_ != INVALID_HANDLE_VALUE; }

    // Blanks the whole buffer and sends the cursor home. The cursor matters as much as the text,
    // because rows counts the lines from its position.
    void clear() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(output_, &info);
        DWORD written = 0;
        ::FillConsoleOutputCharacterW(output_, L' ', info.dwSize.X * info.dwSize.Y, {0, 0},
                                      &written);
        ::SetConsoleCursorPosition(output_, {0, 0});
    }

    // Returns the rows above the cursor, so a line counts only once its line break has moved the
    // cursor below it, and a line wider than the buffer comes back as several rows.
    std::vector<std::string> rows() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(output_, &info);
        std::vector<std::string> rows;
        for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
            std::wstring row(info.dwSize.X, L' ');
            DWORD got = 0;
            ::ReadConsoleOutputCharacterW(output_, row.data(), info.dwSize.X, {0, y}, &got);
            // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
            // erased and stays in the result as an empty string.
            row.erase(row.find_last_not_of(L' ') + 1);
            rows.emplace_back(row.begin(), row.end());
        }
        return rows;
    }

  private:
    HANDLE output_ = INVALID_HANDLE_VALUE;
};

// Colour depends on the column alone: a scan down a column meets no change, while a scan along a
// row meets one at every pixel.
const Paint Striped = [](std::int32_t x, std::int32_t) {
    return x % 2 == 0 ? platform::RGB(255, 0, 0) : platform::RGB(0, 0, 255);
};

// Each test for either program: the window program as it was always run from a console, and the
// console program that cmd and PowerShell wait for.
class TarnwickCommand : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { fixture_.paint(Striped); }

    Finished runRedirected(const std::vector<std::string>& arguments,
                           Reader reader = Reader::Reads) const {
        return testing::runRedirected(GetParam(), arguments, reader);
    }
    HANDLE startDetached(const std::vector<std::string>& arguments, DWORD flags) const {
        return testing::startDetached(GetParam(), arguments, flags);
    }
    std::optional<DWORD> runDetached(const std::vector<std::string>& arguments, DWORD flags) const {
        return testing::runDetached(GetParam(), arguments, flags);
    }

    FixtureWindow fixture_;
};

INSTANTIATE_TEST_SUITE_P(Programs, TarnwickCommand, ::testing::Values(TARNWICK_EXE, TARNWICK_COM),
                         [](const ::testing::TestParamInfo<const char*>& program) {
                             return program.index == 0 ? "exe" : "com";
                         });

TEST_P(TarnwickCommand, ReadPrintsTheLinesOfAWindowGivenById) {
    for (const ::POINT point : {::POINT{50, 100}, ::POINT{5, 5}, ::POINT{199, 149}}) {
        const std::string at = std::to_string(point.x) + "," + std::to_string(point.y);
        for (const std::string& id :
             {hex(fixture_.get()),
              std::to_string(reinterpret_cast<std::uintptr_t>(fixture_.get()))}) {
            SCOPED_TRACE("--at " + at + " --window " + id);
            const Finished run = runRedirected({"--read", "--window", id, "--at", at});
            EXPECT_EQ(run.status, std::optional<DWORD>(0));
            EXPECT_EQ(run.out, withCrLf(readExpected(fixture_, false, point).text));
            EXPECT_EQ(run.err, "");
        }
    }
    EXPECT_EQ(runRedirected({"--read", "--window", hex(fixture_.get()), "--at", "50,100"}).out,
              "IfVisual:50,100,00000000000000002444444444444444\r\n"
              "IfVisualForcingSizing:50,100,200,150,00000000000000002444444444444444\r\n");
}

TEST_P(TarnwickCommand, ReadsTheForegroundWindowAtTheCursor) {
    const ::POINT point{30, 40};
    ::SetCursorPos(fixture_.pixels().origin.x + point.x, fixture_.pixels().origin.y + point.y);
    const Finished run = runRedirected({"--read"});
    EXPECT_EQ(run.status, std::optional<DWORD>(0));
    EXPECT_EQ(run.out, withCrLf(readExpected(fixture_, true, point).text));
    EXPECT_EQ(run.err, "");
}

TEST_P(TarnwickCommand, CheckExitStatuses) {
    const std::string id = hex(fixture_.get());
    const std::string lines = withCrLf(readExpected(fixture_, false, {50, 100}).text);
    const std::string sized =
        lines.substr(lines.find("\r\n") + 2, lines.rfind("\r\n") - lines.find("\r\n") - 2);
    struct Case {
        std::vector<std::string> arguments;
        DWORD status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--check", sized, "--window", id}, 0, "match\r\n", ""},
        {{"--check", lines, "--window", id}, 0, "match\r\n", ""},
        {{"--check", lines.substr(0, lines.find("\r\n"))}, 0, "match\r\n", ""},
        {{"--check", "IfVisualForcingSizing:50,100,640,480,0", "--window", id},
         1,
         "no match: client size: rule 640 x 480, window 200 x 150\r\n",
         ""},
        {{"--check",
          "IfVisual:50,100,0000000000000000"
          "3444444444444444",
          "--window", id},
         1,
         "no match: sign 17 of 32 (scan along row 100, group 1: columns 18 to 20): rule 3, "
         "window 2\r\n",
         ""},
        {{"--check", sized, "--window", "0x7FFF0000"},
         1,
         "",
         "tarnwick: window 0x7FFF0000 does not exist or is not shown\r\n"},
        {{"--check", "IfVisual:2147483647,0,0", "--window", id},
         2,
         "",
         "tarnwick: the reading point 2147483647,0 lies too close to the end of the 32-bit "
         "range: a reading needs 32 pixels before it and 31 after it\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Finished run = runRedirected(c.arguments);
        EXPECT_EQ(run.status, std::optional<DWORD>(c.status));
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// A window minimised, gone or away from the cursor has nothing to read: one line that says why,
// exit 1, nothing on standard output and never "match".
// A book as Notepad saves it, "Unicode" (UTF-16 LE behind its mark) or "ANSI" (the code page),
// matches the window it was read from; the ANSI one's name is read in the code page, with one
// warning.
TEST_P(TarnwickCommand, MatchReadsBooksAsNotepadSavesThem) {
    const std::string rule = "IfVisual:50,100,00000000000000002444444444444444";
    std::string unicode = "\xFF\xFE";
    for (const char c : "Fixture = " + rule + "\r\n") {
        unicode += std::string{c, '\0'};
    }
    const std::string ansi = "Caf\xE9 = " + rule + "\r\n";
    const std::filesystem::path book = std::filesystem::temp_directory_path() /
                                       ("tarnwick-book-" + std::to_string(::GetCurrentProcessId()));
    struct Case {
        const std::string& bytes;
        std::string out;
        bool warned;
    };
    const Case cases[] = {
        {unicode, "1\tFixture\t" + rule + "\r\n", false},
        {ansi, "1\t" + platform::win32::utf8FromAnsi("Caf\xE9") + "\t" + rule + "\r\n", true}};
    for (const Case& c : cases) {
        std::ofstream(book, std::ios::binary | std::ios::trunc) << c.bytes;
        const Finished run =
            runRedirected({"--match", book.string(), "--window", hex(fixture_.get())});
        EXPECT_EQ(run.status, std::optional<DWORD>(0)) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.empty(), !c.warned) << run.err;
    }
    std::filesystem::remove(book);
}

TEST_P(TarnwickCommand, SaysWhyThereIsNothingToRead) {
    const std::string id = hex(fixture_.get());
    const auto expectNothing = [&](const std::vector<std::string>& arguments,
                                   const std::string& says) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Finished run = runRedirected(arguments);
        EXPECT_EQ(run.status, std::optional<DWORD>(1));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarnwick: " + says + "\r\n");
    };
    ::SetCursorPos(fixture_.pixels().origin.x - 20, fixture_.pixels().origin.y - 20);
    expectNothing({"--read", "--window", id},
                  "the mouse cursor is outside the client area of window " + id +
                      "; give --at X,Y to read at a point of it");

    const std::vector<std::string> commands[] = {
        {"--read", "--at", "50,100", "--window", id},
        {"--check", "IfVisualForcingSizing:50,100,0,0,0", "--window", id}};
    ::ShowWindow(fixture_.get(), SW_MINIMIZE);
    ASSERT_TRUE(pumpUntil([&] { return ::IsIconic(fixture_.get()) != 0; }, 20s));
    for (const std::vector<std::string>& command : commands) {
        expectNothing(command, "window " + id + " is not shown (minimised or iconified)");
    }
    fixture_.destroy();
    for (const std::vector<std::string>& command : commands) {
        expectNothing(command, "window " + id + " does not exist or is not shown");
    }
}

// On columns alternating at every pixel the most signs above 0 are along rows from just past a
// multiple of 4: the nearest such points are (33, 32), (33, 33) and (34, 32).
TEST_P(TarnwickCommand, SuggestPrintsTheBestPointsBestFirst) {
    std::string expected;
    for (const ::POINT point : {::POINT{33, 32}, ::POINT{33, 33}, ::POINT{34, 32}}) {
        expected += withCrLf(readExpected(fixture_, false, point).text);
    }
    const Finished run =
        runRedirected({"--suggest", "--count", "3", "--window", hex(fixture_.get())});
    EXPECT_EQ(run.status, std::optional<DWORD>(0));
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(withoutTrialNotes(run.err), "");

    fixture_.paint([](std::int32_t, std::int32_t) { return platform::RGB(0x80, 0x80, 0x80); });
    const Finished plain = runRedirected({"--suggest"});
    EXPECT_EQ(plain.status, std::optional<DWORD>(1));
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(withoutTrialNotes(plain.err),
              "tarnwick: no point to suggest: every steady point reads only 0 signs\r\n");
}

// The top-level windows of a process that are shown.
struct ShownSearch {
    DWORD process;
    std::vector<::HWND> found;
};

BOOL CALLBACK collectShown(::HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<ShownSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search.process && ::IsWindowVisible(window) &&
        ::GetWindow(window, GW_OWNER) == nullptr) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<::HWND> shownWindowsOf(DWORD process) {
    ShownSearch search{process, {}};
    ::EnumWindows(collectShown, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Two notepads showing different texts, given as examples, beside the fixture window of another
// program: the rule suggested matches both notepads and no other window shown.
TEST_P(TarnwickCommand, SuggestsForTwoNotepadsARuleOfBothAndOfNoOtherProgram) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tarnwick-notepads-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path texts[] = {folder / "sonnet.txt", folder / "numbers.txt"};
    std::ofstream(texts[0]) << "Shall I compare thee to a summer's day?\r\n"
                               "Thou art more lovely and more temperate:\r\n"
                               "Rough winds do shake the darling buds of May,\r\n";
    {
        std::ofstream out(texts[1]);
        for (int i = 1000; i < 1030; ++i) {
            out << i << " " << i * i << "\r\n";
        }
    }
    PROCESS_INFORMATION notepads[2] = {};
    std::vector<::HWND> windows;
    for (std::size_t i = 0; i < 2; ++i) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = L"notepad.exe \"" + texts[i].wstring() + L"\"";
        ASSERT_NE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &notepads[i]),
                  0);
        ::CloseHandle(notepads[i].hThread);
        ::HWND window = nullptr;
        EXPECT_TRUE(pumpUntil(
            [&] {
                const std::vector<::HWND> found = shownWindowsOf(notepads[i].dwProcessId);
                window = found.empty() ? nullptr : found.front();
                return window != nullptr;
            },
            30s));
        if (window != nullptr) {
            // Apart from each other and from the fixture, one size for both.
            ::SetWindowPos(window, nullptr, 360, 20 + 360 * static_cast<int>(i), 420, 330,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            windows.push_back(window);
        }
    }
    if (windows.size() == 2) {
        const Finished suggested =
            runRedirected({"--suggest", "--window", hex(windows[0]), "--window", hex(windows[1])});
        EXPECT_EQ(suggested.status, std::optional<DWORD>(0)) << suggested.err;
        const std::string rule = suggested.out.substr(0, suggested.out.find("\r\n"));
        EXPECT_TRUE(rule.starts_with("IfVisual:")) << suggested.out;
        const std::filesystem::path book = folder / "rules.txt";
        std::ofstream(book) << "Suggested = " << rule << "\r\n";
        const Finished matched = runRedirected({"--match", book.string(), "--all"});
        // The handles as numbers: --match writes them in small letters, hex() in capitals.
        std::set<unsigned long> matching;
        std::istringstream lines(matched.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("0x")) {
                matching.insert(std::stoul(line.substr(0, line.find('\t')), nullptr, 16));
            }
        }
        EXPECT_EQ(matching, (std::set<unsigned long>{std::stoul(hex(windows[0]), nullptr, 16),
                                                     std::stoul(hex(windows[1]), nullptr, 16)}))
            << rule << "\n"
            << matched.out << matched.err;
    }
    for (PROCESS_INFORMATION& notepad : notepads) {
        if (notepad.hProcess != nullptr) {
            ::TerminateProcess(notepad.hProcess, 0);
            ::WaitForSingleObject(notepad.hProcess, 5000);
            ::CloseHandle(notepad.hProcess);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Output that nobody reads any more (`tarnwick --help | more` quit) ends the command quietly:
// exit 1 and no word of it on standard error, whatever the command would have printed.
TEST_P(TarnwickCommand, EndsQuietlyWhenTheReaderHasGone) {
    const std::string id = hex(fixture_.get());
    const std::vector<std::string> commands[] = {
        {"--help"},
        {"--version"},
        {"--read", "--window", id, "--at", "50,100"},
        {"--check", "IfVisual:50,100,00000000000000002444444444444444", "--window", id},
        {"--suggest", "--count", "3", "--window", id},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const Finished read = runRedirected(command);
        EXPECT_EQ(read.status, std::optional<DWORD>(0)) << "with a reader";
        EXPECT_NE(read.out, "");
        const Finished gone = runRedirected(command, Reader::GoneEarly);
        EXPECT_EQ(gone.status, std::optional<DWORD>(1));
        // A suggestion's notes about what it tried are no word about the output.
        EXPECT_EQ(withoutTrialNotes(gone.err), "");
    }
}

TEST_P(TarnwickCommand, RefusesWhatIsNotQuiteRight) {
    for (const UsageCase& c : usageCases()) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Finished run = runRedirected(c.arguments);
        EXPECT_EQ(run.status, std::optional<DWORD>(2));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usageLine(c.problem) + "\r\n");
    }
}

// Started from a console without handles of its own, it writes into that console: attached to it
// as a window program started from cmd attaches, or given it as wine gives it.
TEST_P(TarnwickCommand, WritesToTheParentsConsole) {
    OwnConsole console;
    ASSERT_TRUE(console.usable());
    // The console's window must not cover the fixture, whose pixels are read off the screen.
    ::SetWindowPos(::GetConsoleWindow(), nullptr, 600, 400, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    fixture_.paint(Striped);
    const std::string id = hex(fixture_.get());
    const std::string lines = withCrLf(readExpected(fixture_, false, {50, 100}).text);
    const std::vector<std::string> expected = {
        lines.substr(0, lines.find("\r\n")),
        lines.substr(lines.find("\r\n") + 2, lines.size() - lines.find("\r\n") - 4)};
    for (const DWORD flags : {DWORD{DETACHED_PROCESS}, DWORD{0}}) {
        SCOPED_TRACE(flags == 0 ? "sharing the console" : "detached, attaching to the console");
        console.clear();
        EXPECT_EQ(runDetached({"--read", "--window", id, "--at", "50,100"}, flags),
                  std::optional<DWORD>(0));
        EXPECT_EQ(console.rows(), expected);

        console.clear();
        EXPECT_EQ(runDetached({"--check", expected[1], "--window", id}, flags),
                  std::optional<DWORD>(0));
        EXPECT_EQ(console.rows(), std::vector<std::string>{"match"});

        console.clear();
        EXPECT_EQ(runDetached({"--at"}, flags), std::optional<DWORD>(2));
        EXPECT_EQ(console.rows(), std::vector<std::string>{usageLine("--at needs X,Y")});
    }
}

BOOL WINAPI keepRunning(DWORD) {
    return TRUE;
}

// A watch in the console it was started from: a line when the window repaints, and Ctrl+C in
// that console ends it with exit status 0.
TEST_P(TarnwickCommand, WatchPrintsChangesUntilCtrlC) {
    OwnConsole console;
    ASSERT_TRUE(console.usable());
    ::SetWindowPos(::GetConsoleWindow(), nullptr, 600, 400, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Ctrl+C goes to every process of the console; this one stays.
    ::SetConsoleCtrlHandler(keepRunning, TRUE);
    fixture_.paint(Striped);
    const std::string lines = withCrLf(readExpected(fixture_, false, {50, 100}).text);
    const std::filesystem::path book =
        std::filesystem::temp_directory_path() /
        ("tarnwick-watch-" + std::to_string(::GetCurrentProcessId()));
    std::ofstream(book, std::ios::binary) << "Striped = " << lines;
    const HANDLE watch = startDetached(
        {"--match", book.string(), "--window", hex(fixture_.get()), "--watch", "--every", "0.5"},
        0);
    ASSERT_NE(watch, nullptr);
    const auto rowsEndWith = [&](const std::vector<std::string>& ends) {
        const std::vector<std::string> rows = console.rows();
        if (rows.size() != ends.size()) {
            return false;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].ends_with(ends[i])) {
                return false;
            }
        }
        return true;
    };
    const std::string first = " 200 x 150: match: line 1 (Striped), line 2";
    EXPECT_TRUE(pumpUntil([&] { return rowsEndWith({first}); }, 20s))
        << ::testing::PrintToString(console.rows());
    fixture_.paint([](std::int32_t, std::int32_t) { return platform::RGB(0, 0, 255); });
    const std::string second = " 200 x 150: no rule matches";
    EXPECT_TRUE(pumpUntil(
        [&] {
            return rowsEndWith({first, second});
        },
        20s))
        << ::testing::PrintToString(console.rows());
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    EXPECT_EQ(waitFor(watch), std::optional<DWORD>(0));
    ::CloseHandle(watch);
    ::SetConsoleCtrlHandler(keepRunning, FALSE);
    std::filesystem::remove(book);
}

// A watch over a window that does not change writes nothing after its first line; when the
// reader of its output goes away (`tarnwick --watch | more` quit), it ends soon, quietly, with
// exit status 1, without waiting for a line to fail.
TEST_P(TarnwickCommand, WatchEndsQuietlySoonAfterTheReaderHasGone) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 1 << 16) &&
                ::CreatePipe(&errRead, &errWrite, &inherit, 1 << 16));
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    std::wstring line =
        commandLine(GetParam(), {"--check", "IfVisual:50,100,00000000000000002444444444444444",
                                 "--window", hex(fixture_.get()), "--watch"});
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process) != 0);
    ::CloseHandle(process.hThread);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    const auto lineWaiting = [&] {
        DWORD waiting = 0;
        return ::PeekNamedPipe(outRead, nullptr, 0, nullptr, &waiting, nullptr) != 0 && waiting > 0;
    };
    EXPECT_TRUE(pumpUntil(lineWaiting, 20s)) << "no first line";
    ::CloseHandle(outRead);
    const bool ended =
        pumpUntil([&] { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 5s);
    EXPECT_TRUE(ended) << "the watch runs on without a reader";
    EXPECT_EQ(waitFor(process.hProcess), std::optional<DWORD>(1));
    ::CloseHandle(process.hProcess);
    EXPECT_EQ(drain(errRead), "");
    ::CloseHandle(errRead);
}

// With no console anywhere it writes nothing and still ends with its status.
TEST_P(TarnwickCommand, WithoutAConsoleItStillEndsWithItsStatus) {
    ::FreeConsole();
    const std::string id = hex(fixture_.get());
    // At the cursor, which must lie on the window named for there to be a reading.
    ::SetCursorPos(fixture_.pixels().origin.x + 10, fixture_.pixels().origin.y + 10);
    EXPECT_EQ(runDetached({"--read", "--window", id}, DETACHED_PROCESS), std::optional<DWORD>(0));
    EXPECT_EQ(runDetached({"--check", "IfVisual:1,2,0", "--window", id}, DETACHED_PROCESS),
              std::optional<DWORD>(1));
    EXPECT_EQ(runDetached({"--bad"}, DETACHED_PROCESS), std::optional<DWORD>(2));
    EXPECT_EQ(runDetached({"--help"}, DETACHED_PROCESS), std::optional<DWORD>(0));
}

// A window 20 pixels past the screen's right edge reads blank there: a reading whose row runs
// into that part says so on standard error, and one whose scans stay on the screen says nothing.
TEST(TarnwickOffScreen, WarnsWhereTheScansRunOffTheScreen) {
    FixtureWindow fixture;
    fixture.paint(Striped);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    ::RECT frame;
    ::GetWindowRect(fixture.get(), &frame);
    ::POINT origin{0, 0};
    ::ClientToScreen(fixture.get(), &origin);
    const int left = screenWidth - 180 - (origin.x - frame.left);
    ::SetWindowPos(fixture.get(), nullptr, left, frame.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(pumpUntil(
        [&] {
            origin = {0, 0};
            ::ClientToScreen(fixture.get(), &origin);
            return origin.x == screenWidth - 180;
        },
        10s))
        << "the window did not move past the screen's edge";
    fixture.paint(Striped);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string id = hex(fixture.get());
    const std::string book = (std::filesystem::temp_directory_path() /
                              ("tarnwick-off-" + std::to_string(::GetCurrentProcessId())))
                                 .string();
    std::ofstream(book, std::ios::binary) << "IfVisual:150,100,0\r\n";
    const Case cases[] = {
        {{"--read", "--window", id, "--at", "150,100"},
         "warning: the scans run off the screen at row 100 columns 180-181\r\n"},
        {{"--match", book, "--window", id},
         "warning: " + book + ":1: the scans run off the screen at row 100 columns 180-181\r\n"},
        {{"--check", "IfVisual:170,40,0", "--window", id},
         "warning: the scans run off the screen at row 40 columns 180-199\r\n"},
        {{"--read", "--window", id, "--at", "50,100"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Finished run = runRedirected(TARNWICK_COM, c.arguments);
        EXPECT_NE(run.status, std::optional<DWORD>(2));
        EXPECT_EQ(run.err, c.err);
    }
    std::filesystem::remove(book);
}

// The shown top-level windows of that class that a tarnwick.exe process owns, with its id.
std::vector<std::pair<::HWND, DWORD>> windowProgramWindows(const wchar_t* className) {
    std::vector<std::pair<::HWND, DWORD>> found;
    for (::HWND window = ::FindWindowExW(nullptr, nullptr, className, nullptr); window != nullptr;
         window = ::FindWindowExW(nullptr, window, className, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        const bool named =
            process != nullptr && ::QueryFullProcessImageNameW(process, 0, image, &size) != 0;
        if (process != nullptr) {
            ::CloseHandle(process);
        }
        const std::wstring path(image, named ? size : 0);
        if (::IsWindowVisible(window) && path.size() >= 12 &&
            ::lstrcmpiW(path.c_str() + path.size() - 12, L"tarnwick.exe") == 0) {
            found.emplace_back(window, owner);
        }
    }
    return found;
}

// Typed without a command (or with only the window's own options) in a console, tarnwick.com
// opens the window as tarnwick.exe, with those options, and gives the prompt back at once.
TEST(TarnwickCom, WithoutACommandStartsTheWindowProgramAndReturns) {
    ASSERT_TRUE(windowProgramWindows(L"FormTarnwick").empty()) << "a window program still runs";
    for (const bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "with --cross" : "without");
        const Finished run = runRedirected(
            TARNWICK_COM, cross ? std::vector<std::string>{"--cross"} : std::vector<std::string>{});
        // It has ended, and the window it started is still to come or open.
        EXPECT_EQ(run.status, std::optional<DWORD>(0));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        std::vector<std::pair<::HWND, DWORD>> windows;
        ASSERT_TRUE(pumpUntil(
            [&] { return !(windows = windowProgramWindows(L"FormTarnwick")).empty(); }, 20s))
            << "no window";
        ASSERT_EQ(windows.size(), 1u);
        const auto [window, id] = windows.front();
        const HANDLE process = ::OpenProcess(
            SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id);
        ASSERT_NE(process, nullptr);
        if (cross) {
            EXPECT_TRUE(
                pumpUntil([&] { return !windowProgramWindows(L"TarnwickCross").empty(); }, 10s))
                << "--cross was not passed on";
        }
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(waitFor(process), std::optional<DWORD>(0));
        ::CloseHandle(process);
    }
}

// The console program reads the screen as the window program does, so it declares the same
// DPI awareness (and the rest of the manifest).
TEST(TarnwickCom, CarriesTheWindowProgramsManifest) {
    const auto manifest = [](const std::string& path) {
        const HMODULE module = ::LoadLibraryExW(std::wstring(path.begin(), path.end()).c_str(),
                                                nullptr, LOAD_LIBRARY_AS_DATAFILE);
        const HRSRC found =
            module != nullptr ? ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST) : nullptr;
        std::string text = found != nullptr ? std::string(static_cast<const char*>(::LockResource(
                                                              ::LoadResource(module, found))),
                                                          ::SizeofResource(module, found))
                                            : "";
        if (module != nullptr) {
            ::FreeLibrary(module);
        }
        return text;
    };
    EXPECT_NE(manifest(TARNWICK_EXE), "");
    EXPECT_EQ(manifest(TARNWICK_COM), manifest(TARNWICK_EXE));
}

}  // namespace
}  // namespace tarnwick::testing
