/*
 * Paints one face picture, or a symbol in its place, in a fixed rounded square. image_ decides
 * which: showImage and showPlaceholder change it and ask for a repaint, and paintEvent draws from
 * it.
 */
#include "app/people/face_thumbnail.h"

#include <QPainter>
#include <QPainterPath>

#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr double cornerRadius = 6;
constexpr int placeholderPoints = 18;

} // namespace

FaceThumbnail::FaceThumbnail(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    showPlaceholder();
}

void FaceThumbnail::showPlaceholder() {
    image_.reset();
    update();
}

void FaceThumbnail::showImage(const std::optional<QImage>& image) {
    // A missing or null picture leaves the earlier one, or the symbol, in place.
    if (!image || image->isNull()) return;
    image_ = *image;
    update();
}

void FaceThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    // Filled before the image, since an image that is not square leaves bands uncovered.
    painter.fillRect(rect(), Theme::raised().resolve());
    if (image_) {
        // A 200 by 100 image in a square of 44 becomes 44 by 22, placed at 0, 11.
        const QSize fitted = image_->size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, *image_);
        return;
    }
    // The symbol at its own size, unscaled, in the middle.
    const QRect box((width() - placeholderPoints) / 2, (height() - placeholderPoints) / 2, placeholderPoints,
                    placeholderPoints);
    painter.drawPixmap(
        box, systemSymbol("person.crop.square", placeholderPoints, Theme::tertiary().resolve(), SymbolWeight::light));
}

} // namespace tarnix
