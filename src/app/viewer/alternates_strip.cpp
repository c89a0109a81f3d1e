/*
 * Draws the strip's cells and turns presses and drags on them into calls that carry an index. The
 * strip keeps no copy of the alternates: show() builds one cell per entry and gives its callbacks
 * that entry's position, so markCurrent() must be handed the same list in the same order. Picking
 * a cell does not move the outline by itself; whoever receives onPick does that through
 * markCurrent(). The caption function serves both the cells and the reasons line, so the two name
 * an alternate alike.
 */
#include "app/viewer/alternates_strip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/kit/accessible_role.h"
#include "app/kit/status_line.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr int cellWidth = 52;
// Two pixels in from the left, top and right of the cell (2 + 48 + 2 = 52), which leaves the
// outline room beside the picture.
constexpr QRect pictureRect(2, 2, 48, 27);

// Absent and blank text both come out empty, so one isEmpty() test covers the two.
QString trimmed(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).trimmed() : QString();
}

} // namespace

AlternateCell::AlternateCell(const QString& text, QWidget* parent) : QWidget(parent), caption(new StatusLine(this)) {
    caption->setFont(Theme::smallDigitsFont());
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setStatus(text);
    const int captionHigh = caption->fontMetrics().height();
    // QRect::bottom() is the last row inside, here 28. The first 1 steps to the edge at 29 and the
    // second leaves a gap, so the caption starts at 30.
    caption->setGeometry(0, pictureRect.bottom() + 1 + 1, cellWidth, captionHigh);
    setFixedSize(cellWidth, pictureRect.bottom() + 1 + 1 + captionHigh + 2);
    setAccessibleName(text);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
    // The flag is false already; the call is for the caption, which gets its colour here.
    setCurrent(false);
}

void AlternateCell::setPicture(const QImage& image) {
    picture = image;
    update();
}

void AlternateCell::setCurrent(bool current) {
    isCurrent = current;
    caption->setStyleSheet(colourStyle(current ? Theme::text().resolve() : Theme::secondary().resolve()));
    update();
}

void AlternateCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(pictureRect), 3, 3);
    // The black shows wherever the picture does not reach, and fills the frame while there is
    // none.
    painter.fillPath(frame, Qt::black);
    if (!picture.isNull()) {
        painter.save();
        // The clip rounds the picture's corners. It must be lifted again before the outline, which
        // lies outside this frame.
        painter.setClipPath(frame);
        // A 1440 by 1080 picture becomes 36 by 27, with 6 black pixels on either side.
        const QSize fitted = picture.size().scaled(pictureRect.size(), Qt::KeepAspectRatio);
        const QRect target(pictureRect.center().x() + 1 - fitted.width() / 2,
                           pictureRect.center().y() + 1 - fitted.height() / 2, fitted.width(), fitted.height());
        painter.drawImage(target, picture);
        painter.restore();
    }
    if (isCurrent) {
        QPen border(Theme::accent().resolve(), 2);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so a path 1 pixel in keeps the whole stroke
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void AlternateCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept before the tap is told, so that the press that picks a cell can also go on to drag it.
    pressed = event->position();
    if (onTap) onTap();
}

void AlternateCell::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed) return;
    const QPointF moved = event->position() - *pressed;
    // Straight-line distance: 3 right and 3 down is about 4.2 and drags, 4 along one axis does
    // not.
    if (std::hypot(moved.x(), moved.y()) <= 4) return;
    if (!dragOut) return;
    std::optional<DragItem> item = dragOut();
    // With nothing to drag the press stays armed, and the next move asks again.
    if (!item) return;
    // One press starts one drag: later moves find no press and return early.
    pressed.reset();
    // A picture the item brings itself wins over the cell's.
    if (!item->picture && !picture.isNull()) item->picture = picture;
    startDrag(std::move(*item), *this);
}

void AlternateCell::mouseReleaseEvent(QMouseEvent*) { pressed.reset(); }

AlternatesStrip::AlternatesStrip(QWidget* parent)
    : QWidget(parent), row(new QWidget(this)), reasons(new StatusLine(this)), rowLayout_(new QHBoxLayout(row)) {
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(4);
    reasons->setFont(Theme::smallDigitsFont());
    reasons->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    // The reasons give way before the cells.
    reasons->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    outer->setSpacing(12);
    outer->addWidget(row, 0, Qt::AlignVCenter);
    // The stretch of 1 hands the reasons all the width the cells leave over.
    outer->addWidget(reasons, 1, Qt::AlignVCenter);
    setAccessibleName("Takes and angles");
    setAccessibleRole(*this, QAccessible::Grouping);
}

void AlternatesStrip::show(const std::vector<Alternate>& alternates, int current) {
    // Deleting a cell also takes it out of rowLayout_. Its picture goes with it, so after a
    // rebuild the pictures have to be set again.
    for (AlternateCell* cell : cells) delete cell;
    cells.clear();
    // The callbacks look up onPick and dragOut when they run, so these may be set after show(),
    // and the guarded pointer makes them do nothing once the strip is gone.
    QPointer<AlternatesStrip> self(this);
    for (std::size_t index = 0; index < alternates.size(); ++index) {
        auto* cell = new AlternateCell(caption(alternates[index], alternates), row);
        const int at = static_cast<int>(index);
        cell->onTap = [self, at] {
            if (self && self->onPick) self->onPick(at);
        };
        cell->dragOut = [self, at]() -> std::optional<DragItem> {
            if (!self || !self->dragOut) return std::nullopt;
            return self->dragOut(at);
        };
        rowLayout_->addWidget(cell);
        cells.push_back(cell);
    }
    markCurrent(current, alternates);
}

void AlternatesStrip::markCurrent(int index, const std::vector<Alternate>& alternates) {
    for (std::size_t at = 0; at < cells.size(); ++at) cells[at]->setCurrent(static_cast<int>(at) == index);
    // An index such as -1 means no current alternate: the loop above has cleared the outlines, and
    // the line is emptied here.
    if (index < 0 || static_cast<std::size_t>(index) >= alternates.size()) {
        reasons->setStatus({});
        return;
    }
    const Alternate& shown = alternates[static_cast<std::size_t>(index)];
    QStringList parts{caption(shown, alternates)};
    for (const std::string& reason : shown.reasons) parts << QString::fromStdString(reason);
    reasons->setStatus(parts.join(" · "));
}

QString AlternatesStrip::caption(const Alternate& alternate, const std::vector<Alternate>& alternates) {
    switch (alternate.kind) {
    case Alternate::Kind::take: {
        // Pointers into the caller's list, so that sorting leaves its order, and with it the
        // cells' indices, alone.
        std::vector<const Alternate*> takes;
        for (const Alternate& other : alternates)
            if (other.kind == Alternate::Kind::take) takes.push_back(&other);
        // A clip without a recording date counts as the earliest.
        std::stable_sort(takes.begin(), takes.end(), [](const Alternate* a, const Alternate* b) {
            const bool aDated = a->clip.recordedAt.has_value();
            const bool bDated = b->clip.recordedAt.has_value();
            // Takes dated 200, undated and 100 become Take 3, Take 1 and Take 2.
            if (aDated != bDated) return !aDated;
            if (aDated && *a->clip.recordedAt != *b->clip.recordedAt)
                return a->clip.recordedAt->secondsSince1970 < b->clip.recordedAt->secondsSince1970;
            // Reached when both are undated or share a date, as two shots of one clip do: the
            // earlier start comes first, and a full tie keeps the list's order.
            return a->shot.range.start < b->shot.range.start;
        });
        const auto found = std::find_if(takes.begin(), takes.end(),
                                        [&](const Alternate* take) { return take->shot.id == alternate.shot.id; });
        // A take that is not in the list is called Take 1.
        const auto number = found == takes.end() ? 1 : found - takes.begin() + 1;
        return QString("Take %1").arg(number);
    }
    case Alternate::Kind::angle: {
        // The label goes before the model, and a label of spaces alone falls through to it.
        if (const QString label = trimmed(alternate.clip.cameraLabel); !label.isEmpty()) return label;
        if (const QString model = trimmed(alternate.clip.cameraModel); !model.isEmpty()) return model;
        return "Angle";
    }
    case Alternate::Kind::line:
        return "Same line";
    }
    return {};
}

} // namespace tarnix
