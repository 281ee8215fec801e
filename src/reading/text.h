#pragma once

// The system's texts are 16-bit units; everything it writes itself is ASCII.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

inline std::u16string fromAscii(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Decimal, with a leading minus sign when negative, no blanks and no leading zeros.
inline std::u16string toText(std::int32_t value) {
    return fromAscii(std::to_string(value));
}

}  // namespace tarnwick
