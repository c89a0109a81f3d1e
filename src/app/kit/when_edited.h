#pragma once

#include <functional>

class QLineEdit;

namespace tarnix {

// Calls `commit` when the field's editing ends: Return, or the keyboard
// going elsewhere. A menu opened over the field ends none, whether opened
// by a click or from the bar by the keys: the Edit menu's Undo there is for
// the typing. The end it put off comes when the keyboard leaves the field
// afterwards, or leaves the menu bar for anything but the field. A field
// whose signals are blocked ends nothing.
void whenEdited(QLineEdit& field, std::function<void()> commit);

// Whether the field's editing goes on: it has the keyboard, or a menu took
// the keyboard from it and its end is still owed.
bool stillEditing(const QLineEdit& field);

} // namespace tarnix
