#pragma once

class QWidget;

namespace tarnix {

// Marks the widget as the one a work area's keyboard rests on when no
// control has it, so that a control lying in it can hand the keyboard back
// without knowing the window that built it.
void markKeyRoot(QWidget& root);

// Gives the keyboard back to the work area the view lies in, else to its
// window.
void refocusContent(QWidget& view);

} // namespace tarnix
