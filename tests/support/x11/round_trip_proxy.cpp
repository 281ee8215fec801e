#include "support/x11/round_trip_proxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tarnwick::testing::x11 {

namespace {

// Displays far above what test servers pick for themselves.
constexpr int FirstDisplay = 150;
constexpr int LastDisplay = 400;

int connectUnix(const std::string& display) {
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool relay(int from, int to) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
        if (wrote <= 0) {
            return false;
        }
        sent += wrote;
    }
    return true;
}

}  // namespace

RoundTripProxy::RoundTripProxy(const std::string& display) : target_(display) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int number = FirstDisplay;
    for (; listener_ >= 0 && number <= LastDisplay; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 16) == 0) {
            break;
        }
    }
    if (listener_ < 0 || number > LastDisplay || pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("no free loopback port for a counting display");
    }
    display_ = "127.0.0.1:" + std::to_string(number);
    thread_ = std::thread([this] { run(); });
}

RoundTripProxy::~RoundTripProxy() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t wrote = write(wake_[1], &stop, 1);
    thread_.join();
    for (Link& link : links_) {
        close(link);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

RoundTripProxy::Count RoundTripProxy::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void RoundTripProxy::reset() {
    const std::lock_guard<std::mutex> lock(mutex_);
    count_ = Count{};
}

void RoundTripProxy::close(Link& link) {
    if (link.client >= 0) {
        ::close(link.client);
    }
    if (link.server >= 0) {
        ::close(link.server);
    }
    link = Link{};
}

void RoundTripProxy::run() {
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Link& link : links_) {
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            return;
        }
        // Each link's server side first: a client cannot have sent anything in answer to what
        // is still in the relay's hands.
        for (std::size_t i = 0; i < links_.size(); ++i) {
            Link& link = links_[i];
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            bool open = true;
            if (fromServer != 0) {
                {
                    // Counted before the client can see the answer and go on.
                    const std::lock_guard<std::mutex> lock(mutex_);
                    if (link.clientSpoke) {
                        ++count_.roundTrips;
                        link.clientSpoke = false;
                    }
                }
                open = relay(link.server, link.client);
            }
            if (open && fromClient != 0) {
                link.clientSpoke = true;
                open = relay(link.client, link.server);
            }
            if (!open) {
                close(link);
            }
        }
        std::erase_if(links_, [](const Link& link) { return link.client < 0; });
        if (fds[1].revents != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectUnix(target_) : -1;
            if (server < 0) {
                if (client >= 0) {
                    ::close(client);
                }
                continue;
            }
            links_.push_back(Link{client, server, false});
            const std::lock_guard<std::mutex> lock(mutex_);
            ++count_.connections;
        }
    }
}

}  // namespace tarnwick::testing::x11
