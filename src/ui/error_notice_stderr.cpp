#include <cstdio>

#include "ui/error_notice.h"

namespace tarnwick::ui {

void writeErrorNotice(std::string_view line) noexcept {
    std::fprintf(stderr, "tarnwick: %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace tarnwick::ui
