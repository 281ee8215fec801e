#pragma once

// The client windows that an X server shows, top first in its own stacking order (the order of
// the root's children, never a window manager's list, which some keep wrong), with where their
// client areas lie and what they call themselves.

#include <xcb/xcb.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// Appends the viewable clients (windows with WM_STATE, each frame resolved to the client inside
// it), or, where no window carries WM_STATE, the root's viewable children that are not
// override-redirect; input-only windows never. A window that vanishes while it is asked about is
// left out. False (nothing appended) once the connection is broken. A few round trips whatever
// the number of windows: the root's children, their state, one per level of the deepest frame,
// then every client's place and names together.
bool findShownWindows(XDisplay& display, std::vector<ShownWindow>& windows);

// A text property's bytes as UTF-8: UTF8_STRING as it is (each malformed byte as U+FFFD), STRING
// as Latin-1, COMPOUND_TEXT by its ASCII characters only (escape sequences and the characters of
// other sets dropped). Empty for any other type.
std::string propertyText(const Atoms& atoms, xcb_atom_t type, std::string_view bytes);

}  // namespace tarnwick::platform::x11
