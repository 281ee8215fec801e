#pragma once

// Placeholder until the notice unit lands: writes each distinct message once on standard error.

#include <iostream>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick::ui {

class ErrorNotice {
  public:
    void report(std::string_view message) {
        if (written_.emplace(message).second) {
            std::cerr << "tarnwick: " << message << '\n';
        }
    }

  private:
    std::set<std::string, std::less<>> written_;
};

}  // namespace tarnwick::ui
