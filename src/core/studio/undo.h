#pragma once

#include <exception>
#include <functional>
#include <optional>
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
// action at once on the main thread and registers the inverse step under
// the same name; once the whole step has succeeded, its after closure runs
// (else the search index is marked stale) and the windows are told that
// stacks and index may have changed. The step is taken whole or not at all:
// its writes go in one store transaction, and when its action fails they
// are rolled back and the step stays where it was.
void registerUndo(Studio& studio, UndoStep step);

// A step of the history taken back or made again, or tried.
struct UndoRun {
    std::string name;
    // When the step's action failed: an Error whose sentence says which step
    // couldn't be undone (or redone) and why ("Add to Stack couldn't be
    // undone: The disk is full."). Then nothing was written, the failure is
    // logged, and the step is offered as before, to be tried again.
    std::exception_ptr failure;
};

// Undoes (or redoes) the studio's last step, as the window's Edit menu and
// the undo tools do. Nothing when there is no step to take.
std::optional<UndoRun> undoStep(Studio& studio);
std::optional<UndoRun> redoStep(Studio& studio);

} // namespace tarnix
