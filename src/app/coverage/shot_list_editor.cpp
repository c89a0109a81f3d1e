/*
 * Lets a shot list be edited as plain text and hands the result back through callbacks. The text
 * view sorts out the keys: finishing and cancelling go up to the editor through its two hooks,
 * plain Return continues a bullet list, and other keys stay with the Qt text edit. The buttons end
 * in the same two editor methods as the keys, so both routes behave alike. The editor does not
 * hide or clear itself; that is left to whoever set its callbacks, and setText starts each new
 * edit.
 */
#include "app/coverage/shot_list_editor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Exactly Ctrl: Shift or Alt with it, or any other key, is the text's own.
bool finishes(const QKeyEvent& key) {
    // Enter on the number pad carries the keypad modifier, which would spoil the exact comparison
    // with Ctrl.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return isReturn(key.key()) && held == Qt::ControlModifier;
}

} // namespace

ShotListTextView::ShotListTextView(QWidget* parent) : QPlainTextEdit(parent) {
    QFont font = Theme::bodyFont();
    font.setPixelSize(13);
    setFont(font);
    QPalette palette = this->palette();
    QColor ink(255, 255, 255);
    ink.setAlphaF(0.94F);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(true);
    document()->setDocumentMargin(8);
    setAccessibleName(QStringLiteral("Shot list"));
    // Tab moves on to the buttons instead of typing a tab into the list.
    setTabChangesFocus(true);
}

bool ShotListTextView::event(QEvent* event) {
    // Ctrl+Return would otherwise be taken as a shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (finishes(key) || key.key() == Qt::Key_Escape) {
            // Accepting the override makes Qt send the key on as an ordinary key press, and
            // keyPressEvent then acts on it. Nothing is done here, or the key would count twice.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ShotListTextView::keyPressEvent(QKeyEvent* event) {
    if (finishes(*event)) {
        if (onDone) onDone();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onCancel) onCancel();
        return;
    }
    // Return with Shift, for example, is not plain and falls through to the text edit's own
    // handling.
    if (isReturn(event->key()) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        continueList();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The line's beginning decides, wherever the caret stands in it: Return at the end of "- Rings"
// opens a new line with "- ", and in the middle it splits the line into two bullets. Only a dash
// in the first column followed by a space counts as a bullet.
void ShotListTextView::continueList() {
    QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    if (line == QLatin1String("- ") || line == QLatin1String("-")) {
        // A bullet with nothing after it ends the list on an empty line.
        cursor.movePosition(QTextCursor::StartOfBlock);
        // The end of the block lies before the line break, so only the dash is removed and the
        // line itself stays, empty.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return;
    }
    cursor.insertText(line.startsWith(QLatin1String("- ")) ? QStringLiteral("\n- ") : QStringLiteral("\n"));
    // textCursor() gave a copy, so the view's caret is set from it after the edit.
    setTextCursor(cursor);
}

ShotListEditor::ShotListEditor(QWidget* parent)
    : QWidget(parent), textView(new ShotListTextView(this)), done(new QPushButton(QStringLiteral("Done"), this)),
      cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      hint(new QLabel(QStringLiteral("Headings are parts of the day. x2 sets how many selects."), this)) {
    // The border colour is written with its alpha, so a translucent theme colour stays translucent
    // in the style sheet.
    textView->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }")
                                .arg(Theme::border().resolve().name(QColor::HexArgb)));
    QFont small = Theme::smallFont();
    small.setPixelSize(11);
    hint->setFont(small);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, Theme::tertiary().resolve());
    hint->setPalette(palette);
    hint->setMinimumWidth(0);
    // The hint's own width is ignored in the layout. It gets clipped in a narrow window instead of
    // forcing the editor to stay as wide as the sentence.
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    done->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(hint, 1, Qt::AlignVCenter);
    bottom->addWidget(cancel, 0, Qt::AlignVCenter);
    bottom->addWidget(done, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(textView, 1);
    column->addLayout(bottom);

    connect(done, &QPushButton::clicked, this, [this] { finish(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelTapped(); });
    textView->onDone = [this] { finish(); };
    textView->onCancel = [this] { cancelTapped(); };
}

void ShotListEditor::setText(const QString& text) {
    // setPlainText starts a new document history, so Undo cannot bring the
    // earlier list back.
    textView->setPlainText(text);
    textView->document()->clearUndoRedoStacks();
    textView->setFocus(Qt::OtherFocusReason);
    // New text leaves the caret at the start; a long list has to be scrolled as well to show its
    // end.
    textView->moveCursor(QTextCursor::End);
    textView->ensureCursorVisible();
}

void ShotListEditor::finish() {
    if (onDone) onDone(text());
}

// The typed text is not passed on, and it stays in the view until the next setText.
void ShotListEditor::cancelTapped() {
    if (onCancel) onCancel();
}

} // namespace tarnix
