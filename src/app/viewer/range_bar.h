#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/kit/drag_item.h"
#include "domain/time/time_range.h"

namespace tarnix {

// The thin timeline under the viewer's picture. It spans the shown shot's
// whole clip and shows the shot's extent, the in and out points (else the
// dashed hint of the search hit) with the range's length, the moments that
// matched, the best hit, the notes and the playhead. The mouse scrubs the
// playhead, drags the in or out bracket, or drags the range out as a shot.
// Holds no studio data: the viewer sets its fields and answers its
// callbacks.
class RangeBar final : public QWidget {
public:
    enum class Bracket { inPoint, outPoint };

    explicit RangeBar(QWidget* parent = nullptr);

    std::function<std::optional<DragItem>()> dragOut;

    // Each setter redraws only when what is drawn changes.
    double playhead() const { return playhead_; }
    void setPlayhead(double seconds);
    const std::optional<double>& hit() const { return hit_; }
    void setHit(std::optional<double> seconds);
    const std::vector<double>& moments() const { return moments_; }
    void setMoments(std::vector<double> moments);
    const std::vector<double>& notes() const { return notes_; }
    void setNotes(std::vector<double> notes);
    bool hasKeyboard() const { return hasKeyboard_; }
    void setHasKeyboard(bool on);

    double duration = 0;
    std::optional<TimeRange> shot;
    std::optional<double> inPoint;
    std::optional<double> outPoint;
    std::optional<TimeRange> hint;

    // The playhead moved: scrubbing while the button is held, not on release.
    std::function<void(double seconds, bool scrubbing)> onSeek;
    // A bracket moved: final on release.
    std::function<void(double in, double out, bool final)> onMarks;
    // The range shown changed: none when there is none, marked when both
    // points are set.
    std::function<void(std::optional<TimeRange> range, bool marked)> onRange;
    std::optional<Bracket> grabbed;
    // Read aloud with the position: the readout's timecodes.
    QString accessibilityValue;
    void setAccessibilityValue(const QString& value);

    // Stores the five, redraws and tells onRange, the only place that does.
    void setMarks(double duration, std::optional<TimeRange> shot, std::optional<double> in, std::optional<double> out,
                  std::optional<TimeRange> hint);
    // In (else the hint's start) before out (else the hint's end).
    std::optional<TimeRange> currentRange() const;
    // Where the pointer turns into the left-right resize cursor: 14 wide on
    // each bracket of the current range.
    std::vector<QRectF> cursorRects() const;

    double xOf(double seconds) const;
    double timeOf(double x) const;
    // How many times the bar has been drawn, for the tests of redrawing.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Press {
        QPointF at;
        bool inRange = false;
        bool scrubbing = false;
        bool out = false;
    };
    // The points as they were when a bracket was grabbed.
    struct Held {
        double in = 0;
        double out = 0;
    };

    void updateCursor(QPointF pointer);
    std::optional<double> shownIn() const;
    std::optional<double> shownOut() const;
    // The parts of the bar, back to front.
    void paintShot(QPainter& painter) const;
    void paintRange(QPainter& painter) const;
    void paintBrackets(QPainter& painter) const;
    void paintMarkers(QPainter& painter) const;
    void paintPlayhead(QPainter& painter) const;

    std::optional<Press> press_;
    std::optional<Held> held_;

    double playhead_ = 0;
    std::optional<double> hit_;
    std::vector<double> moments_;
    std::vector<double> notes_;
    bool hasKeyboard_ = false;
};

} // namespace tarnix
