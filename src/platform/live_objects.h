#pragma once

// What a screen has handed out and not yet had back, for leak checks: the same account whichever
// screen keeps it.

#include <cstddef>

namespace tarnwick::platform {

struct LiveObjects {
    std::size_t contexts = 0;
    std::size_t bitmaps = 0;  // made and not yet deleted or handed to a picture that owns them
    std::size_t palettes = 0;
    std::size_t pictures = 0;  // references handed out and not yet released
    friend bool operator==(const LiveObjects&, const LiveObjects&) = default;
};

}  // namespace tarnwick::platform
