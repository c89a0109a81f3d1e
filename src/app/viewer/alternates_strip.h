#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/kit/drag_item.h"
#include "domain/editorial/take_ranking.h"

class QHBoxLayout;

namespace tarnix {

class StatusLine;

// One alternate in the strip: its picture over its caption, outlined while
// it is the one on screen. A press picks it at once; moved more than 4
// pixels it drags out.
class AlternateCell final : public QWidget {
public:
    explicit AlternateCell(const QString& caption, QWidget* parent = nullptr);

    // Black until the alternate's picture arrives.
    QImage picture;
    StatusLine* const caption;
    std::optional<QPointF> pressed;
    std::function<void()> onTap;
    std::function<std::optional<DragItem>()> dragOut;
    bool isCurrent = false;

    void setPicture(const QImage& image);
    void setCurrent(bool current);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The row under the player of the other versions of the shot on screen:
// other takes, other cameras at the same moment and the same words said
// elsewhere, one cell each, with the reasons of the current one beside.
class AlternatesStrip final : public QWidget {
public:
    explicit AlternatesStrip(QWidget* parent = nullptr);

    QWidget* const row;
    StatusLine* const reasons;
    std::vector<AlternateCell*> cells;
    std::function<void(int index)> onPick;
    std::function<std::optional<DragItem>(int index)> dragOut;

    // Rebuilds the cells and marks the current one.
    void show(const std::vector<Alternate>& alternates, int current);
    // Moves the outline and rewrites the reasons line.
    void markCurrent(int index, const std::vector<Alternate>& alternates);
    // "Take N" by recording order among the takes, the camera of an angle
    // ("Angle" when its clip names none), "Same line" for the same words.
    static QString caption(const Alternate& alternate, const std::vector<Alternate>& alternates);

    using QWidget::show;

private:
    QHBoxLayout* rowLayout_;
};

} // namespace tarnix
