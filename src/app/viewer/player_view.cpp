#include "app/viewer/player_view.h"

#include <QPainter>
#include <QPainterPath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/video_geometry.h"

namespace tarnix {

PlayerView::PlayerView(MpvPlayer& player, QWidget* parent) : QWidget(parent), player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    player.onFrame = [this] { update(); };
}

void PlayerView::setVideoTransform(const QTransform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    updateRenderSize();
    player.redraw();
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateRenderSize();
    player.redraw();
}

void PlayerView::updateRenderSize() {
    const QSize size = this->size() * devicePixelRatioF();
    player.renderSize = quarterTurns(transform_) % 2 == 1 ? size.transposed() : size;
}

QImage PlayerView::shownPicture() const {
    const QImage& picture = player.picture();
    return transform_.isIdentity() || picture.isNull() ? picture : picture.transformed(transform_);
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setClipPath(corners);
    painter.fillRect(rect(), Qt::black);
    const QImage picture = shownPicture();
    if (picture.isNull()) return;
    // The picture is letterboxed to the view already; a view resized since
    // draws the last one fitted until the next arrives.
    const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

} // namespace tarnix
