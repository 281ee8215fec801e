#pragma once

// Windows that show where a suggestion goes wrong when it looks at too little: a clock whose hand
// moves while its counts stay, a program's two documents, a small message box, a nearly plain
// window. Shared by the engine's, the command line's and the window's tests.

#include <cstdint>

#include "support/memory_screen.h"
#include "support/readings.h"

namespace tarnwick::testing::suggestion {

inline constexpr COLORREF Black = platform::RGB(0, 0, 0);

// Red and blue by turns at every pixel along a line.
inline COLORREF everyPixel(std::int32_t at) {
    return at % 2 ? Red : Blue;
}

// A clock face, 200 x 170, at `second`: the hand is a checkered block (x from 10 + second, 80
// wide; y from 10, 100 high) that moves a pixel a second right, its checks moving with it, so
// that the counts along its rows and columns stay as they were while every pixel of it changes.
// Its points are as telling as any and the nearest to the top-left. The tick marks are a column
// and a row that change at every pixel, crossing at (150, 130), clear of the hand.
inline constexpr platform::RECT HandSweep{10, 10, 10 + 80 + 4, 110};  // over seconds 0 to 4
inline constexpr platform::POINT Ticks{150, 130};
inline FakeWindow clockFace(std::int32_t second) {
    return FakeWindow::painted(200, 170, [=](std::int32_t x, std::int32_t y) {
        const std::int32_t left = 10 + second;
        if (x >= left && x < left + 80 && y >= 10 && y < 110) {
            return everyPixel(x - left + y);
        }
        if (x == Ticks.x) {
            return everyPixel(y);
        }
        return y == Ticks.y ? everyPixel(x) : Grey;
    });
}

// A program's window, 220 x 170, showing document 0 or 1: a button bar whose column and row change
// every two pixels, crossing at (170, 40), over a document (x below 120, y from 60) that is
// checkered in the one and striped across in the other. A document point is the nearest of the
// most telling ones.
inline constexpr platform::RECT Document{0, 60, 120, 170};
inline constexpr platform::POINT ButtonBar{170, 40};
inline COLORREF documentPixel(int document, std::int32_t x, std::int32_t y) {
    return document == 0 ? everyPixel(x + y) : everyPixel(y);
}
inline FakeWindow documentWindow(int document) {
    return FakeWindow::painted(220, 170, [=](std::int32_t x, std::int32_t y) {
        if (x < Document.right && y >= Document.top) {
            return documentPixel(document, x, y);
        }
        if (x == ButtonBar.x) {
            return (y / 2) % 2 ? Red : Blue;
        }
        return y == ButtonBar.y ? ((x / 2) % 2 ? Red : Blue) : Grey;
    });
}

// Another program's window of the same size that shows the same as document 0 where the
// document lies, and is plain elsewhere.
inline FakeWindow lookalike() {
    return FakeWindow::painted(220, 170, [](std::int32_t x, std::int32_t y) {
        return x < Document.right && y >= Document.top ? documentPixel(0, x, y) : Grey;
    });
}

// A message box 389 x 52: a black-framed button (x 150 to 239, y 12 to 39) with a striped label.
inline FakeWindow messageBox() {
    return FakeWindow::painted(389, 52, [](std::int32_t x, std::int32_t y) {
        if (x < 150 || x > 239 || y < 12 || y > 39) {
            return Grey;
        }
        if (x == 150 || x == 239 || y == 12 || y == 39) {
            return Black;
        }
        return x >= 165 && x < 225 && y >= 20 && y < 32 && (x / 2) % 2 ? Red : Grey;
    });
}

// Grey but for one small red square at (100, 100): its best rule has few signs above 0.
inline FakeWindow nearlyPlain() {
    return FakeWindow::painted(200, 150, [](std::int32_t x, std::int32_t y) {
        return x >= 100 && x < 102 && y >= 100 && y < 102 ? Red : Grey;
    });
}

}  // namespace tarnwick::testing::suggestion
