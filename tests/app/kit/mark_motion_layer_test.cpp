/*
 * Checks the animated mark at three levels: the lanes that turn a time into a value, still poses
 * set with show, and the intro and breath driven by a clock. Poses are read both from the layer's
 * shapes and from its painted pixels. A ManualClock moves time by hand, so no test waits for real
 * time to pass.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/kit/mark_motion_layer.h"
#include "app/kit/task_clock.h"

namespace tarnix {
namespace {

// The mark as painted, on a black ground.
QImage painted(MarkMotionLayer& layer) {
    QImage image(layer.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // With DrawChildren alone the widget's own background isn't drawn, so the black fill stays as
    // the ground.
    layer.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The columns holding a pixel that is more red than blue: the amber.
std::pair<int, int> amberColumns(const QImage& image) {
    // An image without amber leaves these start values, so a last column of -1 means that none was
    // found.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Both margins keep out black, greys and very faint traces of glow.
            if (pixel.red() > 40 && pixel.red() > pixel.blue() + 20) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return {first, last};
}

TEST(MarkMotion, LanesHoldTheirEndsOutsideTheirTimeWhateverTheEase) {
    // Exact equality is meant here: outside its time a lane has to return its end itself, not a
    // result of the easing that comes close to it. Distances from the start value are used below
    // because a lane may rise or fall.
    const MarkMotion::Lane lanes[] = {MarkMotion::scale,      MarkMotion::opacity,  MarkMotion::gateStroke,
                                      MarkMotion::playStroke, MarkMotion::glowRise, MarkMotion::glowFall};
    for (const MarkMotion::Lane& lane : lanes) {
        EXPECT_EQ(lane.value(lane.start - 0.5), lane.from);
        EXPECT_EQ(lane.value(lane.start), lane.from);
        EXPECT_EQ(lane.value(lane.start + lane.duration), lane.to);
        EXPECT_EQ(lane.value(lane.start + lane.duration + 3), lane.to);
        // Halfway is strictly between the two ends.
        const double middle = lane.value(lane.start + lane.duration / 2);
        EXPECT_GT(std::abs(middle - lane.from), 0.0);
        EXPECT_LT(std::abs(middle - lane.from), std::abs(lane.to - lane.from));
    }
    // A linear ease gives the share of the time passed.
    const MarkMotion::Lane linear{1, 2, 10, 20, {0, 0, 1, 1}};
    // The lane starts at 1 and lasts 2, so at 1.5 a quarter has passed: 10 + 0.25 × (20 − 10) =
    // 12.5.
    EXPECT_NEAR(linear.value(1.5), 12.5, 1e-3);
}

TEST(MarkMotionLayer, StillPosesAlongTheIntro) {
    MarkMotionLayer layer;
    layer.resize(110, 110);
    const double u = layer.unit();
    // A side of 110 gives a unit of 4, so the square is 27.5 units wide. Lengths such as the
    // glow's radius scale with it.
    EXPECT_DOUBLE_EQ(u, 4.0);

    layer.show(0.0);
    EXPECT_DOUBLE_EQ(layer.scale(), 0.965);
    for (const auto* shape : {&layer.gateShape(), &layer.playShape()}) {
        EXPECT_DOUBLE_EQ(shape->opacity, 0.45);
        EXPECT_EQ(shape->strokeEnd, 0.0);
        EXPECT_EQ(shape->shadowRadius, 0.0);
        EXPECT_EQ(shape->shadowOpacity, 0.0);
    }
    EXPECT_EQ(amberColumns(painted(layer)).second, -1) << "nothing is drawn at the start";

    // The gate is being drawn; the play mark starts at 0.42.
    layer.show(0.3);
    // At 0.3 the gate is partly drawn and already shows amber, while the play mark hasn't begun.
    EXPECT_GT(layer.gateShape().strokeEnd, 0.0);
    EXPECT_LT(layer.gateShape().strokeEnd, 1.0);
    EXPECT_EQ(layer.playShape().strokeEnd, 0.0);
    EXPECT_GE(amberColumns(painted(layer)).second, 0);

    // From 0.96 the glow settles from its flare.
    layer.show(0.96);
    EXPECT_NEAR(layer.gateShape().shadowOpacity, 0.55, 1e-9);
    layer.show(1.2);
    EXPECT_LT(layer.gateShape().shadowOpacity, 0.55);
    // The glow falls from 0.55 to 0.176, and at 1.2 it must lie strictly between the two.
    EXPECT_GT(layer.gateShape().shadowOpacity, 0.176);

    layer.show(MarkMotion::introDuration);
    EXPECT_EQ(layer.scale(), 1.0);
    for (const auto* shape : {&layer.gateShape(), &layer.playShape()}) {
        EXPECT_EQ(shape->strokeEnd, 1.0);
        EXPECT_EQ(shape->opacity, 1.0);
        // At this size the resting radius is 0.512 × 4 = 2.048 pixels.
        EXPECT_NEAR(shape->shadowRadius, 0.512 * u, 1e-9);
        EXPECT_NEAR(shape->shadowOpacity, 0.176, 1e-9);
    }
}

TEST(MarkMotionLayer, AWideLayerKeepsTheMarkSquareAndCentred) {
    MarkMotionLayer layer;
    layer.resize(100, 40);
    layer.show(MarkMotion::introDuration);
    // The square takes the shorter side, 40, and is centred in the longer: (100 − 40) / 2 = 30.
    EXPECT_EQ(layer.markRect(), QRectF(30, 0, 40, 40));
    const QRectF gate = layer.gatePath().boundingRect();
    EXPECT_NEAR(gate.width(), gate.height(), 1e-6);
    EXPECT_NEAR(gate.center().x(), 50, 1e-6);
    // Even with its glow the paint stays over the square.
    const auto [first, last] = amberColumns(painted(layer));
    // The square covers columns 30 to 69, so these bounds leave the glow about four pixels on
    // either side.
    EXPECT_GE(first, 26);
    EXPECT_LE(last, 74);
    EXPECT_GT(last - first, 25);
}

TEST(MarkMotionLayer, StrokeEndCutsAtAShareOfTheLength) {
    // The line is 10 + 30 = 40 long. A share of 0.25 ends exactly on the corner, which must not
    // appear twice; 0.5 is 20 long, so it turns the corner and goes 10 down.
    const QPolygonF line{{0, 0}, {10, 0}, {10, 30}};
    EXPECT_TRUE(MarkMotionLayer::strokedPart(line, 0).isEmpty());
    EXPECT_EQ(MarkMotionLayer::strokedPart(line, 0.25), (QPolygonF{{0, 0}, {10, 0}}));
    EXPECT_EQ(MarkMotionLayer::strokedPart(line, 0.5), (QPolygonF{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(MarkMotionLayer::strokedPart(line, 1), line);
}

TEST(MarkMotionLayer, TheIntroAndBreathRunOnTheClock) {
    ManualClock clock;
    MarkMotionLayer layer(nullptr, &clock);
    layer.resize(55, 55);
    layer.play();
    // Asked for while the intro still runs, the breath must not disturb it: the strokes below are
    // where the intro alone would have them.
    layer.breathe();
    EXPECT_TRUE(layer.animating());
    clock.advance(0.3);
    EXPECT_GT(layer.gateShape().strokeEnd, 0.0);
    EXPECT_EQ(layer.playShape().strokeEnd, 0.0);
    // The top of the breath: glow 0.78.
    clock.advance(MarkMotion::introDuration + 1.3 - 0.3);
    // The clock now stands 1.3 past the intro's end, and 0.78 of the full 0.55 is 0.429.
    EXPECT_NEAR(layer.gateShape().shadowOpacity, 0.429, 2e-3);
    clock.advance(3);
    EXPECT_FALSE(layer.animating());
    EXPECT_NEAR(layer.gateShape().shadowOpacity, 0.176, 1e-6);
    EXPECT_EQ(layer.playShape().strokeEnd, 1.0);

    layer.play();
    layer.show(0.5);
    EXPECT_FALSE(layer.animating()) << "a still pose stops the intro";
}

TEST(MarkMotionLayer, TheWordmarkTakesTheHeightAsked) {
    const auto [path, width] = MarkMotionLayer::wordmarkPath(19);
    // The path starts at a top of 0 and the returned width is that of its bounds, so a caller can
    // place it without measuring it again.
    EXPECT_NEAR(path.boundingRect().height(), 19, 1e-6);
    EXPECT_NEAR(path.boundingRect().width(), width, 1e-6);
    EXPECT_NEAR(path.boundingRect().top(), 0, 1e-6);
    EXPECT_GT(width, 40);
}

} // namespace
} // namespace tarnix
