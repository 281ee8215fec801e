#pragma once

// A TCP display in front of an X server's own socket that passes every byte on and counts, from
// the wire, the round trips of its one client: each time the server answers after the client has
// sent something. A screen cannot fake this count, as it can its own.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarnwick::testing::x11 {

class CountingProxy {
  public:
    // `display` is the server's ":N"; the proxy listens as "localhost:M" for a free M.
    explicit CountingProxy(const std::string& display) : server_(display.substr(1)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        for (int number = 200; number < 400 && displayNumber_ < 0; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                displayNumber_ = number;
            }
        }
        if (displayNumber_ < 0 || ::listen(listener_, 1) != 0) {
            ::close(listener_);
            throw std::runtime_error("no port for the counting proxy");
        }
        thread_ = std::thread([this] { run(); });
    }
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;
    ~CountingProxy() {
        done_ = true;
        thread_.join();
        ::close(listener_);
    }

    // The display name to connect to.
    std::string display() const { return "localhost:" + std::to_string(displayNumber_); }
    // Round trips seen on the wire so far.
    unsigned long roundTrips() const { return roundTrips_; }

  private:
    void run() {
        pollfd waiting{listener_, POLLIN, 0};
        while (!done_ && ::poll(&waiting, 1, 50) <= 0) {
        }
        if (done_) {
            return;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + server_;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        bool asked = false;  // the client sent something the server has not answered yet
        pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[1 << 16];
        while (!done_) {
            if (::poll(ends, 2, 50) <= 0) {
                continue;
            }
            bool closed = false;
            for (int from = 0; from < 2; ++from) {
                if (ends[from].revents == 0) {
                    continue;
                }
                const ssize_t got = ::read(ends[from].fd, buffer, sizeof buffer);
                if (got <= 0 || !sendAll(ends[1 - from].fd, buffer, got)) {
                    closed = true;
                    break;
                }
                if (from == 0) {
                    asked = true;
                } else if (asked) {
                    asked = false;
                    ++roundTrips_;
                }
            }
            if (closed) {
                break;
            }
        }
        ::close(client);
        ::close(server);
    }

    static bool sendAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t sent = ::write(fd, data, static_cast<std::size_t>(size));
            if (sent <= 0) {
                return false;
            }
            data += sent;
            size -= sent;
        }
        return true;
    }

    std::string server_;
    int listener_ = -1;
    int displayNumber_ = -1;
    std::atomic<bool> done_ = false;
    std::atomic<unsigned long> roundTrips_ = 0;
    std::thread thread_;
};

}  // namespace tarnwick::testing::x11
