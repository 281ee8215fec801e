#include "reading/off_screen.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick::reading {

namespace {

// A monitor edge in client coordinates, kept inside [low, high]; 64-bit so that no pair of
// 32-bit coordinates can overflow on the way.
std::int32_t clientEdge(std::int32_t screen, std::int32_t origin, std::int32_t low,
                        std::int32_t high) {
    const std::int64_t edge = std::int64_t{screen} - origin;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, low, high));
}

}  // namespace

std::vector<platform::RECT> offScreen(std::span<const platform::RECT> monitors,
                                      platform::POINT origin, const platform::RECT& client) {
    std::vector<platform::RECT> off;
    if (monitors.empty() || client.right <= client.left || client.bottom <= client.top) {
        return off;
    }
    std::vector<platform::RECT> inside;
    std::vector<std::int32_t> xs{client.left, client.right};
    std::vector<std::int32_t> ys{client.top, client.bottom};
    for (const platform::RECT& monitor : monitors) {
        const platform::RECT edges{clientEdge(monitor.left, origin.x, client.left, client.right),
                                   clientEdge(monitor.top, origin.y, client.top, client.bottom),
                                   clientEdge(monitor.right, origin.x, client.left, client.right),
                                   clientEdge(monitor.bottom, origin.y, client.top, client.bottom)};
        inside.push_back(edges);
        xs.insert(xs.end(), {edges.left, edges.right});
        ys.insert(ys.end(), {edges.top, edges.bottom});
    }
    for (std::vector<std::int32_t>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    // The monitors' edges cut the client area into cells that each lie wholly on one monitor or
    // on none; a cell's top-left pixel tells which.
    for (std::size_t row = 0; row + 1 < ys.size(); ++row) {
        for (std::size_t column = 0; column + 1 < xs.size(); ++column) {
            const std::int32_t x = xs[column];
            const std::int32_t y = ys[row];
            const bool shown = std::any_of(inside.begin(), inside.end(), [&](const auto& m) {
                return x >= m.left && x < m.right && y >= m.top && y < m.bottom;
            });
            if (!shown) {
                off.push_back({x, y, xs[column + 1], ys[row + 1]});
            }
        }
    }
    return off;
}

}  // namespace tarnwick::reading
