#pragma once

#include <QWidget>

namespace tarnix {

// A small window of its own beside the main window (what is sent, the
// diagnostics, About) that plain Escape closes, as a person on this desktop
// expects of such a window; closing only hides it. Space and Return are for
// the control that has the keyboard (answerControlKey).
class UtilityWindow final : public QWidget {
public:
    UtilityWindow();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tarnix
