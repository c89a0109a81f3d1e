/*
 * Flies a picture from one place in a window to another and removes it on arrival. fly gives the
 * widget to the host and runs three animations side by side: one moves the geometry, the other two
 * write the corner radius and opacity that paintEvent reads. When the group finishes, the widget
 * hides and deletes itself.
 */
#include "app/drawer/flying_picture.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/kit/theme.h"

namespace tarnix {

FlyingPicture::FlyingPicture(QImage picture, QRect start) : picture_(std::move(picture)), start_(start) {
    // Clicks pass through to whatever lies under the picture, so the flight never blocks the
    // window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// A 1600 by 900 picture in a 100 by 100 square at 0, 0 has aspect 1.78, so it takes the full width
// and a height of 56.25, which rounds to a rectangle at y 22, 56 high. A picture without height is
// measured as if it were 1 high, to avoid dividing by zero.
QRect fittedRect(QSize picture, QRect into) {
    const double aspect = double(picture.width()) / std::max(picture.height(), 1);
    const double wide = into.width();
    const double high = into.height();
    if (high > 0 && aspect < wide / high) {
        const double width = aspect * high;
        return QRect(int(std::lround(into.x() + (wide - width) / 2)), into.y(), int(std::lround(width)), into.height());
    }
    const double height = aspect > 0 ? wide / aspect : high;
    return QRect(into.x(), int(std::lround(into.y() + (high - height) / 2)), into.width(), int(std::lround(height)));
}

void FlyingPicture::fly(std::unique_ptr<FlyingPicture> owned, QWidget& host, QRect target) {
    // From here until setParent nobody owns the widget. Afterwards the host does, so a host that
    // dies during the flight takes it along.
    FlyingPicture* flying = owned.release();
    const QWidget* top = host.window();
    // Both places come in window coordinates, while a child's geometry is relative to its parent.
    const QRect from(host.mapFrom(top, flying->start_.topLeft()), flying->start_.size());
    const QRect to(host.mapFrom(top, target.topLeft()), target.size());
    flying->setParent(&host);
    flying->setGeometry(from);
    flying->raise();
    flying->show();

    // The group is a child of the widget and takes over the animations added to it, so all of them
    // go when the widget goes.
    auto* flight = new QParallelAnimationGroup(flying);
    auto* move = new QPropertyAnimation(flying, "geometry");
    move->setDuration(moveMs);
    move->setStartValue(from);
    move->setEndValue(to);
    move->setEasingCurve(QEasingCurve::OutCubic);
    flight->addAnimation(move);

    auto* corner = new QVariantAnimation;
    corner->setDuration(flightMs);
    corner->setStartValue(6.0);
    corner->setEndValue(4.0);
    QObject::connect(corner, &QVariantAnimation::valueChanged, flying, [flying](const QVariant& value) {
        flying->cornerRadius = value.toDouble();
        flying->update();
    });
    flight->addAnimation(corner);

    auto* fading = new QSequentialAnimationGroup;
    fading->addPause(fadeStartMs);
    auto* fade = new QVariantAnimation;
    fade->setDuration(fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, flying, [flying](const QVariant& value) {
        flying->opacity = value.toDouble();
        flying->update();
    });
    fading->addAnimation(fade);
    flight->addAnimation(fading);

    // The last look holds until the picture is gone: it is never left at
    // the target for a frame.
    QObject::connect(flight, &QAbstractAnimation::finished, flying, [flying] {
        flying->hide();
        flying->deleteLater();
    });
    flight->start();
}

void FlyingPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    // The border is 2 wide and centred on the path, so half of it lies outside; the inset of 1
    // keeps that half within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath rounded;
    rounded.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(rounded);
    if (!picture_.isNull() && box.width() > 0 && box.height() > 0) {
        // Filling the box, cut at the middle of the longer side.
        const QSizeF filled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF drawn(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        painter.drawImage(drawn, picture_);
    }
    // Lifts the clip before the border is drawn, or its outer half would be cut off.
    painter.restore();
    painter.setPen(QPen(Theme::amber().resolve(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
}

} // namespace tarnix
