#include "support/x11/x_server.h"

#include "platform/x11/xcb_reply.h"
#include "support/eventually.h"
#include "support/x11/connection.h"
#include "support/x11/piped_process.h"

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

extern char** environ;

namespace tarnwick::testing::x11 {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Maps a probe window until the window manager has put it on the screen and manages it (gave it
// WM_STATE, as every manager does): a manager that has just claimed the screen may still drop the
// first map requests while it starts, and one that has not claimed it yet lets them through.
bool windowManagerMapsWindows(const std::string& display) {
    const Connection owned(xcb_connect(display.c_str(), nullptr));
    xcb_connection_t* connection = owned.get();
    if (xcb_connection_has_error(connection) != 0) {
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "WM_STATE";
    const auto wmState = platform::x11::own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    int polls = 0;
    const bool mapped = eventually([&] {
        // Asked again now and then, since a request dropped while the manager starts is gone.
        if (polls++ % 50 == 0) {
            xcb_unmap_window(connection, probe);
            xcb_map_window(connection, probe);
        }
        const auto attributes = platform::x11::own(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, probe), nullptr));
        const auto state = platform::x11::own(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, probe,
                             wmState ? wmState->atom : xcb_atom_t{XCB_ATOM_NONE}, XCB_ATOM_ANY, 0,
                             0),
            nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && state &&
               state->type != XCB_ATOM_NONE;
    });
    xcb_destroy_window(connection, probe);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return mapped;
}

}  // namespace

// The starter script runs a shell that prints the display and then waits for its standard input
// to close; closing it stops the shell, and the script stops the servers.
XServer::XServer(Options options) {
    char pattern[] = "/tmp/tarnwick-xserver-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a directory for the X server's log");
    }
    logDirectory_ = pattern;
    const std::string log = logDirectory_ + "/starter.log";

    std::vector<std::string> arguments{TARNWICK_WITH_X_SERVER, "--screen", options.screen};
    if (options.windowManager) {
        arguments.insert(arguments.end(), {"--wm-name", options.windowManagerName});
    }
    for (const std::string& argument : options.extraArguments) {
        arguments.insert(arguments.end(), {"--xvfb-arg", argument});
    }
    arguments.insert(arguments.end(), {"--", "sh", "-c", "echo \"$DISPLAY\"; exec cat >/dev/null"});
    starter_ = std::make_unique<PipedProcess>(arguments, log);

    std::string line;
    pollfd ready{starter_->output(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && line.find('\n') == std::string::npos) {
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t got = read(starter_->output(), buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    if (line.find('\n') == std::string::npos) {
        stop();
        throw std::runtime_error("the X server did not start:\n" + readFile(log));
    }
    display_ = line.substr(0, line.find('\n'));
    if (options.windowManager && !windowManagerMapsWindows(display_)) {
        stop();
        throw std::runtime_error(options.windowManagerName + " does not map windows:\n" +
                                 readFile(log));
    }
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    // The process goes before the directory, which holds its log. The error code keeps remove_all
    // from throwing, as this also runs in the destructor.
    starter_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(logDirectory_, ignored);
}

}  // namespace tarnwick::testing::x11
