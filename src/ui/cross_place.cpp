#include "ui/cross_place.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "reading/scan_geometry.h"

namespace tarnwick::ui {

namespace {

bool meet(const PixelRect& a, const PixelRect& b) {
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 &&
           a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

std::int64_t centreDistance(const PixelRect& a, const PixelRect& b) {
    const std::int64_t dx =
        (std::int64_t{a.left} * 2 + a.width) - (std::int64_t{b.left} * 2 + b.width);
    const std::int64_t dy =
        (std::int64_t{a.top} * 2 + a.height) - (std::int64_t{b.top} * 2 + b.height);
    return dx * dx + dy * dy;
}

// The starts along one axis worth trying for a frame of `size`: against either end of the work
// area and against either side of what to avoid, kept inside the work area.
std::vector<std::int32_t> starts(std::int32_t size, std::int32_t areaStart, std::int32_t areaSize,
                                 std::initializer_list<std::int32_t> edges) {
    const std::int32_t last = std::max(areaStart, areaStart + areaSize - size);
    std::vector<std::int32_t> found;
    for (const std::int32_t edge : edges) {
        found.push_back(std::clamp(edge, areaStart, last));
    }
    return found;
}

// The best place clear of `avoid`, if there is one.
std::optional<PixelRect> farthestClearOf(const PixelRect& frame, const PixelRect& area,
                                         const PixelRect& owner, const PixelRect& avoid) {
    const std::int32_t w = frame.width;
    const std::int32_t h = frame.height;
    const std::vector<std::int32_t> xs =
        starts(w, area.left, area.width,
               {area.left, area.left + area.width - w, avoid.left - w, avoid.left + avoid.width,
                owner.left - w, owner.left + owner.width, frame.left});
    const std::vector<std::int32_t> ys =
        starts(h, area.top, area.height,
               {area.top, area.top + area.height - h, avoid.top - h, avoid.top + avoid.height,
                owner.top - h, owner.top + owner.height, frame.top});
    std::optional<PixelRect> best;
    bool bestClearOfOwner = false;
    std::int64_t bestDistance = -1;
    for (const std::int32_t x : xs) {
        for (const std::int32_t y : ys) {
            const PixelRect place{x, y, w, h};
            if (meet(place, avoid)) {
                continue;
            }
            const bool clearOfOwner = !meet(place, owner);
            const std::int64_t distance = centreDistance(place, avoid);
            if (!best || (clearOfOwner && !bestClearOfOwner) ||
                (clearOfOwner == bestClearOfOwner && distance > bestDistance)) {
                best = place;
                bestClearOfOwner = clearOfOwner;
                bestDistance = distance;
            }
        }
    }
    return best;
}

}  // namespace

ReadArea readAreaOf(const ReadPlace& place) {
    // The square of both scans around the point.
    const std::int32_t x = place.origin.x + place.point.x;
    const std::int32_t y = place.origin.y + place.point.y;
    return ReadArea{{place.origin.x, place.origin.y, place.width, place.height},
                    {x - reading::ScanBefore, y - reading::ScanBefore, reading::ScanLength,
                     reading::ScanLength}};
}

std::optional<PixelRect> placeClear(const PixelRect& frame, const PixelRect& ownClient,
                                    const PixelRect& workArea, const PixelRect& owner,
                                    const ReadArea& read, bool opening) {
    if (read.client == ownClient) {
        return std::nullopt;
    }
    if (const std::optional<PixelRect> clear =
            farthestClearOf(frame, workArea, owner, read.client)) {
        if (!opening && !meet(frame, read.client)) {
            return std::nullopt;
        }
        return clear;
    }
    if (!opening && !meet(frame, read.scans)) {
        return std::nullopt;
    }
    return farthestClearOf(frame, workArea, owner, read.scans);
}

}  // namespace tarnwick::ui
