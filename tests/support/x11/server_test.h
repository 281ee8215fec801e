#pragma once

// A test suite on one X server of its own (1280 x 1024 x 24, with openbox or without a window
// manager) and, per test, a fixture connection and a fresh screen. Closing the fixture
// connection at the end of a test takes its windows with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/x_server.h"

namespace tarnwick::testing::x11 {

template <bool WindowManager>
class ServerTest : public ::testing::Test {
  protected:
    static constexpr std::int32_t ScreenWidth = 1280;
    static constexpr std::int32_t ScreenHeight = 1024;

    static void SetUpTestSuite() {
        server_ = std::make_unique<XServer>(XServer::Options{
            .screen = "1280x1024x24", .windowManager = WindowManager, .extraArguments = {}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        fixture_.emplace(server_->display());
        screen_ = platform::x11::X11Screen::connect(reading::ScanReach, server_->display().c_str());
    }

    static inline std::unique_ptr<XServer> server_;
    std::optional<FixtureDisplay> fixture_;
    std::unique_ptr<platform::x11::X11Screen> screen_;
};

}  // namespace tarnwick::testing::x11
