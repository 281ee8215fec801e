#pragma once

// The command line: one reading of a window on standard output, or a rule line checked against a
// window, through the same TakeReading as the window's ticks. Read strictly: a command line that
// is not quite right is refused with one line naming the problem, never guessed at.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "reading/rule_line.h"

namespace tarnwick::cli {

// Exit statuses.
inline constexpr int Success = 0;  // read, or the rule matches
inline constexpr int Failure = 1;  // no match, nothing to read, or no screen
inline constexpr int Usage = 2;    // a command line that cannot be carried out as written

enum class Action { Window, Read, Check, Suggest, Help, Version };

// What the window opens with, from the options that open the window rather than run a command. A
// command line of these alone (or of nothing) opens the window.
struct WindowOptions {
    bool cross = false;  // --cross: the cross window opens with the operator window
};

struct Command {
    Action action = Action::Window;
    WindowOptions windowOptions;           // for Action::Window
    std::optional<platform::POINT> at;     // --at; the cursor without it
    std::optional<platform::HWND> window;  // --window; the foreground window without it
    std::string windowText;                // the id as it was given, for messages
    std::chrono::milliseconds delay{0};    // --delay
    rules::RuleLine rule;                  // --check
    std::size_t count = 1;                 // --count: how many points --suggest prints
};

// A command, or nothing and one phrase naming the problem.
struct Parsed {
    std::optional<Command> command;
    std::string problem;
};

// `arguments` leaves out the program's name.
Parsed parse(std::span<const std::string> arguments);

// What --help and --version print, one line each.
std::vector<std::string> helpText();
std::string versionText();

// Where the lines go; each call is one line, and the platform adds its own line end.
class Console {
  public:
    virtual ~Console() = default;
    virtual void out(std::string_view line) = 0;
    virtual void err(std::string_view line) = 0;
    // Delivers whatever is still held back; false when a line for standard output was lost.
    virtual bool finish() = 0;
};

void sleepFor(std::chrono::milliseconds delay);

struct Environment {
    // The screen to read. Throws std::runtime_error whose what() is one line for the operator.
    std::function<std::unique_ptr<platform::Screen>()> connect;
    // How --delay and the gap between the two copies of --suggest wait.
    std::function<void(std::chrono::milliseconds)> wait = sleepFor;
};

// Nothing when the command line opens the window (its options are then in `parsed`); otherwise
// runs the command, or refuses the command line, and gives the exit status. Connects to the
// screen only for a reading.
std::optional<int> runCommandLine(const Parsed& parsed, Environment& environment, Console& console);
std::optional<int> runCommandLine(std::span<const std::string> arguments, Environment& environment,
                                  Console& console);

}  // namespace tarnwick::cli
