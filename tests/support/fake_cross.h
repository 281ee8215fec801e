#pragma once

#include <string>
#include <vector>

#include "ui/cross_view.h"

namespace tarnwick::testing {

// A cross window that only records what the form asks of it.
struct FakeCross : ui::CrossView {
    bool open_ = false;
    std::vector<std::string> calls;
    bool isOpen() const override { return open_; }
    void open() override {
        open_ = true;
        calls.push_back("open");
    }
    void close() override {
        open_ = false;
        calls.push_back("close");
    }
    void redraw() override { calls.push_back("redraw"); }
};

}  // namespace tarnwick::testing
