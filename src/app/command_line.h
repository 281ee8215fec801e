#pragma once

// The program's command line: a command runs on the platform's screen and standard streams, and
// the program exits with its status instead of opening the window.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::app {

// Nothing when `arguments` (without the program's name) open the window; otherwise the exit
// status of the command, which has run.
std::optional<int> runCommandLine(const std::vector<std::string>& arguments);

// Windows: the arguments of the program's own wide command line, as UTF-8.
std::vector<std::string> commandLineArguments();

}  // namespace tarnwick::app
