#pragma once

// An X display that relays every connection to a real server and counts, from the outside, the
// round trips its clients wait for (each time the server answers after a client has sent
// something since the server last answered it; connection set-up counts as one) and the bytes the
// server sends. No client can make its own account look better than this one.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing::x11 {

class RoundTripProxy {
  public:
    // Relays to the server of `display` (":N") from a local display of its own. Throws
    // std::runtime_error when no display number is free.
    explicit RoundTripProxy(const std::string& display);
    RoundTripProxy(const RoundTripProxy&) = delete;
    RoundTripProxy& operator=(const RoundTripProxy&) = delete;
    ~RoundTripProxy();

    // ":M", for DISPLAY.
    const std::string& display() const { return display_; }

    struct Count {
        std::uint64_t connections = 0;
        std::uint64_t roundTrips = 0;  // all connections together
        std::uint64_t bytesFromServer = 0;
        double relaySeconds = 0;  // CPU time of the relay's own thread
    };
    // What was counted since the last reset. An answer is counted before its client gets it.
    Count count() const;
    void reset();
    // The relay thread's id, so that a process measuring its own threads can leave it out.
    pid_t threadId() const { return threadId_.load(); }

  private:
    struct Link {
        int client = -1;
        int server = -1;
        bool clientSpoke = false;
    };
    void run();
    void close(Link& link);

    std::string target_;
    std::string display_;
    std::string lockPath_;
    std::string socketPath_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Link> links_;
    Count count_;
    std::atomic<pid_t> threadId_{0};
};

}  // namespace tarnwick::testing::x11
