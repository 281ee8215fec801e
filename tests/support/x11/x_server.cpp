#include "support/x11/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarnwick::testing::x11 {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `arguments` with stdout and stderr going to `logPath` and the environment plus `extra`.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& logPath,
            const std::vector<std::string>& extraEnvironment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        envp.push_back(*variable);
    }
    for (const std::string& variable : extraEnvironment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    }
    return pid;
}

void terminate(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

bool windowManagerRunning(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool running = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                                  nullptr),
            &std::free);
        if (atom) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
                xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                    nullptr),
                &std::free);
            running = property && xcb_get_property_value_length(property.get()) == 4;
        }
    }
    xcb_disconnect(connection);
    return running;
}

// Maps a probe window until the window manager has put it on the screen: a manager that has just
// claimed the screen may still drop the first map requests while it starts.
bool windowManagerMapsWindows(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool mapped = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        for (int attempt = 0; attempt < 100 && !mapped; ++attempt) {
            if (attempt % 10 == 0) {
                xcb_unmap_window(connection, probe);
                xcb_map_window(connection, probe);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, probe), nullptr),
                &std::free);
            mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        xcb_destroy_window(connection, probe);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
    return mapped;
}

}  // namespace

XServer::XServer(Options options) {
    char pattern[] = "/tmp/tarnwick-xserver-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a directory for the X server's log");
    }
    logDirectory_ = pattern;
    const std::string serverLog = logDirectory_ + "/xvfb.log";

    // The server writes its display number to this pipe once it accepts connections.
    int displayPipe[2];
    if (pipe(displayPipe) != 0) {
        throw std::runtime_error("cannot make a pipe for the X server");
    }
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(displayPipe[1]),
                                       "-screen",   "0",          options.screen,
                                       "-nolisten", "tcp",        "-br",
                                       "-noreset"};
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    try {
        server_ = spawn(arguments, serverLog, {});
    } catch (...) {
        close(displayPipe[0]);
        close(displayPipe[1]);
        throw;
    }
    close(displayPipe[1]);

    std::string number;
    pollfd ready{displayPipe[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t got = read(displayPipe[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(displayPipe[0]);
    if (number.find('\n') == std::string::npos) {
        const std::string log = readFile(serverLog);
        stop();
        throw std::runtime_error("Xvfb did not start:\n" + log);
    }
    display_ = ":" + number.substr(0, number.find('\n'));

    if (options.windowManager) {
        windowManager_ = spawn({"openbox", "--sm-disable"}, logDirectory_ + "/openbox.log",
                               {"DISPLAY=" + display_});
        for (int attempt = 0; attempt < 200 && !windowManagerRunning(display_); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!windowManagerRunning(display_) || !windowManagerMapsWindows(display_)) {
            const std::string log = readFile(logDirectory_ + "/openbox.log");
            stop();
            throw std::runtime_error("openbox did not start:\n" + log);
        }
    }
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    terminate(windowManager_);
    terminate(server_);
    std::error_code ignored;
    std::filesystem::remove_all(logDirectory_, ignored);
}

}  // namespace tarnwick::testing::x11
