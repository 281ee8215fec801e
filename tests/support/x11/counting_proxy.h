#pragma once

// A socket between X clients and an X server that counts the bytes the server sends: what a
// client fetched, counted where the client cannot fake it. It listens on the loopback port of a
// free display number (an X server of the tests never listens on TCP itself); each client that
// connects gets a connection of its own to the server's socket.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::testing::x11 {

class CountingProxy {
  public:
    // `display` is the server's ":N".
    explicit CountingProxy(const std::string& display) {
        server_ = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
        // Display n is port 6000 + n; the first free one from 6100 up.
        for (int number = 100; number < 1000 && listener_ < 0; ++number) {
            listener_ = listenOn(static_cast<std::uint16_t>(6000 + number));
            display_ = "127.0.0.1:" + std::to_string(number);
        }
        if (listener_ < 0) {
            throw std::runtime_error("no free port for the proxy");
        }
        if (::pipe(stop_) != 0) {
            throw std::runtime_error("cannot make the proxy's pipe");
        }
        thread_ = std::thread([this] { run(); });
    }
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;
    ~CountingProxy() {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(stop_[1], &byte, 1);
        thread_.join();
        for (const int fd : {listener_, stop_[0], stop_[1]}) {
            ::close(fd);
        }
    }

    // The display name to connect to.
    const std::string& display() const { return display_; }
    // What the server has sent to the clients so far.
    std::uint64_t bytesFromServer() const { return fromServer_.load(); }
    // Round trips: each time a server answers after its client has sent something.
    std::uint64_t roundTrips() const { return roundTrips_.load(); }

  private:
    static sockaddr_un address(const std::string& path) {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        path.copy(where.sun_path, sizeof where.sun_path - 1);
        return where;
    }
    // A socket listening on loopback `port`; -1 when the port is taken.
    static int listenOn(std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
                        ::listen(fd, 4) != 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    int connectToServer() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un where = address(server_);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // One client and its server connection.
    struct Pair {
        int client;
        int server;
        bool asked = false;  // the client sent something the server has not answered yet
    };

    // Moves what is waiting on `from` to `to`; false when `from` has closed or either fails.
    static bool forward(int from, int to, std::atomic<std::uint64_t>* count) {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        // Counted before the client can have them, so that a count read after a reply holds it.
        if (count != nullptr) {
            *count += static_cast<std::uint64_t>(got);
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t now = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (now <= 0) {
                return false;
            }
            sent += now;
        }
        return true;
    }

    void run() {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Pair& pair : pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[0].revents != 0) {
                break;
            }
            // Only the pairs polled above have entries in fds; one accepted now waits for the next
            // poll.
            const std::size_t polled = pairs.size();
            if (fds[1].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0) {
                    pairs.push_back({client, server, false});
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            std::vector<Pair> open(pairs.begin() + static_cast<std::ptrdiff_t>(polled),
                                   pairs.end());
            for (std::size_t i = 0; i < polled; ++i) {
                const pollfd& client = fds[2 + 2 * i];
                const pollfd& server = fds[3 + 2 * i];
                bool alive = true;
                if (client.revents != 0) {
                    alive = forward(pairs[i].client, pairs[i].server, nullptr);
                    pairs[i].asked = true;
                }
                if (alive && server.revents != 0) {
                    // Counted before the client can have the answer, as the bytes are.
                    roundTrips_ += std::exchange(pairs[i].asked, false) ? 1 : 0;
                    alive = forward(pairs[i].server, pairs[i].client, &fromServer_);
                }
                if (alive) {
                    open.push_back(pairs[i]);
                } else {
                    ::close(pairs[i].client);
                    ::close(pairs[i].server);
                }
            }
            pairs = open;
        }
        for (const Pair& pair : pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
    }

    std::string display_;
    std::string server_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<std::uint64_t> fromServer_ = 0;
    std::atomic<std::uint64_t> roundTrips_ = 0;
    std::thread thread_;
};

}  // namespace tarnwick::testing::x11
