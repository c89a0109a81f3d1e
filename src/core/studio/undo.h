#pragma once

#include <functional>
#include <string>

namespace tarnix {

class Studio;

// What a command registers to make its writes undoable.
struct UndoStep {
    // Shown as the name of the step to undo or redo ("New Project").
    std::string actionName;
    // Takes the command's writes back; may throw.
    std::function<void()> undo;
    // Makes them again; may throw.
    std::function<void()> redo;
    // Run after undo (or redo) instead of marking the search index stale, by
    // commands that bring the loaded index up to date themselves.
    std::function<void()> afterUndo;
    std::function<void()> afterRedo;
};

// Called once by a command, from inside its run, after its writes have
// succeeded. The step also takes the select outcomes recorded since the
// last registration: undoing deletes them after the step's own undo, redoing
// writes them back under their ids. Undoing or redoing runs the step's
// action at once on the main thread, registers the inverse step under the
// same name, and then tells the windows that stacks and index may have
// changed. A failing action is logged, not shown; the inverse stays offered.
void registerUndo(Studio& studio, UndoStep step);

} // namespace tarnix
