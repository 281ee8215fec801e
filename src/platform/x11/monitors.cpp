#include "platform/x11/monitors.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace tarnwick::platform::x11 {

namespace {

std::int32_t edge(std::int64_t at) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        at, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

MonitorsQuery::MonitorsQuery(XDisplay& display, RandrExtension& randr)
    : display_(display), randr_(randr) {
    if (!randr.present) {
        // Goes out with the reading's first questions, so that its answer is in by the next step.
        xcb_prefetch_extension_data(display.connection(), &xcb_randr_id);
        display.countRequest();
    } else {
        ask();
    }
}

MonitorsQuery::~MonitorsQuery() {
    if (version_) {
        display_.discard(version_->sequence);
    }
    if (monitors_) {
        display_.discard(monitors_->sequence);
    }
}

void MonitorsQuery::ask() {
    if (std::exchange(asked_, true)) {
        return;
    }
    xcb_connection_t* c = display_.connection();
    if (!randr_.present) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
        display_.countWait();
        randr_.present = extension != nullptr && extension->present;
    }
    // A request of a missing extension would close the connection.
    if (!*randr_.present) {
        return;
    }
    // The version first, as RandR asks of its clients; both go in one flush.
    version_ = display_.ask(xcb_randr_query_version(c, 1, 5));
    monitors_ = display_.ask(xcb_randr_get_monitors(c, display_.root(), 1));
}

void MonitorsQuery::collect(std::vector<RECT>& monitors) {
    ask();
    const std::size_t before = monitors.size();
    if (version_ && monitors_) {
        const auto version =
            display_.wait(xcb_randr_query_version_reply, *std::exchange(version_, std::nullopt));
        const auto found =
            display_.wait(xcb_randr_get_monitors_reply, *std::exchange(monitors_, std::nullopt));
        const bool knowsMonitors =
            version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5));
        if (found && knowsMonitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(found.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t& monitor = *it.data;
                if (monitor.width > 0 && monitor.height > 0) {
                    monitors.push_back({monitor.x, monitor.y,
                                        edge(std::int64_t{monitor.x} + monitor.width),
                                        edge(std::int64_t{monitor.y} + monitor.height)});
                }
            }
        }
    }
    // No monitor told is no screen without pixels: the root's area still holds them all.
    if (monitors.size() == before) {
        monitors.push_back({0, 0, edge(display_.rootWidth()), edge(display_.rootHeight())});
    }
}

}  // namespace tarnwick::platform::x11
