#include "core/studio/undo.h"

#include <exception>
#include <utility>
#include <vector>

#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "store/outcomes.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

void performUndo(Studio& studio, const UndoStep& step);

UndoStep inverse(const UndoStep& step) {
    return UndoStep{step.actionName, step.redo, step.undo, step.afterRedo, step.afterUndo};
}

// Adds the taken outcome rows to the step's own writes. The wrapped actions
// are the ones every later inverse carries, so the rows keep alternating
// between deleted and restored.
UndoStep withOutcomes(UndoStep step, std::vector<OutcomeRow> rows, std::shared_ptr<StudioStore> store) {
    step.undo = [undo = std::move(step.undo), rows, store] {
        undo();
        deleteOutcomes(*store, rows);
    };
    step.redo = [redo = std::move(step.redo), rows = std::move(rows), store = std::move(store)] {
        redo();
        restoreOutcomes(*store, rows);
    };
    return step;
}

void registerStep(Studio& studio, const UndoStep& step) {
    UndoManager& manager = studio.undoManager;
    // Inside an undo or redo the manager is already building the inverse
    // step; a group of its own is opened only for a command's first step.
    const bool grouping = !manager.isUndoing() && !manager.isRedoing();
    if (grouping) manager.beginGroup();
    manager.registerHandler([&studio, step] { performUndo(studio, step); });
    // The inverse an undo or redo builds keeps the name of the step it
    // replays, which for a group of steps is none of its parts' names.
    if (!grouping) return;
    manager.setActionName(step.actionName);
    manager.endGroup();
}

void performUndo(Studio& studio, const UndoStep& step) {
    registerStep(studio, inverse(step));
    try {
        step.undo();
    } catch (const std::exception& error) {
        studio.log.error("undo " + step.actionName + " failed: " + error.what());
        studio.undoManager.noteFailure(std::current_exception());
    } catch (...) {
        studio.log.error("undo " + step.actionName + " failed: unknown error");
        studio.undoManager.noteFailure(std::current_exception());
    }
    if (step.afterUndo)
        step.afterUndo();
    else
        markIndexStale(studio);
    ++studio.stacksGeneration;
    if (studio.onStacksChanged) studio.onStacksChanged();
    announceIndexChange(studio);
}

std::optional<UndoRun> takeStep(Studio& studio, bool back) {
    UndoManager& manager = studio.undoManager;
    if (!(back ? manager.canUndo() : manager.canRedo())) return std::nullopt;
    UndoRun run{back ? manager.undoActionName() : manager.redoActionName(), nullptr};
    if (back)
        manager.undo();
    else
        manager.redo();
    run.failure = manager.lastFailure();
    return run;
}

} // namespace

void registerUndo(Studio& studio, UndoStep step) {
    std::vector<OutcomeRow> outcomes = std::exchange(studio.outcomesThisCommand, {});
    if (!outcomes.empty()) step = withOutcomes(std::move(step), std::move(outcomes), studio.store);
    registerStep(studio, step);
}

std::optional<UndoRun> undoStep(Studio& studio) { return takeStep(studio, true); }

std::optional<UndoRun> redoStep(Studio& studio) { return takeStep(studio, false); }

} // namespace tarnix
