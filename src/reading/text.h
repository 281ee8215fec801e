#pragma once

// The system's texts are 16-bit units; everything it writes itself is ASCII.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline std::u16string fromAscii(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Decimal, with a leading minus sign when negative, no blanks and no leading zeros.
inline std::u16string toText(std::int32_t value) {
    return fromAscii(std::to_string(value));
}

// The parts of `text` between the separators: one more than there are separators, so an empty
// text is one empty part and a separator at the end leaves an empty last part.
inline std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace tarnwick
