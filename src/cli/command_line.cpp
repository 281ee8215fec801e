#include "cli/command_line.h"

#include <exception>

#include "cli/commands.h"
#include "cli/wording.h"
#include "platform/messages.h"

namespace tarnwick::cli {

std::optional<int> runCommandLine(std::span<const std::string> arguments, Environment& environment,
                                  Console& console) {
    return runCommandLine(parse(arguments), environment, console);
}

std::optional<int> runCommandLine(const Parsed& parsed, Environment& environment,
                                  Console& console) {
    if (!parsed.command) {
        console.err(withHint(parsed.problem));
        return Usage;
    }
    if (parsed.command->action == Action::Window) {
        return {};
    }
    int status;
    try {
        status = runCommand(*parsed.command, environment, console);
    } catch (const std::exception& error) {
        console.err(join({"tarnwick: ", error.what()}));
        status = Failure;
    }
    // Lines that never arrived must not pass for a reading (a full disk). A reader that went away
    // has all it wanted: that ends the command without a word.
    if (!console.finish()) {
        if (!console.readerGone()) {
            console.err("tarnwick: " + platform::translate("cannot write to standard output"));
        }
        return Failure;
    }
    return status;
}

}  // namespace tarnwick::cli
