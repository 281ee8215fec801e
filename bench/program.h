#pragma once

// Programs the benchmarks run as a script would: started with DISPLAY set, their output thrown
// away, and waited for with what they cost.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace tarnwick::bench {

// Starts `words` with DISPLAY set to `display`, its output thrown away; -1 when it cannot.
inline pid_t spawn(const std::vector<std::string>& words, const std::string& display) {
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries{"DISPLAY=" + display};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string(*variable).starts_with("DISPLAY=")) {
            entries.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// How a program ended and the most memory it held at once.
struct Ended {
    int status = -1;  // its exit status, -1 when it did not exit by itself
    long peakKiB = 0;
};

inline Ended waitFor(pid_t pid) {
    Ended ended;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ended.peakKiB = usage.ru_maxrss;
    }
    return ended;
}

}  // namespace tarnwick::bench
