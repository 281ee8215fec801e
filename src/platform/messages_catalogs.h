#pragma once

// The compiled catalogs inside the Windows exe, as msgfmt wrote them; generated from po/.

#include <span>

namespace tarnwick::platform {

extern const std::span<const unsigned char> SpanishCatalog;

}  // namespace tarnwick::platform
