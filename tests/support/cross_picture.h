#pragma once

// Checks a picture of the cross window, however it was painted, against the reading it shows:
// every square in the colour read, hatched where the read fell outside the client area, and a
// tick at every coordinate that is a multiple of 4 and nowhere else.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "ui/cross_layout.h"

namespace tarnwick::testing {

// CLR_INVALID, spelt out: <wingdi.h> makes that name a macro where the Windows tests include this.
inline constexpr platform::COLORREF ReadOutside = 0xFFFFFFFF;

// The colour of the picture's pixel (x, y), red in the low byte.
using PictureAt = std::function<platform::COLORREF(std::int32_t x, std::int32_t y)>;

inline ::testing::AssertionResult showsReading(const PictureAt& at,
                                               const ModuleMain::ReadingReport& report,
                                               float twipsPerPixel) {
    using ui::Scan;
    const ui::CrossGeometry geometry(twipsPerPixel);
    const std::int32_t size = geometry.squareSize();
    std::string problems;
    auto problem = [&](const std::string& what, std::int32_t x, std::int32_t y) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%06X", at(x, y));
        problems += " " + what + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                    ") shows " + colour + ";";
    };
    for (const Scan scan : {Scan::Vertical, Scan::Horizontal}) {
        const bool vertical = scan == Scan::Vertical;
        const ModuleMain::ScanReport& read = vertical ? report.vertical : report.horizontal;
        const std::int32_t point = vertical ? report.y : report.x;
        for (const ModuleMain::PixelRead& pixel : read.pixels) {
            const std::int32_t along = vertical ? pixel.y : pixel.x;
            const std::int32_t offset = along - point;
            const std::string name =
                (vertical ? "column square " : "row square ") + std::to_string(along);
            const ui::PixelRect square = geometry.square(scan, offset);
            if (pixel.colour == ReadOutside) {
                std::set<platform::COLORREF> seen;
                for (std::int32_t y = square.top; y < square.top + size; ++y) {
                    for (std::int32_t x = square.left; x < square.left + size; ++x) {
                        seen.insert(at(x, y));
                    }
                }
                if (seen != std::set{ui::CrossHatchLight, ui::CrossHatchDark}) {
                    problem(name + " not hatched", square.left, square.top);
                }
            } else if (at(square.left + size - 1, square.top + size - 1) != pixel.colour) {
                // The corner: a tick at the crossing lies over the middle of the squares beside it.
                problem(name + " not in the colour read", square.left + size - 1,
                        square.top + size - 1);
            }
            // The tick at the crossing lies over the other scan's squares.
            const ui::PixelRect tick = geometry.tick(scan, offset);
            const std::int32_t x = tick.left + tick.width / 2;
            const std::int32_t y = tick.top + tick.height / 2;
            if (along % 4 == 0 && at(x, y) != ui::CrossInk) {
                problem("no tick at " + name, x, y);
            } else if (along % 4 != 0 && offset != 0 && at(x, y) != ui::CrossBackground) {
                problem("a tick at " + name, x, y);
            }
        }
    }
    if (problems.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << problems;
}

// Whether the squares of `offScreen`'s pixels, and only those, carry the off-screen dot in their
// middle, the colour read round it.
inline ::testing::AssertionResult dotsWhatLayOffTheScreen(const PictureAt& at,
                                                          const ModuleMain::ReadingReport& report,
                                                          const reading::CoveredScans& offScreen,
                                                          float twipsPerPixel) {
    using ui::Scan;
    const ui::CrossGeometry geometry(twipsPerPixel);
    std::string problems;
    for (const Scan scan : {Scan::Vertical, Scan::Horizontal}) {
        const bool vertical = scan == Scan::Vertical;
        const std::set<std::int32_t> off(
            vertical ? offScreen.rows.begin() : offScreen.columns.begin(),
            vertical ? offScreen.rows.end() : offScreen.columns.end());
        for (const ModuleMain::PixelRead& pixel :
             (vertical ? report.vertical : report.horizontal).pixels) {
            const std::int32_t along = vertical ? pixel.y : pixel.x;
            const ui::PixelRect square =
                geometry.square(scan, along - (vertical ? report.y : report.x));
            const bool dotted = at(square.left + square.width / 2,
                                   square.top + square.height / 2) == ui::CrossOffScreenInk;
            const bool readRound =
                at(square.left + square.width - 1, square.top + square.height - 1) == pixel.colour;
            if (dotted != off.contains(along) || !readRound) {
                problems += std::string(" ") + (vertical ? "column" : "row") + " square " +
                            std::to_string(along) + (dotted ? " dotted;" : " not dotted;");
            }
        }
    }
    if (problems.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << problems;
}

}  // namespace tarnwick::testing
