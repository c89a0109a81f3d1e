/*
 * Offers an event to answerControlKey before QWidget sees it, so keyPressEvent gets just the keys
 * that no control took.
 */
#include "app/kit/utility_window.h"

#include <QKeyEvent>

#include "app/kit/control_keys.h"

namespace tarnix {

UtilityWindow::UtilityWindow() : QWidget(nullptr, Qt::Tool) {}

bool UtilityWindow::event(QEvent* event) { return answerControlKey(*event) || QWidget::event(event); }

void UtilityWindow::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier held goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tarnix
