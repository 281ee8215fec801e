#pragma once

// The commands: what each one reads, through the engine's reading of a given window, and what it
// writes.

#include "cli/command_line.h"

namespace tarnwick::cli {

// Runs a parsed command other than the window's and gives its exit status. What the screen or a
// file throws goes to the caller.
int runCommand(const Command& command, Environment& environment, Console& console);

}  // namespace tarnwick::cli
