/*
 * Draws the row of small frames for the shut drawer and the amber flash of a single frame. show
 * fills the cells and the counter after them. flashBorder animates a frame's border fields, which
 * paintEvent reads, and clears them at the end. A mouse press and the accessible action both run
 * onTap.
 */
#include "app/drawer/selects_filmstrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/kit/accessible_role.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

QColor amber() { return QColor::fromRgbF(1.0f, 0.702f, 0.251f); }

// Linear in each channel, alpha included: t of 0 gives `from` and 1 gives `to`.
QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

FilmFrame::FilmFrame(QWidget* parent) : QWidget(parent) { setFixedSize(38, 22); }

void FilmFrame::setPicture(std::optional<QImage> image) {
    picture = std::move(image);
    update();
}

void FilmFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps a border 1 wide inside the widget and leaves a box of 37 by 21.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    painter.fillPath(shape, Qt::black);
    if (picture && !picture->isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // The whole picture is kept: at 16:9 it becomes 37 by 20.8, and the black fill shows in
        // what is left over.
        const QSizeF fitted = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF place(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                           fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, *picture);
        painter.restore();
    }
    painter.setPen(QPen(borderColour.value_or(Theme::hairline().resolve()), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void flashBorder(FilmFrame& frame) {
    // Two running flashes would write the border in turns, so the older one stops first; stopping
    // also frees it.
    if (frame.flash) frame.flash->stop();
    auto* flash = new QVariantAnimation(&frame);
    flash->setDuration(220);
    flash->setEasingCurve(QEasingCurve::OutQuad);
    flash->setStartValue(0.0);
    flash->setEndValue(1.0);
    QObject::connect(flash, &QVariantAnimation::valueChanged, &frame, [&frame](const QVariant& value) {
        const double t = value.toDouble();
        frame.borderColour = mix(amber(), Theme::hairline().resolve(), t);
        // Goes from 2 down to 1; halfway it is 1.5.
        frame.borderWidth = 2 - t;
        frame.update();
    });
    QObject::connect(flash, &QVariantAnimation::finished, &frame, [&frame] {
        // Back to no colour of its own, so that the frame at rest follows the theme's hairline.
        frame.borderColour.reset();
        frame.borderWidth = 1;
        frame.update();
    });
    // Set before the start, so that the frame is amber from its first repaint.
    frame.borderColour = amber();
    frame.borderWidth = 2;
    frame.flash = flash;
    frame.update();
    // The animation deletes itself when it ends, and the frame's guarded pointer goes null with
    // it.
    flash->start(QAbstractAnimation::DeleteWhenStopped);
}

SelectsFilmstrip::SelectsFilmstrip(QWidget* parent) : QWidget(parent), more(new QLabel(this)) {
    setFixedHeight(22);
    setCursor(Qt::PointingHandCursor);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(3);
    more->setFont(Theme::smallDigitsFont());
    QPalette palette = more->palette();
    palette.setColor(QPalette::WindowText, Theme::tertiary().resolve());
    more->setPalette(palette);
    row_->addWidget(more, 0, Qt::AlignVCenter);
    setAccessibleRole(*this, QAccessible::Button, [this] {
        if (onTap) onTap();
    });
    setAccessibleName("No selects");
}

void SelectsFilmstrip::show(const std::vector<std::optional<QImage>>& pictures, int count) {
    // Frames are rebuilt only when their number changes. Otherwise they are reused, so a flash
    // under way goes on while its picture is replaced.
    if (pictures.size() != cells.size()) {
        for (FilmFrame* cell : cells) delete cell;
        cells.clear();
        // The counter is taken out and put back after the new frames, or they would end up behind
        // it.
        row_->removeWidget(more);
        for (std::size_t index = 0; index < pictures.size(); ++index) {
            auto* cell = new FilmFrame(this);
            row_->addWidget(cell, 0, Qt::AlignVCenter);
            cells.push_back(cell);
        }
        row_->addWidget(more, 0, Qt::AlignVCenter);
    }
    for (std::size_t index = 0; index < pictures.size(); ++index) cells[index]->setPicture(pictures[index]);
    more->setText(count >= 1 ? QString("+%1").arg(count) : QString());
    more->setVisible(count != 0);
    // Without pictures the whole strip hides, whatever the count.
    setVisible(!pictures.empty());
    // The spoken number covers shown and hidden selects: 5 pictures and a count of 7 give "12
    // selects".
    setAccessibleName(pictures.empty()
                          ? QString("No selects")
                          : QString("%1 selects. Click to open the stack.").arg(std::int64_t(pictures.size()) + count));
}

void SelectsFilmstrip::mousePressEvent(QMouseEvent*) {
    // Acts on the press, not the release, and for whichever button is pressed.
    if (onTap) onTap();
}

} // namespace tarnix
