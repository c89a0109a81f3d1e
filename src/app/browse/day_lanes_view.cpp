/*
 * Draws a day of clips as lanes over one time axis, with the parts on top and a clock below, and
 * lets the user zoom, pan and pick a stretch of time. The axis covers visible_, or the whole sheet
 * rounded to hours when that is empty. xPosition and timeAt map between time and pixels for
 * painting, mouse and gestures alike. Zooming and panning both end in setVisible, which holds the
 * span inside the full one. Clicks and part steps report through select, while a drag sets the
 * stretch as it moves and reports on release.
 */
#include "app/browse/day_lanes_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/browse/browse_dates.h"
#include "app/kit/theme.h"
#include "app/pieces/thumbnail_cache.h"

namespace tarnix {

namespace {

constexpr double tileSize = 160;

double seconds(Date date) { return date.secondsSince1970; }
Date plus(Date date, double by) { return Date{date.secondsSince1970 + by}; }

QColor withAlpha(const ThemeColor& colour, double alpha) {
    QColor made = colour.resolve();
    made.setAlphaF(float(made.alphaF() * alpha));
    return made;
}

} // namespace

QString gapText(double length) {
    // Whole minutes, rounded down: 3725 seconds are 62 minutes and read "1 h 2 min", while 59
    // seconds read "0 min".
    const auto minutes = std::int64_t(std::floor(length / 60));
    if (minutes < 60) return QString::number(minutes) + " min";
    return QString::number(minutes / 60) + " h " + QString::number(minutes % 60) + " min";
}

QString shotsText(std::int64_t count) { return QString::number(count) + (count == 1 ? " shot" : " shots"); }

DayLanesView::DayLanesView(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Day");
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayLanesView::setSheet(std::optional<DaySheet> sheet) {
    // The zoom survives a refreshed sheet with the same day and start; anything else returns to
    // the full span. This has to be worked out before the move below replaces the old sheet.
    const bool sameDay = sheet.has_value() == sheet_.has_value() &&
                         (!sheet || (sheet->day == sheet_->day && sheet->start == sheet_->start));
    sheet_ = std::move(sheet);
    if (!sameDay) visible_.reset();
    // The height hint depends on the lanes, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void DayLanesView::setPlayhead(std::optional<Date> playhead) {
    if (playhead == playhead_) return;
    playhead_ = playhead;
    update();
}

QSize DayLanesView::sizeHint() const {
    double height = lanesTop + bottomBand;
    if (sheet_)
        for (const DayLane& lane : sheet_->lanes) height += laneHeight(lane) + laneGap;
    return {QWidget::sizeHint().width(), int(std::ceil(height))};
}

QSize DayLanesView::minimumSizeHint() const { return {int(labelWidth) + 1, sizeHint().height()}; }

std::optional<Stretch> DayLanesView::fullSpan() const {
    if (!sheet_) return std::nullopt;
    const Date start = startOfHour(sheet_->start);
    // The hour that holds the end is shown whole: a sheet from 9:20 to 11:05 spans 9:00 to 12:00.
    // The check below keeps the length above zero, since xPosition divides by it.
    Date end = plus(startOfHour(sheet_->end), 3600);
    if (seconds(end) <= seconds(start)) end = plus(start, 3600);
    return Stretch{start, end};
}

std::optional<Stretch> DayLanesView::shownSpan() const { return visible_ ? visible_ : fullSpan(); }

// Kept at 1 or more, because timeAt and wheelEvent divide by it.
double DayLanesView::trackWidth() const { return std::max(width() - labelWidth, 1.0); }

double DayLanesView::xPosition(Date time) const {
    const std::optional<Stretch> shown = shownSpan();
    if (!shown) return labelWidth;
    const double length = seconds(shown->second) - seconds(shown->first);
    // Not clamped: times outside the span land beyond the track's edges, which is how drawLanes
    // finds the clips it can skip.
    return labelWidth + (seconds(time) - seconds(shown->first)) / length * trackWidth();
}

std::optional<Date> DayLanesView::timeAt(double x) const {
    const std::optional<Stretch> shown = shownSpan();
    if (!shown) return std::nullopt;
    // Clamped, so a drag past either edge gives the first or last moment shown. On a 600 pixel
    // track over 3 hours, 200 pixels in is one hour after the start.
    const double fraction = std::clamp((x - labelWidth) / trackWidth(), 0.0, 1.0);
    return plus(shown->first, (seconds(shown->second) - seconds(shown->first)) * fraction);
}

void DayLanesView::setVisible(Date start, Date end) {
    const std::optional<Stretch> full = fullSpan();
    if (!full) return;
    // A span that is too short grows at its end up to shortestSpan; after that the length is fixed
    // and the span slides to fit.
    const double length = std::max(seconds(end) - seconds(start), shortestSpan);
    if (seconds(full->second) - seconds(full->first) <= length) {
        // A span as long as the full one is kept as none, so the view follows the full span again
        // and wheelEvent passes scrolling on.
        visible_.reset();
    } else {
        // With a full span of 9:00 to 17:00, asking for 15:00 to 19:00 gives 13:00 to 17:00,
        // provided shortestSpan is no longer than those four hours. Sliding back can't pass the
        // full start, because the length is shorter than the full span here.
        double from = std::max(seconds(start), seconds(full->first));
        if (from + length > seconds(full->second)) from = seconds(full->second) - length;
        visible_ = Stretch{Date{from}, Date{from + length}};
    }
    update();
}

void DayLanesView::zoom(std::optional<Date> anchor, double factor) {
    const std::optional<Stretch> shown = shownSpan();
    if (!shown) return;
    const double length = seconds(shown->second) - seconds(shown->first);
    // The anchor becomes the middle of the new span rather than keeping its place on screen. A
    // factor of 0.5 around 12:00 on a 4 hour span asks for 11:00 to 13:00, which setVisible then
    // fits.
    const double centre = anchor ? seconds(*anchor) : seconds(shown->first) + length / 2;
    setVisible(Date{centre - factor * length / 2}, Date{centre + factor * length / 2});
}

void DayLanesView::zoomIn() {
    std::optional<Date> anchor = playhead_;
    // The middle of the picked stretch wins over the playhead; with neither, zoom takes the middle
    // of the shown span.
    if (stretch) anchor = Date{(seconds(stretch->first) + seconds(stretch->second)) / 2};
    zoom(anchor, 0.5);
}

void DayLanesView::stepPart(int delta) {
    if (!sheet_) return;
    std::vector<Stretch> candidates;
    for (const Chapter& part : sheet_->parts)
        if (part.start && part.end) candidates.push_back({*part.start, *part.end});
    if (candidates.empty()) return;
    // This start holds when no part is picked, or when the stretch matches none exactly, as after
    // a free drag. From a matching part the step stops at the ends: with three parts, +1 from
    // index 2 stays at 2, and select reports it again.
    int target = delta > 0 ? 0 : int(candidates.size()) - 1;
    if (stretch) {
        const auto found = std::find(candidates.begin(), candidates.end(), *stretch);
        if (found != candidates.end())
            target = std::clamp(int(found - candidates.begin()) + delta, 0, int(candidates.size()) - 1);
    }
    select(candidates[std::size_t(target)]);
}

void DayLanesView::select(std::optional<Stretch> chosen) {
    // Set before the callback, so a listener that reads the field sees the new value. The callback
    // runs even when the stretch has not changed.
    stretch = chosen;
    update();
    if (onStretch) onStretch(stretch);
}

std::vector<Date> DayLanesView::clockTicks(double* chosenStep) const {
    const std::optional<Stretch> shown = shownSpan();
    if (!shown) return {};
    const double length = seconds(shown->second) - seconds(shown->first);
    double step = 43200;
    // Takes the finest step that leaves ticks at least 70 pixels apart, or 12 hours if none does.
    // A 7 hour span on a 700 pixel track has room for 10: half hours would make 14, hours make 7,
    // so the step is an hour.
    for (const double candidate : {60.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 10800.0, 21600.0}) {
        if (length / candidate <= trackWidth() / 70) {
            step = candidate;
            break;
        }
    }
    if (chosenStep != nullptr) *chosenStep = step;
    // Counted from the local start of the day, so that an hour tick falls
    // on the local hour in zones that are not whole hours from UTC.
    const double origin = seconds(startOfDay(shown->first));
    std::vector<Date> ticks;
    // Begins at the first multiple of the step at or after the span's start: from 9:20 with an
    // hour step, 9.33 rounds up to 10, so the first tick is 10:00.
    for (double tick = origin + std::ceil((seconds(shown->first) - origin) / step) * step;
         tick <= seconds(shown->second); tick += step)
        ticks.push_back(Date{tick});
    return ticks;
}

void DayLanesView::paintEvent(QPaintEvent*) {
    const std::optional<Stretch> shown = shownSpan();
    if (!sheet_ || !shown) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // Holds the time layers off the names and the clock, which are drawn after the restore to
    // escape it. The order counts as well: gaps shade the lanes beneath them, and the stretch and
    // playhead go on top.
    painter.setClipRect(QRectF(labelWidth, 0, trackWidth(), height() - bottomBand));
    drawParts(painter, *shown);
    drawLanes(painter);
    drawGaps(painter);
    drawStretchAndPlayhead(painter, *shown);
    painter.restore();
    drawLaneNames(painter);
    drawClock(painter);
}

void DayLanesView::drawParts(QPainter& painter, const Stretch& shown) {
    const QColor secondary = Theme::secondary().resolve();
    for (std::size_t index = 0; index < sheet_->parts.size(); ++index) {
        const Chapter& part = sheet_->parts[index];
        if (!part.start || !part.end) continue;
        // Cut to the shown span, so the name of a part that began earlier starts at the track's
        // edge instead of out of sight.
        const double x0 = xPosition(Date{std::max(seconds(shown.first), seconds(*part.start))});
        const double x1 = xPosition(Date{std::min(seconds(shown.second), seconds(*part.end))});
        const QRectF block(x0, 0, std::max(x1 - x0, 2.0), partsHeight);
        QPainterPath shape;
        shape.addRoundedRect(block, 4, 4);
        // Alternating opacity tells touching parts apart.
        painter.fillPath(shape, withAlpha(Theme::raised(), index % 2 == 1 ? 0.55 : 1.0));
        if (block.width() > 40) {
            painter.save();
            painter.setClipRect(block.adjusted(6, 0, -6, 0), Qt::IntersectClip);
            painter.setFont(Theme::smallFont());
            painter.setPen(secondary);
            painter.drawText(block.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(part.name));
            painter.restore();
        }
    }
}

void DayLanesView::drawLanes(QPainter& painter) {
    const double track = trackWidth();
    double top = lanesTop;
    for (const DayLane& lane : sheet_->lanes) {
        const double laneHigh = laneHeight(lane);
        QPainterPath band;
        band.addRoundedRect(QRectF(labelWidth, top, track, laneHigh), 5, 5);
        painter.fillPath(band, Theme::panel().resolve());
        for (const DayClip& clip : lane.clips) {
            const double x0 = xPosition(clip.start);
            // At least 2 pixels, so that a very short clip can still be seen.
            const double wide = std::max(xPosition(clip.end) - x0, 2.0);
            // Blocks off the track would be clipped away: a zoomed-in day of
            // thousands of clips draws only the few it shows.
            if (x0 + wide < labelWidth || x0 > width()) continue;
            drawClip(painter, clip, QRectF(x0, top + 4, wide, laneHigh - 8));
        }
        top += laneHigh + laneGap;
    }
}

void DayLanesView::drawGaps(QPainter& painter) {
    painter.setFont(Theme::smallDigitsFont());
    for (const DayGap& gap : sheet_->gaps) {
        const double x0 = xPosition(gap.start);
        const QRectF shade(x0, lanesTop, xPosition(gap.end) - x0, height() - bottomBand - lanesTop);
        painter.fillRect(shade, withAlpha(Theme::background(), 0.7));
        const QString text = gapText(seconds(gap.end) - seconds(gap.start));
        // Measured in the font set above; a gap too narrow for its text plus 8 pixels keeps just
        // the shade.
        if (shade.width() > painter.fontMetrics().horizontalAdvance(text) + 8) {
            painter.setPen(Theme::tertiary().resolve());
            painter.drawText(shade, Qt::AlignCenter, text);
        }
    }
}

void DayLanesView::drawStretchAndPlayhead(QPainter& painter, const Stretch& shown) {
    const double high = height();
    if (stretch) {
        const double x0 = xPosition(stretch->first);
        const QRectF box(x0, 20, std::max(xPosition(stretch->second) - x0, 2.0), high - bottomBand - 20);
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        painter.fillPath(shape, withAlpha(Theme::accent(), 0.14));
        painter.setPen(QPen(Theme::accent().resolve(), 1.5));
        painter.drawPath(shape);
    }
    if (playhead_ && seconds(*playhead_) >= seconds(shown.first) && seconds(*playhead_) <= seconds(shown.second))
        painter.fillRect(QRectF(xPosition(*playhead_) - 0.75, partsHeight, 1.5, high - bottomBand - partsHeight),
                         Theme::text().resolve());
}

void DayLanesView::drawLaneNames(QPainter& painter) {
    const QColor secondary = Theme::secondary().resolve();
    const QFont small = Theme::smallDigitsFont();
    double top = lanesTop;
    for (const DayLane& lane : sheet_->lanes) {
        painter.setFont(Theme::emphasisFont());
        painter.setPen(Theme::text().resolve());
        const QFontMetricsF name(Theme::emphasisFont());
        // drawText places the baseline, so the ascent is added to put the text's top 3 or 4 pixels
        // below the lane's.
        painter.drawText(QPointF(0, top + (lane.audioOnly ? 3 : 4) + name.ascent()), QString::fromStdString(lane.name));
        if (!lane.audioOnly) {
            painter.setFont(small);
            painter.setPen(secondary);
            painter.drawText(QPointF(0, top + 21 + QFontMetricsF(small).ascent()), shotsText(lane.shotCount()));
        }
        // Has to equal laneHeight plus laneGap, by which drawLanes and the hit test move on, or
        // the names drift away from their lanes.
        top += lane.audioOnly ? 26 : 44;
    }
}

void DayLanesView::drawClock(QPainter& painter) {
    double step = 0;
    const std::vector<Date> ticks = clockTicks(&step);
    // Ticks less than an hour apart need minutes to differ; "j" gives the hour alone, in the
    // locale's 12 or 24 hour form.
    const char* skeleton = step < 3600 ? "jmm" : "j";
    const QFont small = Theme::smallDigitsFont();
    painter.setFont(small);
    painter.setPen(Theme::secondary().resolve());
    const QFontMetricsF metrics(small);
    std::optional<double> lastEnd;
    for (const Date tick : ticks) {
        const QString text = formatSkeleton(tick, skeleton);
        const double wide = metrics.horizontalAdvance(text);
        // Centred on the tick, but pushed inwards where it would run over the names or off the
        // right edge.
        const double left = std::min(width() - wide, std::max(labelWidth, xPosition(tick) - wide / 2));
        // A label that starts within 12 pixels of the last one drawn is dropped. A dropped label
        // leaves lastEnd alone, so it takes no room from the next.
        if (lastEnd && left < *lastEnd + 12) continue;
        painter.drawText(QPointF(left, height() - 14 + metrics.ascent()), text);
        lastEnd = left + wide;
    }
}

void DayLanesView::drawClip(QPainter& painter, const DayClip& clip, const QRectF& block) {
    QPainterPath shape;
    shape.addRoundedRect(block, 3, 3);
    const bool audio = clip.kind == MediaKind::audio;
    painter.fillPath(shape, audio ? withAlpha(Theme::tertiary(), 0.35) : Theme::raised().resolve());
    const auto record = clips.find(clip.clip);
    // Without a record, a cache or 16 pixels of width, the plain block stands for the clip.
    if (!audio && block.width() >= 16 && record != clips.end() && thumbnails) {
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        const double tile = block.height() * 16 / 9;
        // Rounded up, with the overhang cut by the clip path: a block 36 high has tiles 64 wide,
        // so 150 pixels take 3 of them.
        const int count = std::max(1, int(std::ceil(block.width() / tile)));
        for (int index = 0; index < count; ++index) {
            const QRectF place(block.left() + tile * index, block.top(), tile, block.height());
            // Tiles off the track are never seen; asking for them would load
            // a whole zoomed-in clip's frames.
            if (place.right() < labelWidth || place.left() > width()) continue;
            // The middle of the tile's share of the clip: 30 seconds over 3 tiles ask for 5, 15
            // and 25 seconds.
            const double at = record->second.duration * (index + 0.5) / count;
            const std::optional<QImage> frame =
                thumbnails->frame(record->second, at, tileSize, [view = QPointer<DayLanesView>(this)] {
                    // The guarded pointer turns null when the view is destroyed, so a late call
                    // does nothing.
                    if (view) view->update();
                });
            if (frame) painter.drawImage(place, *frame);
        }
        painter.restore();
    }
    if (clip.syncGroup) {
        painter.setPen(QPen(withAlpha(Theme::accent(), 0.8), 1));
        painter.drawPath(shape);
    }
}

void DayLanesView::wheelEvent(QWheelEvent* event) {
    // With the full span shown there is nothing to pan; the base class ignores the event, which
    // lets a parent scroll with it.
    if (!visible_) {
        QWidget::wheelEvent(event);
        return;
    }
    const bool precise = !event->pixelDelta().isNull();
    // Trackpads report pixels. A wheel reports 120 units a notch, so the division makes one notch
    // 1, which counts as 8 pixels below.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    double moved = delta.x();
    // Shift turns an upright wheel into a sideways one.
    if (moved == 0 && event->modifiers().testFlag(Qt::ShiftModifier)) moved = delta.y();
    if (moved == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const Stretch shown = *visible_;
    const double length = seconds(shown.second) - seconds(shown.first);
    // Turns pixels into seconds. With 3600 seconds over 600 pixels, a pixel is 6 seconds, so a
    // notch of +1 moves the span 48 seconds earlier.
    const double shift = -moved * (length / trackWidth()) * (precise ? 1 : 8);
    setVisible(plus(shown.first, shift), plus(shown.second, shift));
    event->accept();
}

bool DayLanesView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Spreading the fingers gives a positive value and so a smaller span: 0.25 keeps 0.75
            // of it. The floor of 0.2 keeps the factor positive and limits one event to a fivefold
            // zoom.
            zoom(timeAt(gesture->position().x()), std::max(1 - gesture->value(), 0.2));
            return true;
        }
    }
    return QWidget::event(event);
}

void DayLanesView::mousePressEvent(QMouseEvent* event) {
    const double x = event->position().x();
    dragStartX_ = x;
    // A press on the lane names leaves this empty, which makes mouseMoveEvent ignore the drag.
    dragFrom_ = x >= labelWidth ? timeAt(x) : std::nullopt;
}

void DayLanesView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return;
    const std::optional<Date> time = timeAt(event->position().x());
    if (!time) return;
    // Put in order, so a drag to the left also gives a start before its end.
    stretch = Stretch{Date{std::min(seconds(*dragFrom_), seconds(*time))},
                      Date{std::max(seconds(*dragFrom_), seconds(*time))}};
    update();
}

void DayLanesView::mouseReleaseEvent(QMouseEvent* event) {
    const double x = event->position().x();
    const double y = event->position().y();
    // From 3 pixels on this is a drag, and the stretch is reported as it stands. A shorter move
    // counts as a click, and what lies under the pointer replaces any stretch the move has set.
    if (std::abs(x - dragStartX_) >= 3 && stretch) {
        dragFrom_.reset();
        if (onStretch) onStretch(stretch);
        return;
    }
    dragFrom_.reset();
    if (!sheet_ || x < labelWidth) return;
    const std::optional<Date> at = timeAt(x);
    if (!at) return;
    const double t = seconds(*at);
    if (y < partsHeight && !sheet_->parts.empty()) {
        for (const Chapter& part : sheet_->parts) {
            if (part.start && part.end && seconds(*part.start) <= t && t <= seconds(*part.end)) {
                select(Stretch{*part.start, *part.end});
                return;
            }
        }
    }
    double top = lanesTop;
    for (const DayLane& lane : sheet_->lanes) {
        const double laneHigh = laneHeight(lane);
        if (top <= y && y < top + laneHigh) {
            for (const DayClip& clip : lane.clips) {
                // A very short clip can still be hit within a minute of its start.
                if (seconds(clip.start) <= t && t <= std::max(seconds(clip.start) + 60, seconds(clip.end))) {
                    select(Stretch{clip.start, clip.end});
                    return;
                }
            }
        }
        top += laneHigh + laneGap;
    }
    // A click on the track that hits neither a part nor a clip clears the pick, and the listener
    // is told.
    select(std::nullopt);
}

} // namespace tarnix
