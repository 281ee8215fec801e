#pragma once

// What of a client area lies off every monitor. A copy reads such pixels blank whatever the
// window draws there, so a rule made from them holds for that sight only, as a covered one does.

#include <span>
#include <vector>

#include "platform/screen.h"

namespace tarnwick::reading {

// Rectangles (client coordinates, right and bottom edges outside) that together cover the part of
// `client` lying outside every one of `monitors` (screen coordinates), for a client area whose
// top-left corner lies at `origin` on the screen. Empty when `monitors` is: unknown is not off.
std::vector<platform::RECT> offScreen(std::span<const platform::RECT> monitors,
                                      platform::POINT origin, const platform::RECT& client);

}  // namespace tarnwick::reading
