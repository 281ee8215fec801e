#pragma once

// An X server of the test's own: Xvfb on a display number it picks itself, optionally with a window
// manager (openbox unless another is named), started by the tests' one starter script. Both are
// stopped when the object goes.

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::testing::x11 {

class PipedProcess;

class XServer {
  public:
    struct Options {
        std::string screen = "1280x1024x24";  // Xvfb's -screen 0 argument: WxHxD
        bool windowManager = false;
        std::string windowManagerName = "openbox";  // or twm, icewm, fluxbox
        std::vector<std::string> extraArguments;    // e.g. {"-extension", "MIT-SHM"}
    };

    // Throws std::runtime_error with the server's log when it does not come up.
    explicit XServer(Options options);
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // ":N"
    const std::string& display() const { return display_; }

  private:
    void stop();

    std::string logDirectory_;
    std::string display_;
    std::unique_ptr<PipedProcess> starter_;  // runs until its input closes
};

}  // namespace tarnwick::testing::x11
