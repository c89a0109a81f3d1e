#pragma once

#include <QAccessible>
#include <functional>

class QWidget;

namespace tarnix {

// Gives a plain widget the role assistive technology announces for it (a
// button, a group, an image) in place of the generic client role, and, when
// a press is given, the press action that runs it. The label is the
// widget's accessible name. Lasts as long as the widget.
void setAccessibleRole(QWidget& widget, QAccessible::Role role, std::function<void()> press = {});

} // namespace tarnix
