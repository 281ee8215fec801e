#pragma once

// A client area size that the benchmarks read windows of, named as their tables name it.

#include <cstdint>
#include <string>

namespace tarnwick::bench {

struct Size {
    std::int32_t width;
    std::int32_t height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

}  // namespace tarnwick::bench
