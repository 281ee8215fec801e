#pragma once

// The command line: one reading of a window on standard output, a rule line checked against a
// window, or a book of rules matched against it, through the same engine as the window's ticks.
// Read strictly: a command line that is not quite right is refused with one line naming the
// problem, never guessed at.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/book_text.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "reading/rule_line.h"

namespace tarnwick::cli {

// Exit statuses.
inline constexpr int Success = 0;   // read, or the rule matches
inline constexpr int Failure = 1;   // no match, nothing to read, or no screen
inline constexpr int Usage = 2;     // a command line that cannot be carried out as written
inline constexpr int Conflict = 3;  // --match --all: a rule matches windows of several programs

enum class Action { Window, Read, Check, Match, Suggest, List, Help, Version };

// What the window opens with, from the options that open the window rather than run a command. A
// command line of these alone (or of nothing) opens the window.
struct WindowOptions {
    bool cross = false;  // --cross: the cross window opens with the operator window
};

struct Command {
    Action action = Action::Window;
    WindowOptions windowOptions;            // for Action::Window
    std::optional<platform::POINT> at;      // --at; the cursor without it
    std::optional<platform::HWND> window;   // --window; the foreground window without it
    std::string windowText;                 // the id as it was given, for messages
    std::chrono::milliseconds delay{0};     // --delay
    bool checkInput = false;                // --check -: the line or pair comes on standard input
    rules::RuleLine rule;                   // --check: its one line, or the first of a pair
    std::optional<rules::RuleLine> sized;   // --check: the IfVisualForcingSizing: line of a pair
    std::string book;                       // --match: the rule book's file, "-" for standard input
    bool all = false;                       // --all: --match against every shown window
    bool watch = false;                     // --watch
    std::chrono::milliseconds every{2000};  // --every
    std::size_t count = 1;                  // --count: how many points --suggest prints
    // --suggest: the windows given with --window after the first, more examples of its program.
    std::vector<platform::HWND> examples;
    std::chrono::seconds span{4};  // --for: how long --suggest watches, a copy a second
};

// The shortest period a watch takes.
inline constexpr std::chrono::milliseconds MinimumEvery{500};

// A command, or nothing and one phrase naming the problem.
struct Parsed {
    std::optional<Command> command;
    std::string problem;
};

// `arguments` leaves out the program's name.
Parsed parse(std::span<const std::string> arguments);

// What --help and --version print, one string a line: the help from help.txt, the version with
// the licence.
std::vector<std::string> helpText();
std::vector<std::string> versionText();

// Where the lines go; each call is one line, and the platform adds its own line end.
class Console {
  public:
    virtual ~Console() = default;
    virtual void out(std::string_view line) = 0;
    virtual void err(std::string_view line) = 0;
    // Delivers whatever is still held back; false when a line for standard output was lost.
    virtual bool finish() = 0;
    // Whether standard output's reader has gone (a pipe closed at the other end): then a command
    // ends quietly, with no message, and exit status 1.
    virtual bool readerGone() const { return false; }
};

void sleepFor(std::chrono::milliseconds delay);

// How a watch waits between two looks, and learns that it is to end (SIGINT, SIGTERM, Ctrl+C).
// Made as the watch starts; from then on an interruption is never lost, whenever it comes.
class Interruption {
  public:
    virtual ~Interruption() = default;
    // Waits `period`; false, at once, when the watch is to end.
    virtual bool wait(std::chrono::milliseconds period) = 0;
    // After wait() gave false: it ended because standard output's reader went away, not because
    // it was interrupted.
    virtual bool readerGone() const { return false; }
};

// Sleeps between looks and is never interrupted: a platform without signals ends the process.
std::unique_ptr<Interruption> sleepingInterruption();

// The local time as a watch line starts, such as "2026-12-29 16:20:01".
std::string localTimestamp();

// A text file whole, or standard input for "-"; false and one phrase naming the problem (such as
// "does not exist") when it cannot be read. The phrase follows what is read, as in "the rule book
// \"x\" does not exist".
bool readTextFile(const std::string& name, std::string& text, std::string& problem);

struct Environment {
    // The screen to read. Throws std::runtime_error whose what() is one line for the operator.
    std::function<std::unique_ptr<platform::Screen>()> connect;
    // The window that an id given with --window names on that screen; the id's own window where
    // the platform has nothing to add.
    std::function<platform::HWND(platform::Screen&, platform::HWND)> windowNamed =
        [](platform::Screen&, platform::HWND window) { return window; };
    // How --delay and the gap between the two copies of --suggest wait.
    std::function<void(std::chrono::milliseconds)> wait = sleepFor;
    // How --match and --check - read their text.
    std::function<bool(const std::string&, std::string&, std::string&)> readText = readTextFile;
    // What ends a watch, and the time each of its lines starts with.
    std::function<std::unique_ptr<Interruption>()> interruptions = sleepingInterruption;
    std::function<std::string()> timestamp = localTimestamp;
    // How a book's lines in an 8-bit encoding other than UTF-8 are read, and how the warning
    // about them says it.
    LegacyText legacyText = escapedLegacyText;
    std::string legacyReading =
        platform::translate("shown with \\xHH for each byte that is not ASCII");
};

// Nothing when the command line opens the window (its options are then in `parsed`); otherwise
// runs the command, or refuses the command line, and gives the exit status. Connects to the
// screen only for a reading.
std::optional<int> runCommandLine(const Parsed& parsed, Environment& environment, Console& console);
std::optional<int> runCommandLine(std::span<const std::string> arguments, Environment& environment,
                                  Console& console);

}  // namespace tarnwick::cli
