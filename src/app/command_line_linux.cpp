#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "cli/command_line.h"
#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"

namespace tarnwick::app {

namespace {

class StandardStreams : public cli::Console {
  public:
    void out(std::string_view line) override { write(stdout, line); }
    void err(std::string_view line) override { write(stderr, line); }
    bool finish() override { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

  private:
    static void write(std::FILE* stream, std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
    }
};

}  // namespace

std::optional<int> runCommandLine(const cli::Parsed& parsed) {
    StandardStreams console;
    cli::Environment environment{
        .connect = []() -> std::unique_ptr<platform::Screen> {
            return platform::x11::X11Screen::connect(reading::ScanReach);
        },
    };
    return cli::runCommandLine(parsed, environment, console);
}

}  // namespace tarnwick::app
