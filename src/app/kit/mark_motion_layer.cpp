/*
 * Draws the mark as two polylines whose drawn share, opacity and glow all follow from one time.
 * play() and breathe() set when time 0 was and ask the clock for a frame; step() turns the clock
 * into a time, has pose() fill gate_, play_ and scale_, and asks for the next frame until the end.
 * paintEvent() only reads those fields. frame_ holds the pending alarm and also tells whether an
 * animation is running.
 */
#include "app/kit/mark_motion_layer.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "app/kit/theme.h"

namespace tarnix {

namespace MarkMotion {

namespace {

// One coordinate of a cubic Bezier from 0 to 1 with inner control values a and b; the term for the
// start point is zero and left out.
double bezier(double s, double a, double b) {
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

// The breath after the intro moves the glow between these two levels.
constexpr Lane breathRise{0, 1.3, 0.32, 0.78, {0.37f, 0.0f, 0.63f, 1.0f}};

} // namespace

// The ease gives time as x(s) and progress as y(s), so s is first found by halving until x(s) is
// the elapsed share. For gateStroke at 0.33 the share is 0.5; s = 0.5 gives x = 0.35, too little,
// so s = 0.75 comes next. This needs x1 and x2 within 0 to 1, where x never falls. A zero duration
// returns before the division.
double Lane::value(double t) const {
    if (t <= start) return from;
    if (t >= start + duration) return to;
    const double p = (t - start) / duration;
    double low = 0;
    double high = 1;
    double s = p;
    for (int step = 0; step < 24; ++step) {
        const double x = bezier(s, ease[0], ease[2]);
        if (std::abs(x - p) < 0.00001) break;
        if (x < p)
            low = s;
        else
            high = s;
        s = (low + high) / 2;
    }
    return from + bezier(s, ease[1], ease[3]) * (to - from);
}

// The lanes meet at 0.96 with level 1, and the fall ends at 1.38 on 0.32, where the breath starts:
// changing one alone makes the glow jump.
double glow(double t) { return t < glowFall.start ? glowRise.value(t) : glowFall.value(t); }

} // namespace MarkMotion

namespace {

// The grid the mark is drawn on, 27.5 units a side, y counted down.
constexpr double gridSide = 27.5;
constexpr double frameSeconds = 1.0 / 60;
// Up and down, each as long as breathRise; pose() uses the same 1.3.
constexpr double breathSeconds = 2 * 1.3;

// Both outlines run 2.5 units, one stroke width, past their starting point, so that corner gets a
// join instead of two flat ends.
constexpr QPointF gatePoints[] = {{18, 0}, {25, 7}, {25, 25}, {0, 25}, {0, 0}, {18, 0}, {19.7678, 1.7678}};
constexpr QPointF playPoints[] = {{9.75, 9}, {9.75, 16}, {15.75, 12.5}, {9.75, 9}, {9.75, 11.5}};

// The 1.25 is half the stroke width: points from 0 to 25 land on 1.25 to 26.25, and the stroke's
// outer edge just fills the 27.5 grid.
template <std::size_t N>
QPolygonF onGrid(const QPointF (&points)[N], const QRectF& square, double u) {
    QPolygonF line;
    for (const QPointF& point : points)
        line << square.topLeft() + QPointF(u * (point.x() + 1.25), u * (point.y() + 1.25));
    return line;
}

} // namespace

MarkMotionLayer::MarkMotionLayer(QWidget* parent, TaskClock* clock)
    : QWidget(parent), clock_(clock ? *clock : TaskClock::continuous()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MarkMotionLayer::~MarkMotionLayer() = default;

double MarkMotionLayer::unit() const { return std::min(width(), height()) / gridSide; }

QRectF MarkMotionLayer::markRect() const {
    const double side = gridSide * unit();
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QPolygonF MarkMotionLayer::gatePath() const { return onGrid(gatePoints, markRect(), unit()); }
QPolygonF MarkMotionLayer::playPath() const { return onGrid(playPoints, markRect(), unit()); }

void MarkMotionLayer::show(double t) {
    frame_.reset();
    breathing_ = false;
    pose(t);
}

void MarkMotionLayer::pose(double t) {
    scale_ = MarkMotion::scale.value(t);
    double g = MarkMotion::glow(t);
    if (breathing_ && t > MarkMotion::introDuration) {
        // At 1.8 seconds into the breath the level is that of 2.6 - 1.8 = 0.8 on the rise.
        const double since = t - MarkMotion::introDuration;
        // Up, then the same curve back down.
        g = MarkMotion::breathRise.value(since <= 1.3 ? since : std::max(0.0, breathSeconds - since));
    }
    const double o = MarkMotion::opacity.value(t);
    const double u = unit();
    gate_ = {MarkMotion::gateStroke.value(t), o, g * 1.6 * u, g * 0.55};
    play_ = {MarkMotion::playStroke.value(t), o, g * 1.6 * u, g * 0.55};
    update();
}

void MarkMotionLayer::play() {
    breathing_ = false;
    startedAt_ = clock_.now();
    pose(0);
    frame_ = clock_.after(frameSeconds, [this] { step(); });
}

void MarkMotionLayer::breathe() {
    breathing_ = true;
    // A running intro keeps its start and its alarm; step() then finds the end moved from 1.38 to
    // 3.98.
    if (!frame_) {
        // Without a running intro the breath starts from the final pose.
        startedAt_ = clock_.now() - MarkMotion::introDuration;
        frame_ = clock_.after(frameSeconds, [this] { step(); });
    }
}

bool MarkMotionLayer::animating() const { return frame_ != nullptr; }

void MarkMotionLayer::step() {
    const double end = MarkMotion::introDuration + (breathing_ ? breathSeconds : 0);
    // Capped so that a late alarm still lands on the exact final pose.
    const double t = std::min(clock_.now() - startedAt_, end);
    pose(t);
    // The alarm that called this is spent: the next frame takes its place.
    frame_ = t < end ? clock_.after(frameSeconds, [this] { step(); }) : nullptr;
}

// For segments of 3 and 5 and a share of 0.5, 4 of 8 are drawn: the first whole, then a fifth of
// the second. A segment of no length is always taken whole, so nothing divides by zero.
QPolygonF MarkMotionLayer::strokedPart(const QPolygonF& line, double share) {
    if (line.size() < 2 || share <= 0) return {};
    double total = 0;
    for (qsizetype i = 1; i < line.size(); ++i) total += QLineF(line[i - 1], line[i]).length();
    double left = std::min(share, 1.0) * total;
    QPolygonF part{line[0]};
    for (qsizetype i = 1; i < line.size() && left > 0; ++i) {
        const QLineF segment(line[i - 1], line[i]);
        if (segment.length() <= left) {
            part << line[i];
            left -= segment.length();
        } else {
            part << segment.pointAt(left / segment.length());
            left = 0;
        }
    }
    return part;
}

std::pair<QPainterPath, double> MarkMotionLayer::wordmarkPath(double height) {
    QFont font = Theme::titleFont();
    font.setWeight(QFont::DemiBold);
    QPainterPath text;
    text.addText(0, 0, font, "Tarnix");
    const QRectF bounds = text.boundingRect();
    if (bounds.height() <= 0) return {{}, 0};
    const double factor = height / bounds.height();
    // The later call acts on the points first: the outline moves to the origin, then is scaled.
    QTransform place;
    place.scale(factor, factor);
    place.translate(-bounds.left(), -bounds.top());
    return {place.map(text), bounds.width() * factor};
}

void MarkMotionLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = markRect().center();
    // Scales about the mark's centre, so it grows in place.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    const double u = unit();
    const auto draw = [&](const QPolygonF& line, const Shape& shape, Qt::PenJoinStyle join) {
        const QPolygonF drawn = strokedPart(line, shape.strokeEnd);
        if (drawn.size() < 2 || shape.opacity <= 0) return;
        QColor colour = markColor();
        // The glow: wider, fainter strokes under the line, fading outwards.
        if (shape.shadowRadius > 0 && shape.shadowOpacity > 0) {
            constexpr int rings = 5;
            // From the widest ring, reaching the full shadow radius on each side, to the
            // narrowest; the alpha factor rises from 1/12 to 5/12, and the overlap adds to it near
            // the line.
            for (int ring = rings; ring >= 1; --ring) {
                colour.setAlphaF(float(shape.shadowOpacity * shape.opacity * (1.0 - double(ring) / (rings + 1)) / 2));
                painter.setPen(QPen(colour, 2.5 * u + 2 * shape.shadowRadius * ring / rings, Qt::SolidLine, Qt::FlatCap,
                                    Qt::RoundJoin));
                painter.drawPolyline(drawn);
            }
        }
        colour.setAlphaF(float(shape.opacity));
        painter.setPen(QPen(colour, 2.5 * u, Qt::SolidLine, Qt::FlatCap, join));
        painter.drawPolyline(drawn);
    };
    draw(gatePath(), gate_, Qt::MiterJoin);
    draw(playPath(), play_, Qt::RoundJoin);
}

} // namespace tarnix
