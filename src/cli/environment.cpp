#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <thread>

#include "cli/command_line.h"
#include "platform/messages.h"

namespace tarnwick::cli {

void sleepFor(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
}

std::unique_ptr<Interruption> sleepingInterruption() {
    struct Sleeping final : Interruption {
        bool wait(std::chrono::milliseconds period) override {
            sleepFor(period);
            return true;
        }
    };
    return std::make_unique<Sleeping>();
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

bool readTextFile(const std::string& name, std::string& text, std::string& problem) {
    // Far more than any book of rules; a larger file is not one.
    constexpr std::size_t Limit = 16 << 20;
    std::ifstream file;
    std::istream* stream = &std::cin;
    if (name != "-") {
        // The name is UTF-8 on every platform.
        const std::filesystem::path path(std::u8string(name.begin(), name.end()));
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            problem = platform::translate("does not exist");
            return false;
        }
        if (status.type() == std::filesystem::file_type::directory) {
            problem = platform::translate("is a folder, not a file");
            return false;
        }
        file.open(path, std::ios::binary);
        stream = &file;
    }
    text.clear();
    char buffer[65536];
    while (*stream && text.size() <= Limit) {
        stream->read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(stream->gcount()));
    }
    if (text.size() > Limit) {
        problem = platform::translate("is larger than 16 MiB, too large for a rule book");
        return false;
    }
    if (stream->bad() || (!stream->eof() && stream->fail())) {
        problem = platform::translate("cannot be read");
        return false;
    }
    return true;
}

}  // namespace tarnwick::cli
