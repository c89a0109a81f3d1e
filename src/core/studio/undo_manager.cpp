/*
 * Keeps history as two stacks and moves steps between them: a replay pops a step from one, runs
 * it, and pushes what its handlers registered onto the other. Where a new handler lands depends on
 * shared state: the step being built, the group depth and whether a replay is running. Each
 * beginGroup therefore needs its endGroup, since undo and redo do nothing while a group is open.
 */
#include "core/studio/undo_manager.h"

#include <utility>

namespace tarnix {

void UndoManager::beginGroup() {
    // During a replay the inverse step is already being built, so a group opened by a handler only
    // counts depth and joins it.
    if (depth_++ == 0 && running_ == Running::nothing) building_ = Step{};
}

void UndoManager::endGroup() {
    if (depth_ == 0) return;
    if (--depth_ == 0 && running_ == Running::nothing) {
        finishStep(undoStack_);
        changed(false);
    }
}

void UndoManager::registerHandler(Handler handler) {
    // Cleared when a handler arrives, not when a group opens, so an empty group leaves redo
    // intact.
    if (running_ == Running::nothing) redoStack_.clear();
    if (building_) {
        building_->handlers.push_back(std::move(handler));
        return;
    }
    undoStack_.push_back(Step{{}, {std::move(handler)}});
    if (running_ == Running::nothing) changed(false);
}

void UndoManager::setActionName(std::string name) {
    if (building_) {
        building_->name = std::move(name);
    } else if (!undoStack_.empty()) {
        undoStack_.back().name = std::move(name);
        changed(false);
    }
}

std::string UndoManager::undoActionName() const { return undoStack_.empty() ? std::string() : undoStack_.back().name; }

std::string UndoManager::redoActionName() const { return redoStack_.empty() ? std::string() : redoStack_.back().name; }

UndoOffer UndoManager::offer() const { return {canUndo(), canRedo(), undoActionName(), redoActionName()}; }

void UndoManager::undo() { run(undoStack_, redoStack_, Running::undo); }

void UndoManager::redo() { run(redoStack_, undoStack_, Running::redo); }

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    changed(false);
}

void UndoManager::whenTaken(Handler done) {
    if (running_ == Running::nothing) return done();
    whenTaken_.push_back(std::move(done));
}

void UndoManager::changed(bool replayed) const {
    if (onChanged) onChanged(replayed);
}

void UndoManager::run(std::vector<Step>& from, std::vector<Step>& to, Running running) {
    if (from.empty() || depth_ > 0 || running_ != Running::nothing) return;
    // Held locally, so a handler that clears the stacks cannot destroy the step it belongs to.
    Step step = std::move(from.back());
    from.pop_back();
    // The inverse keeps the undone step's name unless a handler names it.
    building_ = Step{step.name, {}};
    running_ = running;
    try {
        if (runWhole)
            runWhole([&] { runHandlers(step); });
        else
            runHandlers(step);
    } catch (...) {
        // Nothing of the step was done: it is offered as before, and what
        // its handlers registered or left open goes.
        running_ = Running::nothing;
        building_.reset();
        whenTaken_.clear();
        depth_ = 0;
        from.push_back(std::move(step));
        throw;
    }
    running_ = Running::nothing;
    finishStep(to);
    // The list is emptied first, so a callback that starts another undo does not disturb this
    // loop.
    for (Handler& done : std::exchange(whenTaken_, {})) done();
    changed(true);
}

void UndoManager::runHandlers(const Step& step) {
    // Handlers A, B, C run as C, B, A; inverses registered in that order then replay as A, B, C.
    for (auto handler = step.handlers.rbegin(); handler != step.handlers.rend(); ++handler) (*handler)();
}

void UndoManager::finishStep(std::vector<Step>& to) {
    if (building_ && !building_->handlers.empty()) to.push_back(std::move(*building_));
    building_.reset();
}

} // namespace tarnix
