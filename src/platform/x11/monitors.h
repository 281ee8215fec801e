#pragma once

// The monitors of the screen from RandR, asked in steps so that each step can go with a round
// trip a reading makes anyway: the extension's presence first, then its version and monitors.

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/x_display.h"

namespace tarnwick::platform::x11 {

// What the connection learnt of RandR: asked once, it stays for the connection's life.
struct RandrExtension {
    std::optional<bool> present;
};

class MonitorsQuery {
  public:
    // Sends the extension's query where its presence is not known yet, else the monitors' one.
    MonitorsQuery(XDisplay& display, RandrExtension& randr);
    MonitorsQuery(const MonitorsQuery&) = delete;
    MonitorsQuery& operator=(const MonitorsQuery&) = delete;
    // Drops the answers never waited for.
    ~MonitorsQuery();

    // Sends the monitors' question, once the extension's answer is in (waiting for it if it is
    // not); nothing where RandR is missing.
    void ask();
    // The active monitors' rectangles, appended; the root's area as one monitor where RandR is
    // missing, older than 1.5, or tells of none. Once.
    void collect(std::vector<RECT>& monitors);

  private:
    XDisplay& display_;
    RandrExtension& randr_;
    bool asked_ = false;
    std::optional<xcb_randr_query_version_cookie_t> version_;
    std::optional<xcb_randr_get_monitors_cookie_t> monitors_;
};

}  // namespace tarnwick::platform::x11
