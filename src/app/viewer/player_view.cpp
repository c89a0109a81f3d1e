/*
 * Sizes and turns the player's pictures for one view, leaving the drawing to a surface widget that
 * covers it. A resize or a new transform first works out the size to draw at, then asks the player
 * to redraw, and a frame the player reports repaints the surface.
 */
#include "app/viewer/player_view.h"

#include <QPainter>
#include <QPainterPath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/picture_renderer.h"
#include "app/viewer/video_geometry.h"

namespace tarnix {

PlayerView::PlayerView(MpvPlayer& player, QWidget* parent)
    : QWidget(parent), player(player), surface_(player.drawing().makeSurface(*this)) {
    surface_->setParent(this);
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    player.onFrame = [this] { surface_->update(); };
}

void PlayerView::setVideoTransform(const QTransform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    updateRenderSize();
    player.redraw();
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    surface_->setGeometry(rect());
    updateRenderSize();
    player.redraw();
}

void PlayerView::updateRenderSize() {
    // Counted in device pixels: an 800x450 view at ratio 2 gives 1600x900, or 900x1600 for a
    // picture stored sideways.
    const QSize size = this->size() * devicePixelRatioF();
    player.renderSize = quarterTurns(transform_) % 2 == 1 ? size.transposed() : size;
}

QImage PlayerView::shownPicture() const {
    const QImage picture = player.picture();
    return transform_.isIdentity() || picture.isNull() ? picture : picture.transformed(transform_);
}

QRect PlayerView::pictureRect(QSize stored) const {
    // With one quarter turn a stored 1080x1920 becomes 1920x1080, and an 800x600 view shows it as
    // 800x450 at (0, 75).
    const QSize upright = quarterTurns(transform_) % 2 == 1 ? stored.transposed() : stored;
    const QSize fitted = upright.scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void PlayerView::paintCorners(QPainter& painter) const {
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outside.subtracted(inside), palette().color(QPalette::Window));
}

} // namespace tarnix
