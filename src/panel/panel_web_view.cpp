/*
 * Starts a native drag when the mouse moves while one is armed, and draws the image under the
 * pointer. The event filter sits on the view to catch new child widgets and on those children to
 * follow the button. A move with the button down and armed set goes to mouseDragged, which blocks
 * in the drag loop until the drag is over and then reports through ended. A press or release
 * clears armed, so arming has to come between the press and the move.
 */
#include "panel/panel_web_view.h"

#include <QApplication>
#include <QChildEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "panel/document_provider.h"
#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

constexpr int pictureWidth = 120;
constexpr int labelWidest = 220;
constexpr int labelHeight = 24;
constexpr qreal labelInsetX = 10;
constexpr qreal labelInsetY = 5;

QFont labelFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

PanelWebView::PanelWebView(QWidget* parent) : QWebEngineView(parent) {
    // The page's render widget arrives as a child once the page loads.
    installEventFilter(this);
}

bool PanelWebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::ChildAdded)
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
        return QWebEngineView::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        down = true;
        armed.reset();
        return false;
    case QEvent::MouseButtonRelease:
        down = false;
        armed.reset();
        return false;
    case QEvent::MouseMove:
        return mouseDragged();
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // A drag out of the panel dropped back on it does nothing.
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() != this) return false;
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

bool PanelWebView::mouseDragged() {
    // session blocks a second drag while exec is spinning, and taking armed below makes one arming
    // good for one drag.
    if (!down || session || !armed) return false;
    const Armed drag = std::move(*armed);
    armed.reset();

    auto* provider = new DocumentProvider(drag.document);
    // exec runs an event loop in which the view can be deleted, so the failure callback and the
    // code after exec both check this pointer.
    QPointer<PanelWebView> self(this);
    provider->failed = [self](const std::string& why) {
        // The provider may report from the thread that asked for the data; queueing on the
        // application brings the call to the GUI thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, why] {
                if (self && self->ended) self->ended("failed", why);
            },
            Qt::QueuedConnection);
    };
    auto* dragging = new QDrag(this);
    // The drag takes ownership of the provider, so it is not deleted here.
    dragging->setMimeData(provider);
    const QPixmap image = dragImage(drag.name, drag.picture);
    dragging->setPixmap(image);
    dragging->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    panelLog().info("drag: " + drag.name);
    session = dragging;
    const Qt::DropAction operation = dragging->exec(Qt::CopyAction);
    if (self) self->draggingSessionEnded(operation);
    return true;
}

void PanelWebView::draggingSessionEnded(Qt::DropAction operation) {
    session = nullptr;
    // The drag loop can swallow the release, so the button is marked up here.
    down = false;
    panelLog().info("drag ended: " + std::to_string(static_cast<unsigned long>(operation)));
    if (ended) ended(operation != Qt::IgnoreAction ? "dropped" : "cancelled", std::nullopt);
}

QString PanelWebView::dragLabel(const std::string& name) {
    const QFontMetricsF metrics(labelFont());
    return metrics.elidedText(QString::fromStdString(name), Qt::ElideRight, labelWidest - 2 * labelInsetX);
}

QPixmap PanelWebView::dragImage(const std::string& name, const std::shared_ptr<Fetch>& picture) {
    // A picture still on its way is not waited for.
    if (picture && picture->finished())
        if (std::optional<Fetch::Bytes> bytes = picture->data()) {
            // Bytes that do not decode give a null image, and the name label below is drawn
            // instead.
            const QImage image = QImage::fromData(QByteArray::fromStdString(*bytes));
            if (!image.isNull() && image.width() > 0) {
                // A 1920 by 1080 picture becomes 120 by 68 (67.5 rounded); a very flat one is kept
                // at least 1 high, since a pixmap of height 0 is null.
                const int height = static_cast<int>(std::round(image.height() * double(pictureWidth) / image.width()));
                QPixmap drawn(pictureWidth, std::max(height, 1));
                drawn.fill(Qt::transparent);
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                QPainterPath rounded;
                rounded.addRoundedRect(QRectF(drawn.rect()), 4, 4);
                painter.setClipPath(rounded);
                painter.drawImage(QRectF(drawn.rect()), image);
                return drawn;
            }
        }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QString text = QString::fromStdString(name);
    // The 20 is the inset on both sides: text 87.3 wide gives 88 + 20 = 108, and text 300 wide
    // stops at 220, where dragLabel cuts it to the 200 left.
    const int width = std::min(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 20, labelWidest);
    QPixmap drawn(width, labelHeight);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.9f));
    painter.drawRoundedRect(QRectF(drawn.rect()), 5, 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF inside = QRectF(drawn.rect()).adjusted(labelInsetX, labelInsetY, -labelInsetX, -labelInsetY);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, dragLabel(name));
    return drawn;
}

} // namespace tarnix
