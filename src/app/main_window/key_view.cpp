/*
 * event() picks a handler by event type and offers it the key before QWidget::event sees it, while
 * paintEvent draws an outline as long as the base's dropping flag is set.
 */
#include "app/main_window/key_view.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/kit/key_root.h"
#include "app/kit/theme.h"

namespace tarnix {

KeyView::KeyView(QWidget* parent) : FileDropView(parent) {
    setFocusPolicy(Qt::StrongFocus);
    markKeyRoot(*this);
}

void KeyView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!dropping) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent().resolve(), 3));
    painter.setBrush(Qt::NoBrush);
    // The pen is 3 wide and centred on its path, so an inset of 6 paints from 4.5 to 7.5 pixels
    // inside the edge and nothing is clipped.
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
    // With an empty handler, or one that answers false, the event falls through to QWidget::event,
    // where Tab still moves the focus.
    if (handler != nullptr && *handler && (*handler)(static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tarnix
