#pragma once

#include <functional>

class QDialog;
class QKeyEvent;
class QWidget;

namespace tarnix {

// A sheet's controller that wants key presses for itself for a while, so
// that the search chord must not close its sheet (a shortcut recorder
// listening).
class HoldsSearchKey {
public:
    virtual ~HoldsSearchKey() = default;
    virtual bool holdsSearchKey() const = 0;
};

// The sheet shown on the window (a window-modal dialog), if any.
QDialog* attachedSheet(const QWidget& window);

// The key press (or its shortcut override) is one of the chords of
// "search.focus" as a sheet or an overlay inside the view takes them.
bool isSearchChord(const QKeyEvent& event, const QWidget& view);

// The search chord inside a sheet or an overlay: a key press (or its
// shortcut override) that is one of the chords of "search.focus" runs close
// and, on the next turn of the event loop, sends focusSearch along the
// responder chain. While text is being edited only chords with Ctrl or Super
// count, so that plain keys stay typing. True when the event was used.
bool handleSheetKeyEquivalent(const QKeyEvent& event, QWidget& view, const std::function<void()>& close);

} // namespace tarnix
