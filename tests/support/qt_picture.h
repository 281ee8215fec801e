#pragma once

// A Qt image as a picture for the cross window checks: COLORREF values, red in the low byte.

#include <QImage>

#include "support/cross_picture.h"

namespace tarnwick::testing {

// Outside the image every pixel reads as a colour that the cross window never paints.
inline PictureAt pictureOf(const QImage& image) {
    return [image](std::int32_t x, std::int32_t y) {
        const QRgb pixel = image.valid(x, y) ? image.pixel(x, y) : qRgb(1, 2, 3);
        return platform::RGB(static_cast<std::uint8_t>(qRed(pixel)),
                             static_cast<std::uint8_t>(qGreen(pixel)),
                             static_cast<std::uint8_t>(qBlue(pixel)));
    };
}

}  // namespace tarnwick::testing
