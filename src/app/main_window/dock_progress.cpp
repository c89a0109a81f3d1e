#include "app/main_window/dock_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

// The application's icon, or while none is installed a plain tile of the
// window colours, so that the bar still reads against something.
void drawIcon(QPainter& painter, const QRectF& bounds) {
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, bounds.toRect());
        return;
    }
    const QRectF inset =
        bounds.adjusted(bounds.width() * 0.06, bounds.height() * 0.06, -bounds.width() * 0.06, -bounds.height() * 0.06);
    fillRounded(painter, inset, inset.width() * 0.22, Theme::raised().resolve());
}

} // namespace

QRectF DockTileView::barRect(QSizeF tile) {
    const double x = 0.14 * tile.width();
    const double height = std::max(0.09 * tile.height(), 6.0);
    const double bottom = tile.height() - 0.12 * tile.height();
    return {x, bottom - height, tile.width() - 2 * x, height};
}

QImage DockTileView::draw(QSize tile) const {
    QImage image(tile, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawIcon(painter, QRectF(QPointF(0, 0), QSizeF(tile)));
    const QRectF bar = barRect(QSizeF(tile));
    const double radius = bar.height() / 2;
    fillRounded(painter, bar.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, QColor(0, 0, 0, int(0.55 * 255)));
    fillRounded(painter, bar, radius, QColor(255, 255, 255, int(0.25 * 255)));
    // Never narrower than high: at 0 a round dot still shows.
    const double filled = std::max(bar.width() * fraction, bar.height());
    fillRounded(painter, QRectF(bar.topLeft(), QSizeF(filled, bar.height())), radius, Theme::accent().resolve());
    return image;
}

DockProgress& DockProgress::shared() {
    static DockProgress* progress = new DockProgress;
    return *progress;
}

void DockProgress::show(const std::optional<QString>& line, double fraction) {
    line_ = line;
    double clamped = std::isnan(fraction) ? 1.0 : std::min(fraction, 1.0);
    if (clamped < 0) clamped = 0;
    if (fraction_ && std::abs(*fraction_ - clamped) < 0.005) {
        if (onChange) onChange();
        return;
    }
    fraction_ = clamped;
    view_.fraction = clamped;
    onTile_ = true;
    redisplay();
    tellLauncher(true, clamped);
    if (onChange) onChange();
}

void DockProgress::clear() {
    const bool wasShown = onTile_ || fraction_ || line_;
    line_.reset();
    fraction_.reset();
    onTile_ = false;
    tile_ = QImage();
    ++redraws_;
    if (wasShown) tellLauncher(false, 0);
    if (onChange) onChange();
}

void DockProgress::redisplay() {
    tile_ = view_.draw(QSize(tileSize, tileSize));
    ++redraws_;
}

void DockProgress::tellLauncher(bool visible, double progress) const {
    // The session bus is looked up once: a process started without one
    // would otherwise try to reach it again at every step of the bar.
    static const QDBusConnection session = QDBusConnection::sessionBus();
    QDBusConnection bus =
        busAddress ? QDBusConnection::connectToBus(*busAddress, "tarnix-launcher-" + *busAddress) : session;
    // No desktop session (a plain X server, a test): nobody to tell.
    if (!bus.isConnected()) return;
    QDBusMessage update =
        QDBusMessage::createSignal("/com/tarnix/LauncherEntry", "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    properties.insert("progress", progress);
    properties.insert("progress-visible", visible);
    update << QString("application://") + desktopEntry << properties;
    bus.send(update);
}

} // namespace tarnix
