#pragma once

// One reading of the foreground window: the reading point, the capture of its client area, the
// two scans through the point and the two rule lines built from them.

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace tarnwick::ModuleMain {

// The colour each scan starts from (red 217, green 63, blue 0).
inline constexpr platform::COLORREF ScanStartColor = 16345;

// Reads the foreground window at the cursor (fixedPoint 0) or at (presetX, presetY) in its client
// coordinates (fixedPoint non-zero) and returns "IfVisual:..." CR LF "IfVisualForcingSizing:...".
// With no foreground window it returns the empty text and leaves width and height alone;
// otherwise it writes the client size into them before scanning. Throws std::overflow_error when
// the point minus 32 or plus 31 (or the cursor minus the client origin) leaves the 32-bit range;
// everything acquired by then is released.
std::u16string TakeReading(platform::Screen& screen, const std::int16_t& fixedPoint,
                           std::int32_t presetX, std::int32_t presetY, std::int32_t& width,
                           std::int32_t& height);

}  // namespace tarnwick::ModuleMain
