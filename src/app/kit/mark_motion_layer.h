#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>
#include <array>
#include <memory>
#include <utility>

#include "app/kit/task_clock.h"

namespace tarnix {

// How the mark moves over its intro: each lane one property.
namespace MarkMotion {

struct Lane {
    double start = 0;
    double duration = 0;
    double from = 0;
    double to = 0;
    // Control points x1, y1, x2, y2 of a cubic Bezier from (0, 0) to (1, 1).
    std::array<float, 4> ease{};

    // `from` before the lane starts and `to` once it ends, whatever the ease.
    double value(double t) const;
};

inline constexpr double introDuration = 1.38;

inline constexpr Lane scale{0, 1.1, 0.965, 1.0, {0.22f, 1.0f, 0.36f, 1.0f}};
inline constexpr Lane opacity{0.7, 0.3, 0.45, 1.0, {0.33f, 1.0f, 0.68f, 1.0f}};
inline constexpr Lane gateStroke{0, 0.66, 0, 1, {0.4f, 0.0f, 0.2f, 1.0f}};
inline constexpr Lane playStroke{0.42, 0.3, 0, 1, {0.3f, 0.0f, 0.2f, 1.0f}};
inline constexpr Lane glowRise{0.7, 0.26, 0, 1, {0.33f, 1.0f, 0.68f, 1.0f}};
inline constexpr Lane glowFall{0.96, 0.42, 1, 0.32, {0.37f, 0.0f, 0.63f, 1.0f}};

// The glow level of the intro at t: rising, then settling.
double glow(double t);

} // namespace MarkMotion

// The application's mark, drawn on as by a pen: a square with one cut corner
// (the gate) and a play triangle, stroked in amber, with a glow that flares
// and settles. The splash and the About window show it. Painted with QPainter; the intro
// and the breath move a time through the clock's alarms and paint the pose
// of that time, so a test moving a manual clock sees every frame.
class MarkMotionLayer final : public QWidget {
public:
    // What one shape draws now.
    struct Shape {
        // The share of the polyline's length drawn, from its first point.
        double strokeEnd = 1;
        double opacity = 1;
        double shadowRadius = 0;
        double shadowOpacity = 0;
    };

    explicit MarkMotionLayer(QWidget* parent = nullptr, TaskClock* clock = nullptr);
    ~MarkMotionLayer() override;

    static QColor markColor() { return QColor::fromRgbF(0.91373f, 0.62745f, 0.23529f, 1.0f); }

    // The still pose of that moment of the intro; stops every animation.
    void show(double t);
    using QWidget::show;
    // The intro from its start.
    void play();
    // One slow rise and fall of the glow, after the intro.
    void breathe();
    bool animating() const;

    const Shape& gateShape() const { return gate_; }
    const Shape& playShape() const { return play_; }
    double scale() const { return scale_; }
    // The size of one grid unit: the shorter side over 27.5.
    double unit() const;
    // The square the mark fills, centred in the widget and unscaled.
    QRectF markRect() const;
    // Each shape's polyline in widget coordinates (y down), unscaled.
    QPolygonF gatePath() const;
    QPolygonF playPath() const;

    // The wordmark scaled to that height, and the width it then takes. The
    // brand's own outline was never supplied: this is "Tarnix" set in the
    // theme's font and scaled to the height.
    static std::pair<QPainterPath, double> wordmarkPath(double height);

    // The first share of a polyline's length.
    static QPolygonF strokedPart(const QPolygonF& line, double share);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pose at a time of the running animation: the intro, then the
    // breath while one was asked for.
    void pose(double t);
    void step();

    TaskClock& clock_;
    Shape gate_;
    Shape play_;
    double scale_ = 1;
    bool breathing_ = false;
    // While animating: when time 0 was, and the next frame's alarm.
    double startedAt_ = 0;
    std::unique_ptr<TaskClock::Alarm> frame_;
};

} // namespace tarnix
