// The Linux program's front door: a command runs here, on the X connection alone, and only the
// window program loads the toolkit. With no command it becomes the window program in the same
// process, so the window keeps this process's id and arguments.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/standard_descriptors.h"
#include "platform/messages.h"

namespace {

// Where the window program lies, from where this program lies: the same relative place in the
// build tree as once installed.
std::string windowProgram() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(self, static_cast<std::size_t>(length));
    path.erase(path.find_last_of('/') + 1);
    return path + TARNWICK_WINDOW_PROGRAM;
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::app::guardStandardDescriptors();
    // Messages follow the system's language; numbers stay as scripts parse them.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::optional<int> status =
            tarnwick::app::runCommandLine(tarnwick::cli::parse(arguments))) {
        return *status;
    }
    const std::string program = windowProgram();
    if (!program.empty()) {
        execv(program.c_str(), argv);
    }
    const std::string reason = std::strerror(errno);
    std::fprintf(
        stderr, "tarnwick: %s\n",
        tarnwick::platform::fill(
            tarnwick::platform::translate("cannot start the window program %1: %2"),
            {program.empty() ? tarnwick::platform::translate("(this program's own path is unknown)")
                             : program,
             reason})
            .c_str());
    return EXIT_FAILURE;
}
