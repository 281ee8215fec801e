#pragma once

// The command line: one reading of a window on standard output, or a rule line checked against a
// window, through the same TakeReading as the window's ticks. Read strictly: a command line that
// is not quite right is refused with one line naming the problem, never guessed at.

#include <array>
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

struct Command {
    Action action = Action::Window;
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

// Options that open the window rather than run a command; the window's front end reads them
// itself. A command line of these alone (or of nothing) opens the window.
inline constexpr std::array<std::string_view, 1> WindowOptions{"--cross"};

// `arguments` leaves out the program's name.
Parsed parse(std::span<const std::string> arguments,
             std::span<const std::string_view> windowOptions = WindowOptions);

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

// Nothing when the arguments open the window; otherwise runs the command and gives its exit
// status. Connects to the screen only for a reading.
std::optional<int> runCommandLine(std::span<const std::string> arguments, Environment& environment,
                                  Console& console);

}  // namespace tarnwick::cli
