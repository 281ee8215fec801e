/*
 * Adds and subtracts in 64 bits, where two 32-bit operands cannot overflow, and leaves it to
 * narrow to reject a result outside the 32-bit range.
 */
#pragma once

// 32-bit signed arithmetic that throws std::overflow_error instead of wrapping.

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tarnwick::checked {

inline std::int32_t narrow(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("32-bit signed overflow");
    }
    return static_cast<std::int32_t>(value);
}

inline std::int32_t add(std::int32_t a, std::int32_t b) {
    return narrow(std::int64_t{a} + b);
}

inline std::int32_t sub(std::int32_t a, std::int32_t b) {
    // -2147483648 - 32 is -2147483680 here, which narrow refuses.
    return narrow(std::int64_t{a} - b);
}

}  // namespace tarnwick::checked
