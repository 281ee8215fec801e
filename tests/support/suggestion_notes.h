#pragma once

// Standard error of --suggest without its notes on how far the rule was tried: the hint to give a
// second window, and how many other programs' windows it was tested against (which depends on
// what else the screen shows). Lines end in "\n" or "\r\n", as they came.

#include <string>
#include <string_view>

namespace tarnwick::testing {

inline std::string withoutTrialNotes(std::string_view err) {
    std::string kept;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = err.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? err.size() : end + 1;
        const std::string_view line = err.substr(start, next - start);
        if (!line.starts_with("tarnwick: one window watched; give another window") &&
            !line.starts_with("tarnwick: the rule was tested against ") &&
            !line.starts_with("tarnwick: the shown windows cannot be listed here")) {
            kept += line;
        }
        start = next;
    }
    return kept;
}

}  // namespace tarnwick::testing
