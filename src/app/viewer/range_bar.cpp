/*
 * Paints a clip's timeline and turns presses and drags on it into seeks, new range points or a
 * dragged-out item. Times map linearly onto the width through xOf and timeOf. Painting, cursor and
 * grabbing all take the range's ends from shownIn and shownOut, so they agree on which points
 * count. A press fills press_ and, close to a bracket, also grabbed and held_; moves and the
 * release choose their path by these. With a duration of zero or less the bar paints only its
 * empty frame and starts no press.
 */
#include "app/viewer/range_bar.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/kit/accessible_role.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

void fillTriangle(QPainter& painter, QPointF a, QPointF b, QPointF c, const QColor& colour) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, colour);
}

} // namespace

RangeBar::RangeBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAccessibleName("Position, in and out");
    setAccessibleRole(*this, QAccessible::Slider);
}

void RangeBar::setPlayhead(double seconds) {
    // Compares whole pixels, so playback repaints only when the line would move: on a 600 wide bar
    // over a 60 s clip, going from 10.00 to 10.04 s stays at pixel 100 and draws nothing.
    const double before = std::round(xOf(playhead_));
    playhead_ = seconds;
    if (duration > 0 && std::round(xOf(seconds)) != before) update();
}

void RangeBar::setHit(std::optional<double> seconds) {
    hit_ = seconds;
    update();
}

void RangeBar::setMoments(std::vector<double> moments) {
    if (moments == moments_) return;
    moments_ = std::move(moments);
    update();
}

void RangeBar::setNotes(std::vector<double> notes) {
    if (notes == notes_) return;
    notes_ = std::move(notes);
    update();
}

void RangeBar::setHasKeyboard(bool on) {
    if (on == hasKeyboard_) return;
    hasKeyboard_ = on;
    update();
}

void RangeBar::setAccessibilityValue(const QString& value) {
    accessibilityValue = value;
    setAccessibleDescription(value);
}

void RangeBar::setMarks(double duration, std::optional<TimeRange> shot, std::optional<double> in,
                        std::optional<double> out, std::optional<TimeRange> hint) {
    this->duration = duration;
    this->shot = shot;
    inPoint = in;
    outPoint = out;
    this->hint = hint;
    update();
    // Where the pointer is takes a round trip to the display server, which
    // a busy machine draws out while results are walked: only a bar under
    // the pointer asks.
    if (underMouse())
        updateCursor(mapFromGlobal(QCursor::pos()));
    else
        unsetCursor();
    // Told on every call, even with the same range, and after the fields are stored, so a listener
    // can read the bar's new state.
    if (onRange) onRange(currentRange(), inPoint.has_value() && outPoint.has_value());
}

// Each end falls back on its own: with in set at 12 and a hint of 10 to 15, the bar shows 12 to
// 15.
std::optional<double> RangeBar::shownIn() const {
    if (inPoint) return inPoint;
    if (hint) return hint->start;
    return std::nullopt;
}

std::optional<double> RangeBar::shownOut() const {
    if (outPoint) return outPoint;
    if (hint) return hint->end;
    return std::nullopt;
}

std::optional<TimeRange> RangeBar::currentRange() const {
    const std::optional<double> in = shownIn();
    const std::optional<double> out = shownOut();
    // An empty or reversed pair counts as no range: in at 16 with a hint ending at 15 leaves
    // nothing to grab or drag out, though both brackets are still painted.
    if (!in || !out || !(*in < *out)) return std::nullopt;
    return TimeRange{*in, *out};
}

double RangeBar::xOf(double seconds) const {
    if (duration <= 0) return 0;
    return seconds / duration * width();
}

double RangeBar::timeOf(double x) const {
    // The width is raised to 1 so that a bar without any cannot divide by zero. Positions past
    // either end, which a drag can deliver, stop at 0 or at the duration.
    return std::clamp(duration * x / std::max(width(), 1), 0.0, std::max(duration, 0.0));
}

std::vector<QRectF> RangeBar::cursorRects() const {
    const std::optional<TimeRange> range = currentRange();
    if (duration <= 0 || !range) return {};
    // Reaches 7 to each side, the distance within which a press grabs a bracket; change the two
    // together.
    return {QRectF(xOf(range->start) - 7, 0, 14, height()), QRectF(xOf(range->end) - 7, 0, 14, height())};
}

void RangeBar::updateCursor(QPointF pointer) {
    const std::vector<QRectF> rects = cursorRects();
    const bool onBracket =
        std::any_of(rects.begin(), rects.end(), [&](const QRectF& r) { return r.contains(pointer); });
    if (onBracket)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void RangeBar::paintEvent(QPaintEvent*) {
    ++paints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, Theme::panel().resolve());
    if (duration <= 0) {
        painter.strokePath(shape, QPen(Theme::hairline().resolve(), 1));
        return;
    }
    painter.save();
    // Cuts the full-height parts at the rounded corners. The clip is lifted before the outline is
    // stroked, which would otherwise lose the outer half of its width.
    painter.setClipPath(shape);
    paintShot(painter);
    paintRange(painter);
    paintBrackets(painter);
    paintMarkers(painter);
    paintPlayhead(painter);
    painter.restore();

    if (hasKeyboard_)
        painter.strokePath(shape, QPen(Theme::accent().resolve(), 1.5));
    else
        painter.strokePath(shape, QPen(Theme::hairline().resolve(), 1));
}

void RangeBar::paintShot(QPainter& painter) const {
    if (!shot) return;
    const double h = height();
    const double x0 = xOf(shot->start);
    // At least 2 wide, so that a very short shot in a long clip still shows both of its edges.
    const double extent = std::max(xOf(shot->end) - x0, 2.0);
    painter.fillRect(QRectF(x0, 0, extent, h), QColor(255, 255, 255, 15));
    const QColor edge(255, 255, 255, 41);
    painter.fillRect(QRectF(x0, 0, 1, h), edge);
    painter.fillRect(QRectF(x0 + extent - 1, 0, 1, h), edge);
}

void RangeBar::paintRange(QPainter& painter) const {
    const std::optional<double> in = shownIn();
    const std::optional<double> out = shownOut();
    if (!in || !out) return;
    const double w = width();
    const double h = height();
    const QColor mark = Theme::amber().resolve();
    // Widened to 6 when shorter, then moved left if it would run past the end: on a 600 wide bar,
    // an in point at x 598 gives a band from 594 to 600.
    const double wide = std::max(xOf(*out) - xOf(*in), 6.0);
    const double left = std::min(w - wide, xOf(*in));
    const QRectF range(left, 0, wide, h);
    const bool marked = inPoint.has_value() && outPoint.has_value();
    if (marked) {
        painter.fillRect(range, Theme::amberWash().resolve());
    } else {
        painter.fillRect(range, withAlpha(mark, 0.08));
        QPen dashed(withAlpha(mark, 0.85), 1);
        dashed.setDashPattern({3, 3});
        dashed.setDashOffset(0);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(range.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::max(*out - *in, 0.0));
    const QString length = QString::fromUtf8(text);
    painter.setFont(Theme::smallDigitsFont());
    const QFontMetricsF metrics(painter.font());
    const double textWidth = metrics.horizontalAdvance(length);
    // Inside the range where it fits, else after it, else before it.
    std::optional<double> x;
    // For a text 30 wide the range must be over 46 to hold it; beside the range it needs over 40
    // free, 6 of them the gap. Where none of the three fits, the length is left out.
    if (textWidth + 16 < wide)
        x = left + 7;
    else if (left + wide + textWidth + 10 < w)
        x = left + wide + 6;
    else if (left - textWidth - 10 > 0)
        x = left - textWidth - 6;
    if (!x) return;
    painter.setPen(marked ? Theme::amberLight().resolve() : Theme::text().resolve());
    painter.drawText(QRectF(*x, 0, textWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter, length);
}

void RangeBar::paintBrackets(QPainter& painter) const {
    const double h = height();
    const QColor mark = Theme::amber().resolve();
    // The in bracket opens to the right, the out bracket to the left.
    const auto bracket = [&](double value, bool isIn, bool set) {
        const double x = xOf(value);
        // A bracket lies on the inner side of its time. At x 100 a set in point covers 100 to 102
        // with feet to 105, a set out point 98 to 100 with feet from 95. One taken from the hint
        // is 1 thick and paler.
        const double foot = isIn ? x : x - 5;
        const double thick = set ? 2 : 1;
        const QColor colour = set ? mark : withAlpha(mark, 0.85);
        painter.fillRect(QRectF(isIn ? x : x - thick, 0, thick, h), colour);
        painter.fillRect(QRectF(foot, h - thick, 5, thick), colour);
        painter.fillRect(QRectF(foot, 0, 5, thick), colour);
    };
    const std::optional<double> in = shownIn();
    const std::optional<double> out = shownOut();
    if (in) bracket(*in, true, inPoint.has_value());
    if (out) bracket(*out, false, outPoint.has_value());
}

void RangeBar::paintMarkers(QPainter& painter) const {
    const double h = height();
    const QColor secondary = Theme::secondary().resolve();
    for (const double moment : moments_) {
        // The hit is drawn larger below, so its own moment is skipped here. The comparison is
        // exact: it matches only when both setters were given the very same value.
        if (hit_ && moment == *hit_) continue;
        const double x = xOf(moment);
        fillTriangle(painter, {x - 3, h}, {x + 3, h}, {x, h - 5}, secondary);
    }
    if (hit_) {
        const double x = xOf(*hit_);
        fillTriangle(painter, {x - 4, h}, {x + 4, h}, {x, h - 6}, Theme::text().resolve());
    }
    for (const double note : notes_) {
        QPainterPath pill;
        pill.addRoundedRect(QRectF(xOf(note) - 1.5, 0, 3, 6), 1.5, 1.5);
        painter.fillPath(pill, secondary);
    }
}

void RangeBar::paintPlayhead(QPainter& painter) const {
    const QColor primary = Theme::text().resolve();
    const double x = xOf(playhead_);
    painter.fillRect(QRectF(x - 1, 0, 2, height()), primary);
    fillTriangle(painter, {x - 4, 0}, {x + 4, 0}, {x, 5}, primary);
}

void RangeBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || duration <= 0) return;
    const QPointF pointer = event->position();
    const double t = timeOf(pointer.x());
    const std::optional<TimeRange> range = currentRange();
    // Stored for a bracket grab too, though moves then go by grabbed. A press exactly on either
    // end does not count as inside.
    press_ = Press{pointer, range && t > range->start && t < range->end, false, false};
    if (range) {
        const double toIn = std::abs(xOf(range->start) - pointer.x());
        const double toOut = std::abs(xOf(range->end) - pointer.x());
        if (std::min(toIn, toOut) <= 7) {
            // A tie falls halfway between close brackets: at 100 and 110, a press at 105 is 5 from
            // both and not left of the in point, so it takes the out point.
            const Bracket nearer = toIn < toOut                      ? Bracket::inPoint
                                   : toOut < toIn                    ? Bracket::outPoint
                                   : pointer.x() < xOf(range->start) ? Bracket::inPoint
                                                                     : Bracket::outPoint;
            grabbed = nearer;
            // A copy of its own, so marks set by a callback during the drag cannot shift the pair
            // being dragged. It may come from the hint; the first move then writes both points,
            // which turns the hint's range into a marked one.
            held_ = Held{range->start, range->end};
            // Seeks to the bracket's own time, not the pointer's, so a press a few pixels off does
            // not shift the position.
            if (onSeek) onSeek(nearer == Bracket::inPoint ? range->start : range->end, true);
            return;
        }
    }
    if (onSeek) onSeek(t, true);
}

void RangeBar::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pointer = event->position();
    if (!(event->buttons() & Qt::LeftButton)) {
        updateCursor(pointer);
        return;
    }
    if (duration <= 0) return;
    if (press_ && !grabbed) {
        if (press_->out) return;
        const double dx = std::abs(pointer.x() - press_->at.x());
        const double dy = std::abs(pointer.y() - press_->at.y());
        // A steep move drags the range out: 2 across and 8 down does, while 5 across and 4 down
        // scrubs. Once a press counts as scrubbing it can no longer become a drag. If dragOut
        // gives no item the move seeks as usual, and the next steep one asks again.
        if (press_->inRange && !press_->scrubbing && dy > 6 && dx < dy && dragOut) {
            if (std::optional<DragItem> item = dragOut()) {
                // Marked out before the drag starts, so moves and the release that reach the bar
                // afterwards neither seek nor ask for a second item.
                press_ = Press{press_->at, true, false, true};
                startDrag(std::move(*item), *this);
                return;
            }
        } else if (dx > 3) {
            press_->scrubbing = true;
        }
    }
    const double t = timeOf(pointer.x());
    if (grabbed && held_) {
        // The dragged end stops 0.04 s short of the other, which stays put: with out at 10,
        // pulling in to 12 leaves it at 9.96.
        if (*grabbed == Bracket::inPoint)
            held_->in = std::min(held_->out - 0.04, t);
        else
            held_->out = std::max(t, held_->in + 0.04);
        // Written straight to the fields so the bracket follows the pointer at once. This bypasses
        // setMarks, so the bar itself does not tell onRange here.
        inPoint = held_->in;
        outPoint = held_->out;
        update();
        if (onMarks) onMarks(held_->in, held_->out, false);
        if (onSeek) onSeek(*grabbed == Bracket::inPoint ? held_->in : held_->out, true);
        return;
    }
    if (onSeek) onSeek(t, true);
}

void RangeBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || duration <= 0) return;
    if (press_ && press_->out) {
        press_.reset();
        return;
    }
    if (grabbed && held_) {
        // Copied and cleared before the callbacks, so a listener that reads grabbed finds the drag
        // over. A bracket pressed and released without moving still reports its pair as final, the
        // hint's points included.
        const Held pair = *held_;
        const Bracket bracket = *grabbed;
        grabbed.reset();
        held_.reset();
        if (onMarks) onMarks(pair.in, pair.out, true);
        if (onSeek) onSeek(bracket == Bracket::inPoint ? pair.in : pair.out, false);
        updateCursor(event->position());
    } else if (onSeek) {
        onSeek(timeOf(event->position().x()), false);
    }
    press_.reset();
}

} // namespace tarnix
