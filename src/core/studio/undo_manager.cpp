#include "core/studio/undo_manager.h"

#include <utility>

namespace tarnix {

void UndoManager::beginGroup() {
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

void UndoManager::noteFailure(std::exception_ptr failure) {
    if (!failure_) failure_ = std::move(failure);
}

void UndoManager::changed(bool replayed) const {
    if (onChanged) onChanged(replayed);
}

void UndoManager::run(std::vector<Step>& from, std::vector<Step>& to, Running running) {
    if (from.empty() || depth_ > 0 || running_ != Running::nothing) return;
    Step step = std::move(from.back());
    from.pop_back();
    // The inverse keeps the undone step's name unless a handler names it.
    building_ = Step{step.name, {}};
    running_ = running;
    failure_ = nullptr;
    struct Reset {
        UndoManager& manager;
        std::vector<Step>& to;
        ~Reset() {
            manager.running_ = Running::nothing;
            manager.finishStep(to);
            manager.changed(true);
        }
    } reset{*this, to};
    for (auto handler = step.handlers.rbegin(); handler != step.handlers.rend(); ++handler) (*handler)();
}

void UndoManager::finishStep(std::vector<Step>& to) {
    if (building_ && !building_->handlers.empty()) to.push_back(std::move(*building_));
    building_.reset();
}

} // namespace tarnix
