#pragma once

// The program's command line: a command runs on the platform's screen and standard streams, and
// the program exits with its status instead of opening the window.

#include <optional>

#include "cli/command_line.h"

namespace tarnwick::app {

// Nothing when `parsed` opens the window; otherwise the exit status of the command, which has run
// (or of the usage error, which has been reported).
std::optional<int> runCommandLine(const cli::Parsed& parsed);

}  // namespace tarnwick::app
