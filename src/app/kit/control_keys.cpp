#include "app/kit/control_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace tarnix {

namespace {

// A push or tool button: a check box keeps Return for the window, as in a
// dialog.
QAbstractButton* pressButton(QWidget* control) {
    if (qobject_cast<QPushButton*>(control) == nullptr && qobject_cast<QToolButton*>(control) == nullptr)
        return nullptr;
    return static_cast<QAbstractButton*>(control);
}

} // namespace

bool answerControlKey(QEvent& received) {
    const bool override = received.type() == QEvent::ShortcutOverride;
    if (!override && received.type() != QEvent::KeyPress) return false;
    auto& event = static_cast<QKeyEvent&>(received);
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    QAbstractButton* button = pressButton(focus);
    const bool enter = (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && button != nullptr;
    if (override) {
        const bool space = event.key() == Qt::Key_Space && (qobject_cast<QAbstractButton*>(focus) != nullptr ||
                                                            qobject_cast<QComboBox*>(focus) != nullptr);
        if (!space && !enter) return false;
        event.accept();
        return true;
    }
    // The control itself handles Space; a button leaves Return to its
    // window, which presses it here.
    if (!enter) return false;
    button->click();
    event.accept();
    return true;
}

} // namespace tarnix
