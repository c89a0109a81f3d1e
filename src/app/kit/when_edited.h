#pragma once

#include <functional>

class QLineEdit;

namespace tarnix {

// Calls `commit` when the field's editing ends: Return, or the keyboard
// going elsewhere. A menu opened over the field ends none, whether opened
// by a click or from the bar by the keys: the Edit menu's Undo there is for
// the typing. The end it put off comes when the keyboard leaves the field
// afterwards. A field whose signals are blocked ends nothing.
void whenEdited(QLineEdit& field, std::function<void()> commit);

} // namespace tarnix
