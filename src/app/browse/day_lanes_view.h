#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/coverage/day_sheet.h"
#include "domain/footage/clip.h"

namespace tarnix {

class ThumbnailCache;

// A stretch of wall-clock time, start not after end.
using Stretch = std::pair<Date, Date>;

// "59 min", "1 h 1 min": the whole minutes of a pause.
QString gapText(double seconds);
// "1 shot", "12 shots".
QString shotsText(std::int64_t count);

// One shooting day as a time chart: a lane a camera with its clips as
// blocks of frames, the parts of the day above, pauses shaded, clock times
// below, the playhead and the chosen stretch. Zoom and pan the time axis;
// drag, click a clip or a part, or step through parts to choose a stretch.
class DayLanesView final : public QWidget {
public:
    static constexpr double labelWidth = 112;
    static constexpr double partsHeight = 18;
    static constexpr double lanesTop = 22;
    static constexpr double laneGap = 4;
    static constexpr double bottomBand = 16;
    static constexpr double shortestSpan = 120;

    explicit DayLanesView(QWidget* parent = nullptr);

    const std::optional<DaySheet>& sheet() const { return sheet_; }
    void setSheet(std::optional<DaySheet> sheet);
    std::optional<Stretch> stretch;
    const std::optional<Stretch>& visible() const { return visible_; }
    const std::optional<Date>& playhead() const { return playhead_; }
    void setPlayhead(std::optional<Date> playhead);
    std::unordered_map<ClipID, Clip> clips;
    QPointer<ThumbnailCache> thumbnails;
    std::function<void(const std::optional<Stretch>&)> onStretch;

    void zoomIn();
    void zoom(std::optional<Date> anchor, double factor);
    void stepPart(int delta);

    // Whole day from a full local hour to a full local hour, at least one.
    std::optional<Stretch> fullSpan() const;
    std::optional<Stretch> shownSpan() const;
    double trackWidth() const;
    double xPosition(Date time) const;
    std::optional<Date> timeAt(double x) const;
    void setVisible(Date start, Date end);
    using QWidget::setVisible;
    static double laneHeight(const DayLane& lane) { return lane.audioOnly ? 22 : 40; }

    // The clock ticks of the shown span, with their step.
    std::vector<Date> clockTicks(double* step = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void select(std::optional<Stretch> chosen);
    void drawClip(QPainter& painter, const DayClip& clip, const QRectF& block);
    // The blocks of the day's parts along the top, named where they fit.
    void drawParts(QPainter& painter, const Stretch& shown);
    void drawLanes(QPainter& painter);
    // The gaps between recordings, shaded and named by their length.
    void drawGaps(QPainter& painter);
    // The chosen stretch and the playhead over the lanes.
    void drawStretchAndPlayhead(QPainter& painter, const Stretch& shown);
    // Each lane's name and shot count, left of the track.
    void drawLaneNames(QPainter& painter);
    // The times of day along the bottom, never crowding each other.
    void drawClock(QPainter& painter);

    std::optional<DaySheet> sheet_;
    std::optional<Stretch> visible_;
    std::optional<Date> playhead_;
    std::optional<Date> dragFrom_;
    double dragStartX_ = 0;
};

} // namespace tarnix
