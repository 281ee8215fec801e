#pragma once

// One reading as the tests take and compare it, the rule lines they spell out, and the reading
// that a window's pixels imply.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "platform/screen.h"
#include "reading/module_main.h"
#include "reading/text.h"
#include "support/memory_screen.h"

namespace tarnwick::testing {

// The fixed-point flag of the two modes.
inline constexpr std::int16_t Preset = -1;
inline constexpr std::int16_t Mouse = 0;

struct Reading {
    static constexpr std::int32_t Untouched = -7;

    std::u16string text;
    std::int32_t width = Untouched;
    std::int32_t height = Untouched;

    friend bool operator==(const Reading&, const Reading&) = default;
};

inline void PrintTo(const Reading& reading, std::ostream* out) {
    *out << '"' << std::string(reading.text.begin(), reading.text.end()) << "\" " << reading.width
         << " x " << reading.height;
}

// TakeReading over `screen` at the preset point `point` (only read in preset mode), width and
// height starting out as Reading::Untouched.
inline Reading read(platform::Screen& screen, std::int16_t fixedPoint, platform::POINT point) {
    Reading reading;
    reading.text = ModuleMain::TakeReading(screen, fixedPoint, point.x, point.y, reading.width,
                                           reading.height);
    return reading;
}

// The two rule lines of a reading.
inline std::u16string lines(std::int32_t px, std::int32_t py, std::int32_t width,
                            std::int32_t height, const std::u16string& signs) {
    const std::u16string point = toText(px) + u"," + toText(py) + u",";
    return u"IfVisual:" + point + signs + u"\r\nIfVisualForcingSizing:" + point + toText(width) +
           u"," + toText(height) + u"," + signs;
}

// The one oracle that the tests of every screen compare with: what a reading of a foreground
// window with these pixels (and client origin) gives. `point` is the preset point, or the cursor
// in screen coordinates when fixedPoint is 0.
inline Reading expectedReading(FakeWindow window, std::int16_t fixedPoint, platform::POINT point) {
    MemoryScreen model;
    model.setForeground(model.addWindow(std::move(window)));
    model.setCursor(point);
    return read(model, fixedPoint, point);
}

}  // namespace tarnwick::testing
