#pragma once

class QEvent;

namespace tarnix {

// Space and Return for the control that has the keyboard in a window of
// controls, as in a dialog: Space presses a button, ticks a check box or
// opens a list, and Return or Enter presses a button. The menus' chords on
// the same plain keys, which act in the main window (Space plays the
// viewer), would otherwise take them first. Given an event the window
// received; true when it was such a key, used here.
bool answerControlKey(QEvent& event);

} // namespace tarnix
