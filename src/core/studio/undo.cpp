#include "core/studio/undo.h"

#include <exception>
#include <utility>
#include <vector>

#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/error.h"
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

// Once the whole step has succeeded.
void tellTaken(Studio& studio, const std::string& name, const std::function<void()>& after) {
    try {
        if (after)
            after();
        else
            markIndexStale(studio);
    } catch (...) {
        // The writes are in by now: an index that could not follow them is
        // loaded again instead.
        studio.log.error("index after undo " + name + " failed: " + errorText(std::current_exception()));
        markIndexStale(studio);
    }
    ++studio.stacksGeneration;
    if (studio.onStacksChanged) studio.onStacksChanged();
    announceIndexChange(studio);
}

void performUndo(Studio& studio, const UndoStep& step) {
    registerStep(studio, inverse(step));
    step.undo();
    studio.undoManager.whenTaken(
        [&studio, name = step.actionName, after = step.afterUndo] { tellTaken(studio, name, after); });
}

std::string failureSentence(const std::string& name, bool back, std::exception_ptr cause) {
    return name + (back ? " couldn't be undone: " : " couldn't be redone: ") + userMessage(cause);
}

std::optional<UndoRun> takeStep(Studio& studio, bool back) {
    UndoManager& manager = studio.undoManager;
    if (!(back ? manager.canUndo() : manager.canRedo())) return std::nullopt;
    UndoRun run{back ? manager.undoActionName() : manager.redoActionName(), nullptr};
    try {
        if (back)
            manager.undo();
        else
            manager.redo();
    } catch (...) {
        const std::exception_ptr cause = std::current_exception();
        // A redo replays an inverse step, so its line reads "undo" too.
        studio.log.error("undo " + run.name + " failed: " + errorText(cause));
        // The store's writes were rolled back, but not what the action may
        // have changed in the loaded index before it failed.
        markIndexStale(studio);
        run.failure = std::make_exception_ptr(Error(failureSentence(run.name, back, cause)));
    }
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
