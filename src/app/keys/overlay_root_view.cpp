#include "app/keys/overlay_root_view.h"

#include <QKeyEvent>

#include "app/keys/sheet_keys.h"

namespace tarnix {

OverlayRootView::OverlayRootView(QWidget* parent) : QWidget(parent) {}

bool OverlayRootView::event(QEvent* event) {
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (!key || !passesSearch || !passesSearch()) return QWidget::event(event);
    const auto& pressed = static_cast<const QKeyEvent&>(*event);
    // Taken from the menu bar, whose Find item would otherwise run it
    // without closing this; acted on at the press that follows.
    if (event->type() == QEvent::ShortcutOverride) {
        if (!isSearchChord(pressed, *this)) return QWidget::event(event);
        event->accept();
        return true;
    }
    if (!handleSheetKeyEquivalent(pressed, *this, onClose)) return QWidget::event(event);
    event->accept();
    return true;
}

} // namespace tarnix
