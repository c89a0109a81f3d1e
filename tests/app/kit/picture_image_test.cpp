/*
 * Scales images with scaledHere and checks the result in two ways. Flat colours must come through
 * exactly, in the expected size and format, and a detailed picture must land close to Qt's own
 * smooth scaling.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>

#include "app/kit/picture_image.h"

namespace tarnix {
namespace {

// The cases cover an ordinary reduction, an exact half, an unchanged size, a strong reduction from
// odd sides, enlargements, and a different ratio for each side. Formats without alpha come out as
// RGB32 and those with alpha as premultiplied ARGB32, even when the size stays the same.
TEST(ScaledHere, GivesTheSizeAskedInTheFormatDrawnFastestAndKeepsAFlatColour) {
    const struct {
        QSize from;
        QSize to;
        QImage::Format format;
        QImage::Format given;
    } cases[] = {
        {{640, 360}, {299, 168}, QImage::Format_RGBX8888, QImage::Format_RGB32},
        {{640, 360}, {320, 180}, QImage::Format_RGBX8888, QImage::Format_RGB32},
        {{640, 360}, {640, 360}, QImage::Format_RGBX8888, QImage::Format_RGB32},
        {{641, 361}, {3, 2}, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied},
        {{100, 50}, {300, 150}, QImage::Format_RGB32, QImage::Format_RGB32},
        {{1, 1}, {4, 4}, QImage::Format_RGBA8888_Premultiplied, QImage::Format_ARGB32_Premultiplied},
        {{640, 20}, {100, 10}, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        QImage image(c.from, c.format);
        image.fill(QColor(10, 200, 90));
        // The target size counts pixels, so a ratio of 2 is carried over to the result without
        // changing its size.
        image.setDevicePixelRatio(2);
        const QImage scaled = scaledHere(image, c.to);
        ASSERT_EQ(scaled.size(), c.to) << c.from.width() << " to " << c.to.width();
        EXPECT_EQ(scaled.format(), c.given) << c.from.width() << " to " << c.to.width();
        EXPECT_EQ(scaled.devicePixelRatio(), 2);
        // Every pixel is compared, edges included: weights that don't add up to a whole, or a read
        // past the border, would change the flat colour there.
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x) ASSERT_EQ(scaled.pixel(x, y), image.pixel(0, 0)) << x << "," << y;
    }
    // A target with an empty side, or a null source, gives a null image.
    EXPECT_TRUE(scaledHere(QImage(8, 8, QImage::Format_RGB32), QSize(0, 4)).isNull());
    EXPECT_TRUE(scaledHere(QImage(), QSize(4, 4)).isNull());
}

// A picture with detail in both directions, scaled down, in half and up,
// lies where Qt's own smooth scaling puts it: a shift of half a pixel or a
// channel mixed up would leave it several levels off on average.
TEST(ScaledHere, LandsWhereQtsSmoothScalingDoes) {
    // Red varies only across, green only down, and blue climbs from 0 to 255 over the width, so
    // swapped channels or axes can't cancel out.
    QImage image(640, 360, QImage::Format_RGBX8888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(
                x, y,
                QColor(int(127.5 + 127 * std::sin(x / 7.0)), int(127.5 + 127 * std::sin(y / 9.0)), (x * 255) / 639));
    for (const QSize to : {QSize(299, 168), QSize(320, 180), QSize(150, 84), QSize(900, 506)}) {
        const QImage ours = scaledHere(image, to);
        const QImage qts = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const QColor a = ours.pixelColor(x, y), b = qts.pixelColor(x, y);
                difference +=
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        // The sum covers three channels of each pixel, so this is the mean error per channel, in
        // levels of 255.
        EXPECT_LT(difference / (3.0 * to.width() * to.height()), 2.0) << to.width() << " × " << to.height();
    }
}

} // namespace
} // namespace tarnix
