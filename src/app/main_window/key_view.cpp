#include "app/main_window/key_view.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "app/main_window/nle_drag.h"
#include "app/theme.h"

namespace tarnix {

KeyView::KeyView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

QList<QUrl> KeyView::droppedURLs(const QDropEvent& drag) {
    QList<QUrl> files;
    if (!isExternal(drag) || drag.mimeData() == nullptr) return files;
    for (const QUrl& url : drag.mimeData()->urls())
        if (url.isLocalFile()) files << url;
    return files;
}

void KeyView::setDropping(bool on) {
    if (dropping == on) return;
    dropping = on;
    update();
}

void KeyView::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedURLs(*event).isEmpty()) {
        event->ignore();
        return;
    }
    setDropping(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KeyView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropping(false);
    event->accept();
}

void KeyView::dropEvent(QDropEvent* event) {
    setDropping(false);
    const QList<QUrl> files = droppedURLs(*event);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    if (onDrop) onDrop(files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void KeyView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!dropping) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent().resolve(), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(6, 6, -6, -6), 6, 6);
}

bool KeyView::event(QEvent* event) {
    // Before the base class, which moves the focus on Tab ahead of any key
    // handler.
    const std::function<bool(const QKeyEvent&)>* handler = nullptr;
    if (event->type() == QEvent::ShortcutOverride)
        handler = &onKeyEquivalent;
    else if (event->type() == QEvent::KeyPress)
        handler = &onKey;
    else if (event->type() == QEvent::KeyRelease)
        handler = &onKeyUp;
    if (handler != nullptr && *handler && (*handler)(static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tarnix
