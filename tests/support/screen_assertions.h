#pragma once

// Assertions shared by the tests that run readings over the in-memory screen.

#include <gtest/gtest.h>

#include <string>

#include "support/memory_screen.h"

namespace tarnwick::testing {

// Every context, bitmap, palette and picture that was handed out has been given back, and no rule
// of the platform was broken on the way.
inline ::testing::AssertionResult allReleased(const MemoryScreen& screen) {
    std::string problems;
    auto check = [&](const char* what, int live) {
        if (live != 0) {
            problems += std::string(" ") + what + " alive: " + std::to_string(live) + ";";
        }
    };
    check("contexts", screen.liveDCs());
    check("bitmaps", screen.liveBitmaps());
    check("palettes", screen.livePalettes());
    check("pictures", screen.livePictures());
    for (const std::string& error : screen.errors()) {
        problems += " " + error + ";";
    }
    if (problems.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << problems;
}

// The text of `count` copies of `c`.
inline std::u16string repeat(char16_t c, std::size_t count) {
    return std::u16string(count, c);
}

}  // namespace tarnwick::testing
