/*
 * Copies a picture's tightly packed four-byte pixels into a new QImage that owns its memory, one
 * row at a time through scanLine.
 */
#include "app/kit/picture_image.h"

#include <cstring>

namespace tarnix {

QImage imageOf(const Picture& picture) {
    QImage image(int(picture.width()), int(picture.height()), QImage::Format_RGBX8888);
    if (image.isNull()) return {};
    const std::size_t row = std::size_t(picture.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), picture.rgba().data() + row * std::size_t(y), row);
    return image;
}

} // namespace tarnix
