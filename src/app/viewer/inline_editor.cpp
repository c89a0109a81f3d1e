#include "app/viewer/inline_editor.h"

#include <QEvent>
#include <QKeyEvent>

#include "app/kit/theme.h"

namespace tarnix {

InlineEditor::InlineEditor(QWidget* parent) : QLineEdit(parent) {
    setFont(Theme::bodyFont());
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFixedHeight(22);
    const QColor text = Theme::text().resolve();
    const QColor fill = Theme::raised().resolve();
    setStyleSheet(QString("QLineEdit { color: %1; background: %2; border: none; border-radius: 6px; padding: 0 6px; }")
                      .arg(text.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, Theme::tertiary().resolve());
    setPalette(colours);
    hide();
}

void InlineEditor::open(const QString& text) {
    setText(text);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void InlineEditor::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        event->accept();
        onReturn();
        return;
    }
    if (event->key() == Qt::Key_Escape && onEscape) {
        event->accept();
        onEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InlineEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The field's own menu takes the keyboard for a moment only. Told for
    // every other loss, also an unchanged text's, so that an edit never
    // stays open without the keyboard.
    if (event->reason() != Qt::PopupFocusReason && onEditingEnded) onEditingEnded();
}

bool InlineEditor::event(QEvent* event) {
    // Return and Escape belong to the field, not to the window's chords.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

} // namespace tarnix
