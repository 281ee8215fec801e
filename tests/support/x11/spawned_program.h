#pragma once

// A program of the test's own (xclock, xeyes), found on the PATH, ended with SIGTERM and waited
// for when the object goes, so that a failing test leaves nothing running.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tarnwick::testing::x11 {

class SpawnedProgram {
  public:
    explicit SpawnedProgram(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const int failed = posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
        if (failed != 0) {
            throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
        }
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;
    ~SpawnedProgram() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace tarnwick::testing::x11
