/*
 * Makes, renames, retargets and deletes stacks, each inside runCommand, and passes the plain reads
 * straight to the store. Rename, target and delete first read the stack as it stands, because
 * those old values are what undo writes back. The undo and redo closures outlive the command, so
 * they hold copied values and a shared pointer to the store. Each command that wrote something
 * ends by reporting the change with stacksChanged.
 */
#include "core/stacks/stack_commands.h"

#include "core/search/index_loader.h"
#include "core/stacks/select_outcomes.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

Stack existingStack(Studio& studio, StackID id) {
    std::optional<Stack> found = stack(*studio.store, id);
    if (!found) throw noSuchRow("stack", id.raw);
    // Moved out of the local optional, which ends here anyway, to spare a copy.
    return std::move(*found);
}

namespace {

// The shared body of createStack and createFirstStack: undoable decides only whether an undo step
// is registered, while the checks, the insert and the change notice stay the same.
Stack madeStack(Studio& studio, ProjectID project, const std::string& name, bool undoable) {
    return runCommand(studio, "create_stack", std::nullopt, [&] {
        // Called for its refusal alone; the project it finds is not used.
        existingProject(studio, project);
        const Stack created = insertStack(*studio.store, project, name, std::nullopt);
        const std::shared_ptr<StudioStore> store = studio.store;
        // Redo restores the row made the first time instead of inserting a new one, so the stack
        // keeps the id that later steps in the history refer to. The list of selects is empty
        // because a stack just made holds none.
        if (undoable)
            registerUndo(studio, UndoStep{"New Stack",
                                          [store, created] { deleteStack(*store, created.id); },
                                          [store, created] { restoreStack(*store, created, {}); },
                                          {},
                                          {}});
        stacksChanged(studio);
        return created;
    });
}

} // namespace

Stack createStack(Studio& studio, ProjectID project, const std::string& name) {
    return madeStack(studio, project, name, true);
}

Stack createFirstStack(Studio& studio, ProjectID project, const std::string& name) {
    return madeStack(studio, project, name, false);
}

// Passing the store picks the store's overload; passing the studio on would make the function call
// itself. The two reads below work the same way.
std::vector<Stack> stacks(Studio& studio, ProjectID project) { return stacks(*studio.store, project); }

std::optional<StackID> latestStack(Studio& studio, ProjectID project) { return latestStack(*studio.store, project); }

std::vector<Range> ranges(Studio& studio, StackID stack) { return ranges(*studio.store, stack); }

void renameStack(Studio& studio, StackID stack, const std::string& name) {
    runCommand(studio, "rename_stack", std::nullopt, [&] {
        // The qualified name is needed because the parameter stack hides the function of that
        // name.
        const std::optional<Stack> before = tarnix::stack(*studio.store, stack);
        if (!before) return;
        renameStack(*studio.store, stack, name);
        const std::shared_ptr<StudioStore> store = studio.store;
        registerUndo(studio, UndoStep{"Rename Stack",
                                      [store, stack, old = before->name] { renameStack(*store, stack, old); },
                                      [store, stack, name] { renameStack(*store, stack, name); },
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

void setStackTarget(Studio& studio, StackID stack, std::optional<double> seconds) {
    runCommand(studio, "set_stack_target", std::nullopt, [&] {
        const std::optional<Stack> before = tarnix::stack(*studio.store, stack);
        if (!before) return;
        setStackTarget(*studio.store, stack, seconds);
        const std::shared_ptr<StudioStore> store = studio.store;
        // Either side may be none. Setting 90 on a stack without a target keeps none as the old
        // value, so undo clears the target and redo sets 90 again.
        registerUndo(studio,
                     UndoStep{"Stack Target",
                              [store, stack, old = before->targetSeconds] { setStackTarget(*store, stack, old); },
                              [store, stack, seconds] { setStackTarget(*store, stack, seconds); },
                              {},
                              {}});
        stacksChanged(studio);
    });
}

void deleteStack(Studio& studio, StackID stack) {
    runCommand(studio, "delete_stack", std::nullopt, [&] {
        const std::optional<Stack> before = tarnix::stack(*studio.store, stack);
        if (!before) return;
        // Both reads must come before the delete, while the selects still have rows. The kept form
        // pairs each select with its shot's place, which undo needs to put it back.
        const std::vector<Range> selects = ranges(*studio.store, stack);
        const std::vector<KeptRange> kept = keptRanges(*studio.store, selects);
        deleteStack(*studio.store, stack);
        std::vector<SelectMoment> removed;
        for (const Range& select : selects) removed.emplace_back(select.id, select.moment);
        // Works from the copies read above, since the rows are gone by now; selects without a
        // moment are passed too and dropped by recordOutcome.
        recordOutcome(studio, PrepOutcome::removed, removed);
        markIndexStale(studio);
        const std::shared_ptr<StudioStore> store = studio.store;
        // Undo hands back the stack row and its selects in one call, while redo needs only the id.
        registerUndo(studio, UndoStep{"Delete Stack",
                                      [store, whole = *before, kept] { restoreStack(*store, whole, kept); },
                                      [store, stack] { deleteStack(*store, stack); },
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

} // namespace tarnix
