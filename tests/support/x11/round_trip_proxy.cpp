/*
 * Stands between X clients and a real server: it claims a display number of its own, accepts
 * clients there, opens a connection to the target server for each, and copies bytes and file
 * descriptors both ways while counting. One thread runs the poll loop and is the sole user of the
 * links while it lives; the counts are shared with callers and guarded by the mutex. The
 * constructor claims the display and then starts the thread; the destructor wakes the thread
 * through a pipe, joins it, and then closes the links and removes the display's files.
 */
#include "support/x11/round_trip_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace tarnwick::testing::x11 {

namespace {

// Display numbers far above the ones test servers pick for themselves.
constexpr int FirstDisplay = 150;
constexpr int LastDisplay = 400;

int connectUnix(const std::string& display) {
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field holds, so that the zeroed address keeps its terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves what is waiting on `from` to `to`, with any file descriptors it carries (shared memory
// segments travel that way); how many bytes, or -1 when either side has closed.
ssize_t relay(int from, int to) {
    char buffer[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
    iovec data{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) {
        return -1;
    }
    std::vector<int> passed;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            // The header's length counts the header too, so CMSG_LEN(0) comes off first: with
            // 4-byte ints, 8 bytes left are two descriptors.
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(header));
            passed.insert(passed.end(), fds, fds + count);
        }
    }
    bool sentAll = true;
    // sendmsg may take fewer bytes than offered, so the rest goes again from `sent` on: of 100
    // bytes with 60 taken, the next round offers 40. Descriptors go with the first piece alone, or
    // the receiver would get them twice.
    for (ssize_t sent = 0; sent < got && sentAll;) {
        iovec rest{buffer + sent, static_cast<std::size_t>(got - sent)};
        msghdr out{};
        out.msg_iov = &rest;
        out.msg_iovlen = 1;
        alignas(cmsghdr) char outControl[CMSG_SPACE(sizeof(int) * 16)];
        if (sent == 0 && !passed.empty()) {
            out.msg_control = outControl;
            out.msg_controllen = CMSG_SPACE(sizeof(int) * passed.size());
            cmsghdr* header = CMSG_FIRSTHDR(&out);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int) * passed.size());
            std::memcpy(CMSG_DATA(header), passed.data(), sizeof(int) * passed.size());
        }
        // Without MSG_NOSIGNAL a peer that has gone would raise SIGPIPE, whose default action ends
        // the whole test process.
        const ssize_t wrote = sendmsg(to, &out, MSG_NOSIGNAL);
        sentAll = wrote > 0;
        sent += std::max<ssize_t>(wrote, 0);
    }
    // A receiver gets descriptors of its own; these are the relay's copies, which would pile up
    // message by message. They are closed after a failed send as well.
    for (const int fd : passed) {
        ::close(fd);
    }
    return sentAll ? got : -1;
}

}  // namespace

RoundTripProxy::RoundTripProxy(const std::string& display) : target_(display) {
    // A display as X servers make one: its lock file first, so that no server starting meanwhile
    // takes the number, then its socket.
    for (int number = FirstDisplay; number <= LastDisplay && listener_ < 0; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // O_EXCL makes creating the lock file the claim itself: where the file exists the open
        // fails, and the search goes on to the next number.
        const int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0) {
            continue;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t wrote = write(lockFd, pid.data(), pid.size());
        ::close(lockFd);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd, 16) == 0) {
            listener_ = fd;
            lockPath_ = lock;
            socketPath_ = path;
            display_ = ":" + std::to_string(number);
            break;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        // The number could not be used, so its lock goes again before the next one is tried.
        unlink(lock.c_str());
    }
    if (listener_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("no free display number for a counting display");
    }
    // Started last, since run() uses the listener and the wake pipe without a lock.
    thread_ = std::thread([this] { run(); });
}

RoundTripProxy::~RoundTripProxy() {
    const char stop = 0;
    [[maybe_unused]] const ssize_t wrote = write(wake_[1], &stop, 1);
    // Joined before the links are touched: links_ has no lock, and the thread uses it until run()
    // returns.
    thread_.join();
    for (Link& link : links_) {
        close(link);
    }
    ::close(listener_);
    unlink(socketPath_.c_str());
    unlink(lockPath_.c_str());
    ::close(wake_[0]);
    ::close(wake_[1]);
}

RoundTripProxy::Count RoundTripProxy::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// Leaves the links' clientSpoke alone, so a request relayed before the reset and answered after it
// counts as a round trip in the new count.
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
    threadId_ = gettid();
    double spentBefore = 0;
    for (;;) {
        // Rebuilt for each poll: entry 0 is the wake pipe, 1 the listener, and link i has its
        // client at 2 + 2i and its server at 3 + 2i. Links are erased or added after the loop over
        // them, so these places hold throughout it.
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
        // The thread's CPU time since the last wake-up, hence what the previous round spent; this
        // round's share is added after a later poll.
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        {
            const double now =
                static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
            const std::lock_guard<std::mutex> lock(mutex_);
            count_.relaySeconds += now - spentBefore;
            spentBefore = now;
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
                    // An answer may arrive in many pieces; the first clears the flag, so the
                    // others add nothing until the client sends again.
                    if (link.clientSpoke) {
                        ++count_.roundTrips;
                        link.clientSpoke = false;
                    }
                }
                const ssize_t bytes = relay(link.server, link.client);
                open = bytes > 0;
                const std::lock_guard<std::mutex> lock(mutex_);
                count_.bytesFromServer += static_cast<std::uint64_t>(std::max<ssize_t>(bytes, 0));
            }
            if (open && fromClient != 0) {
                link.clientSpoke = true;
                open = relay(link.client, link.server) > 0;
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
