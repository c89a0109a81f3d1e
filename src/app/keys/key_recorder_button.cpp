/*
 * Records one chord by taking the keyboard focus and catching key events before QPushButton
 * handles them. beginRecording sets recording_, event() then passes presses to handleKey, and a
 * recognised one ends the recording and reaches onChord or onCancel. Losing the focus while
 * recording_ is still set counts as a cancel.
 */
#include "app/keys/key_recorder_button.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "app/kit/theme.h"

namespace tarnix {

KeyRecorderButton::KeyRecorderButton() {
    setFont(Theme::digitsFont());
    setAutoDefault(false);
    setFocusPolicy(Qt::NoFocus);
}

void KeyRecorderButton::beginRecording() {
    recording_ = true;
    setText("Type a key");
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, Theme::accent().resolve());
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void KeyRecorderButton::stopRecording() {
    // Must be cleared before clearFocus, whose focusOutEvent would otherwise cancel and call
    // onCancel.
    recording_ = false;
    setText(idleTitle);
    setPalette(QPalette());
    setFocusPolicy(Qt::NoFocus);
    if (hasFocus()) clearFocus();
}

void KeyRecorderButton::handleKey(const QKeyEvent& event) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    // A lone Shift or Ctrl is no chord yet, so recording goes on until a full one comes.
    if (!chord) return;
    // Stops before the callbacks run, so they find the button idle and may start a new recording.
    stopRecording();
    if (chord->key == "esc" && chord->modifiers.raw == 0) {
        if (onCancel) onCancel();
    } else if (onChord) {
        onChord(*chord);
    }
}

void KeyRecorderButton::cancelRecording() {
    recording_ = false;
    setText(idleTitle);
    setPalette(QPalette());
    setFocusPolicy(Qt::NoFocus);
    if (onCancel) onCancel();
}

bool KeyRecorderButton::event(QEvent* event) {
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        // The chord is recorded, not run by a menu or the dialog.
        event->accept();
        return true;
    }
    if (recording_ && event->type() == QEvent::KeyPress) {
        // Before the focus chain takes Tab and the dialog Return and Esc.
        handleKey(static_cast<QKeyEvent&>(*event));
        event->accept();
        return true;
    }
    if (recording_ && event->type() == QEvent::KeyRelease) return true;
    return QPushButton::event(event);
}

void KeyRecorderButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    if (recording_) cancelRecording();
}

} // namespace tarnix
