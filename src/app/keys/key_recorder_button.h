#pragma once

#include <QPushButton>
#include <QString>
#include <functional>
#include <string>

#include "app/keys/key_chord.h"

namespace tarnix {

// The button of a shortcuts editor row that records one chord. Idle it
// shows the action's keys and never takes the keyboard; clicked, it shows
// "Type a key" and takes the next chord, Return, Tab and Ctrl chords
// included. Plain Esc or losing the keyboard cancels.
class KeyRecorderButton final : public QPushButton {
public:
    KeyRecorderButton();

    std::string actionID;
    // The keys shown while not recording; empty without a chord.
    QString idleTitle;
    std::function<void(const KeyChord&)> onChord;
    std::function<void()> onCancel;

    bool isRecording() const { return recording_; }
    void beginRecording();
    // Quietly: nothing is stored and nobody is told.
    void stopRecording();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void handleKey(const QKeyEvent& event);
    void cancelRecording();

    bool recording_ = false;
};

} // namespace tarnix
