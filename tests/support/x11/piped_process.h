#pragma once

// A child process whose standard input and output are pipes of the test's own: it runs until its
// input closes, which the destructor does before waiting for it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tarnwick::testing::x11 {

class PipedProcess {
  public:
    // `arguments[0]` is the program's path; its standard error goes to `errorLog` when one is
    // given. Throws std::runtime_error when it cannot be started.
    explicit PipedProcess(const std::vector<std::string>& arguments,
                          const std::string& errorLog = {}) {
        // Close-on-exec, so that no other program the test starts holds this one's input open.
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipes for " + arguments[0]);
        }
        if (pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]);
            close(input[1]);
            throw std::runtime_error("no pipes for " + arguments[0]);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        if (!errorLog.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(),
                                             O_WRONLY | O_CREAT | O_APPEND, 0600);
        }
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
        if (failed != 0) {
            pid_ = -1;
            stop();
            throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
        }
    }
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;
    ~PipedProcess() { stop(); }

    // Its standard output, to read from.
    int output() const { return output_; }

    // Closes its input and waits for it to end.
    void stop() {
        for (int* fd : {&input_, &output_}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace tarnwick::testing::x11
