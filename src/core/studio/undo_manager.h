#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnix {

// What the history offers now, as an Edit menu shows it.
struct UndoOffer {
    bool canUndo = false;
    bool canRedo = false;
    // Empty when there is no such step.
    std::string undoName;
    std::string redoName;

    bool operator==(const UndoOffer&) const = default;
};

// Named undo and redo stacks of steps, each step a group of handlers. Groups
// are opened and closed explicitly (nothing is grouped by event). A handler
// registered while an undo runs lands in the step being built on the redo
// stack, one registered while a redo runs on the undo stack, so a handler
// that registers its inverse makes undo and redo alternate without limit.
// A step is taken whole or not at all: when a handler fails, the step stays
// where it was, offered under its name, and nothing it registered is kept.
// The number of levels is not limited. Confined to the main thread.
class UndoManager {
public:
    using Handler = std::function<void()>;

    // Groups nest; the outermost close makes one step of everything
    // registered inside. A group that got no handler leaves no step.
    void beginGroup();
    void endGroup();

    // Outside a group, an undo or a redo the handler is a step of its own.
    // A new step outside an undo or redo drops the redo stack.
    void registerHandler(Handler handler);
    // Names the step being built, else the step on top of the undo stack.
    void setActionName(std::string name);

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    // Empty when there is no such step.
    std::string undoActionName() const;
    std::string redoActionName() const;
    bool isUndoing() const { return running_ == Running::undo; }
    bool isRedoing() const { return running_ == Running::redo; }
    UndoOffer offer() const;

    // Told after every change of what the manager offers: a step made,
    // undone or redone, renamed, or every step forgotten. `replayed` says an
    // undo or redo made it.
    std::function<void(bool replayed)> onChanged;

    // Runs the handlers of a step being undone or redone, all of them, so
    // that a failure leaves nothing of their work: the studio runs them in
    // one store transaction. Unset, they run as they are.
    std::function<void(const std::function<void()>& handlers)> runWhole;

    // Called by a handler while its step is undone or redone: `done` runs
    // once the whole step has succeeded (runWhole included), before the
    // change is told, in the order given; a step that fails drops it.
    // Outside an undo or redo it runs at once. It must not throw: the step
    // is taken by then.
    void whenTaken(Handler done);

    // Runs the handlers of the top step, last registered first, and offers
    // it the other way as what they registered; does nothing when there is
    // no step or a group is open. A handler's failure ends the run and is
    // rethrown, the step offered as before.
    void undo();
    void redo();

    // Forgets every step on both stacks, after a change that the earlier
    // steps could not be replayed over. A step being built stays.
    void removeAllActions();

private:
    struct Step {
        std::string name;
        std::vector<Handler> handlers;
    };
    enum class Running { nothing, undo, redo };

    void run(std::vector<Step>& from, std::vector<Step>& to, Running running);
    void runHandlers(const Step& step);
    void finishStep(std::vector<Step>& to);
    void changed(bool replayed) const;

    std::vector<Step> undoStack_;
    std::vector<Step> redoStack_;
    std::optional<Step> building_;
    int depth_ = 0;
    Running running_ = Running::nothing;
    std::vector<Handler> whenTaken_;
};

} // namespace tarnix
