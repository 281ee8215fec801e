#pragma once

// picom on a test's own X server, drawing shadows and fades as a desktop's compositor does. It
// runs once it owns the screen's compositor selection; it is stopped by its pid when the object
// goes, and gone once the selection is free again. Windows that close fade out slowly (about two
// seconds), so that a test meets the fade without racing it.

#include <xcb/xcb.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/x11/xcb_reply.h"
#include "support/eventually.h"
#include "support/x11/connection.h"
#include "support/x11/spawned_program.h"

namespace tarnwick::testing::x11 {

class RunningCompositor {
  public:
    explicit RunningCompositor(const std::string& display)
        : connection_(connectTo(display.c_str())) {
        xcb_connection_t* c = connection_.get();
        const std::string name = "_NET_WM_CM_S0";
        const auto atom = platform::x11::own(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr));
        if (!atom) {
            throw std::runtime_error("no atom " + name);
        }
        selection_ = atom->atom;
        program_.emplace(std::vector<std::string>{"env", "DISPLAY=" + display, "picom", "--backend",
                                                  "xrender", "--shadow", "--fading",
                                                  "--fade-out-step", "0.005"});
        if (!eventually([&] { return owned(); })) {
            throw std::runtime_error("picom did not take the compositor selection");
        }
    }
    RunningCompositor(const RunningCompositor&) = delete;
    RunningCompositor& operator=(const RunningCompositor&) = delete;
    ~RunningCompositor() {
        program_.reset();
        eventually([&] { return !owned(); });
    }

  private:
    bool owned() {
        xcb_connection_t* c = connection_.get();
        const auto owner = platform::x11::own(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    Connection connection_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    std::optional<SpawnedProgram> program_;
};

}  // namespace tarnwick::testing::x11
