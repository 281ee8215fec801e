#pragma once

// The Windows headers, included before any of ours: <wingdi.h> defines CLR_INVALID, SRCCOPY and
// friends as macros, and platform/screen.h then leaves its own constants out.

#include <windows.h>
// <windows.h> first: these rely on what it declares.
#include <ole2.h>
#include <olectl.h>

// platform/screen.h declares these with the same meaning as C++ names, which the macros would
// mangle; code on this side uses tarnwick::platform::RGB and PICTYPE_BITMAP.
#undef RGB
#undef PICTYPE_BITMAP
