/*
 * Reorders, moves, removes and claims selects, each as one command with its own undo step. Each
 * function reads the affected selects before writing, because the outcome record and the undo step
 * need their old places and moments. After the write it records the outcome, registers the undo
 * step and calls stacksChanged, in that order. If nothing is found to change, it returns before
 * those steps. The undo and redo closures keep copies of the old state and share ownership of the
 * store.
 */
#include "core/stacks/range_arrangement.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/search/reject_commands.h"
#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

std::string count(std::size_t n) { return std::to_string(n); }

// "Reorder" for one, "Reorder 3" for three; the number sits before the rest
// of the name: "Move 3 to Stack".
std::string actionName(std::size_t n, const std::string& verb, const std::string& rest = "") {
    // The joining space belongs to the tail, so an empty rest leaves no trailing blank. One select
    // gives "Move to Stack", and two claimed ones give "Make 2 Mine".
    const std::string tail = rest.empty() ? "" : " " + rest;
    return n == 1 ? verb + tail : verb + " " + count(n) + tail;
}

// Each id once, in the order first named.
std::vector<RangeID> distinct(const std::vector<RangeID>& ids) {
    // Ids 5, 3, 5 become 5, 3. Without this a select named twice would be read twice, and so be
    // counted twice in the undo name and listed twice in the undo data.
    std::vector<RangeID> once;
    std::unordered_set<RangeID> seen;
    for (RangeID id : ids)
        if (seen.insert(id).second) once.push_back(id);
    return once;
}

std::vector<RangeID> idsOf(const std::vector<Range>& selects) {
    std::vector<RangeID> ids;
    for (const Range& select : selects) ids.push_back(select.id);
    return ids;
}

// A select without a moment is listed too, with none, so writing the list back restores that state
// as well.
std::vector<SelectMoment> momentsOf(const std::vector<Range>& selects) {
    std::vector<SelectMoment> moments;
    for (const Range& select : selects) moments.emplace_back(select.id, select.moment);
    return moments;
}

// Each shot once, in the order first met, since several selects can lie on the same shot.
std::vector<ShotID> shotsOf(const std::vector<Range>& selects) {
    std::vector<ShotID> shots;
    for (const Range& select : selects)
        if (std::find(shots.begin(), shots.end(), select.shotID) == shots.end()) shots.push_back(select.shotID);
    return shots;
}

// Selects in the order of their old places, so that putting each back at
// its old position rebuilds the old order.
std::vector<Range> byPosition(std::vector<Range> selects) {
    // With X, A, B, Y in a stack and A and B moved away, A goes back to 1 and then B to 2, which
    // gives X, A, B, Y. Putting B back first would give X, Y, B and then X, A, Y, B. Selects of
    // several stacks may be mixed here, as each stack's own still come in rising order.
    std::stable_sort(selects.begin(), selects.end(),
                     [](const Range& a, const Range& b) { return a.position < b.position; });
    return selects;
}

} // namespace

void reorderRanges(Studio& studio, const std::vector<RangeID>& ranges, StackID stack, std::int64_t position) {
    runCommand(studio, "reorder_stack", count(ranges.size()), [&] {
        const std::shared_ptr<StudioStore> store = studio.store;
        // The name is qualified because the parameter called ranges hides the function. The whole
        // stack is read, not just the named selects, since a reorder can shift the places of the
        // others.
        const std::vector<Range> before = tarnix::ranges(*store, stack);
        const std::vector<RangeID> oldOrder = idsOf(before);
        const std::vector<SelectMoment> oldMoments = momentsOf(before);
        std::vector<RangeID> newOrder;
        store->transaction([&] {
            reorderRanges(*store, stack, ranges, position);
            // The new order is read back from the store, not worked out here, so the comparison
            // and the redo use what was really written.
            newOrder = idsOf(tarnix::ranges(*store, stack));
            // Putting selects back where they were is no change, and must
            // not cost preparation's picks their moments.
            if (newOrder == oldOrder) setRangeMoments(*store, oldMoments);
        });
        // An unchanged order leaves no outcome, no undo step and no change notice.
        if (newOrder == oldOrder) return;

        // Only ids that were in this stack before the reorder are recorded as moved. They are
        // listed in their old stack order, with the moments they had then.
        const std::unordered_set<RangeID> named(ranges.begin(), ranges.end());
        std::vector<SelectMoment> moved;
        std::vector<RangeID> movedIds;
        for (const Range& select : before) {
            if (!named.contains(select.id)) continue;
            moved.emplace_back(select.id, select.moment);
            movedIds.push_back(select.id);
        }
        recordOutcome(studio, PrepOutcome::moved, moved);
        // Undo writes the order and moments of the entire stack as they were. Redo sets the final
        // order directly and then clears the moments of the named selects, because undo had put
        // them back.
        registerUndo(studio, UndoStep{actionName(ranges.size(), "Reorder"),
                                      [store, stack, oldOrder, oldMoments] {
                                          store->transaction([&] {
                                              setRangePositions(*store, stack, oldOrder);
                                              setRangeMoments(*store, oldMoments);
                                          });
                                      },
                                      [store, stack, newOrder, movedIds] {
                                          store->transaction([&] {
                                              setRangePositions(*store, stack, newOrder);
                                              clearRangeMoments(*store, movedIds);
                                          });
                                      },
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

void moveRanges(Studio& studio, const std::vector<RangeID>& ranges, StackID target,
                std::optional<std::int64_t> position) {
    runCommand(studio, "move_range", count(ranges.size()), [&] {
        const std::shared_ptr<StudioStore> store = studio.store;
        std::vector<Range> moving;
        for (RangeID id : distinct(ranges)) {
            // Selects that no longer exist or are already in the target are passed over, so the
            // undo name counts those that really move, while the command's detail counts the ids
            // as given.
            const std::optional<Range> select = range(*store, id);
            if (select && select->stackID != target) moving.push_back(*select);
        }
        if (moving.empty()) return;
        // The result goes unused; what matters is that a failure here comes before any write. With
        // nothing to move, the target is not looked up at all.
        existingStack(studio, target);

        // A place before the first counts as the first, as in a reorder, so
        // the moved selects keep the order named.
        const std::optional<std::int64_t> first =
            position ? std::optional(std::max<std::int64_t>(0, *position)) : std::nullopt;
        // Serves both the first run and redo, so everything is captured by value. A position of 2
        // puts three selects at 2, 3 and 4, and a position of -1 puts them at 0, 1 and 2. Shot
        // flags need no refresh, as the selects' shots are still in a stack afterwards.
        const auto moveAll = [store, moving, target, first] {
            store->transaction([&] {
                for (std::size_t i = 0; i < moving.size(); ++i)
                    moveRange(*store, moving[i].id, target,
                              first ? std::optional(*first + static_cast<std::int64_t>(i)) : std::nullopt);
            });
        };
        moveAll();
        recordOutcome(studio, PrepOutcome::moved, momentsOf(moving));
        registerUndo(studio, UndoStep{actionName(moving.size(), "Move", "to Stack"),
                                      [store, moving] {
                                          store->transaction([&] {
                                              for (const Range& select : byPosition(moving))
                                                  moveRange(*store, select.id, select.stackID, select.position);
                                              // Moments are written after the moves, so each
                                              // select ends with the one it had before the
                                              // command, whatever moving does to it.
                                              setRangeMoments(*store, momentsOf(moving));
                                          });
                                      },
                                      moveAll,
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

void removeRanges(Studio& studio, const std::vector<RangeID>& ranges) {
    runCommand(studio, "remove_range", count(ranges.size()), [&] {
        const std::shared_ptr<StudioStore> store = studio.store;
        std::vector<Range> removed;
        for (RangeID id : distinct(ranges))
            if (const std::optional<Range> select = range(*store, id)) removed.push_back(*select);
        if (removed.empty()) return;

        // Has to be read before the deletion, while the rows still exist; undo restores the
        // selects from this copy.
        const std::vector<KeptRange> kept = keptRanges(*store, removed);
        // Answers the shots the selects were on as they went.
        const auto removeAll = [store, removed] {
            // Collects the rows as deleteRange returns them, not as first read: on redo a select
            // may be on another shot than before, and one already gone is left out.
            std::vector<Range> gone;
            store->transaction([&] {
                for (const Range& select : removed)
                    if (std::optional<Range> row = deleteRange(*store, select.id)) gone.push_back(std::move(*row));
            });
            return shotsOf(gone);
        };
        // The deletion runs first, as the argument, so the flags are refreshed after its
        // transaction has ended. Undo and redo do the same with the shots their own writes report,
        // which is why they also hold the studio.
        refreshShotFlags(studio, removeAll());
        recordOutcome(studio, PrepOutcome::removed, momentsOf(removed));
        registerUndo(
            studio, UndoStep{actionName(removed.size(), "Remove", "from Stack"),
                             [&studio, store, kept] { refreshShotFlags(studio, shotsOf(restoreRanges(*store, kept))); },
                             [&studio, removeAll] { refreshShotFlags(studio, removeAll()); },
                             {},
                             {}});
        stacksChanged(studio);
    });
}

void claimRanges(Studio& studio, const std::vector<RangeID>& ranges) {
    // Tested outside runCommand, so an empty list does not even run as a command.
    if (ranges.empty()) return;
    runCommand(studio, "claim_ranges", count(ranges.size()), [&] {
        const std::shared_ptr<StudioStore> store = studio.store;
        std::vector<SelectMoment> picks;
        std::vector<RangeID> ids;
        for (RangeID id : distinct(ranges)) {
            const std::optional<Range> select = range(*store, id);
            // A select without a moment is already the editor's own, so there is nothing to claim
            // and nothing to undo for it.
            if (!select || !select->moment) continue;
            picks.emplace_back(select->id, select->moment);
            ids.push_back(select->id);
        }
        if (picks.empty()) return;

        // Without its moment a select is no longer replaced when stacks are made again, and a new
        // pick that overlaps it on the same shot in that stack is skipped. The old moments live on
        // in picks, for the outcome and for undo.
        clearRangeMoments(*store, ids);
        recordOutcome(studio, PrepOutcome::claimed, picks);
        registerUndo(studio, UndoStep{actionName(picks.size(), "Make", "Mine"),
                                      [store, picks] { setRangeMoments(*store, picks); },
                                      [store, ids] { clearRangeMoments(*store, ids); },
                                      {},
                                      {}});
        stacksChanged(studio);
    });
}

} // namespace tarnix
