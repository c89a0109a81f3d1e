/*
 * Puts another shot under a select while the select's row lives on. Everything is checked first;
 * then two whole rows are built, one as the select stood and one with the new shot. A single write
 * closure serves the swap, its undo and its redo, which differ only in the row they hand it. The
 * outcome, the undo step and the change notice follow the first write.
 */
#include "core/stacks/set_range.h"

#include <optional>
#include <string>

#include "core/footage/existing_footage.h"
#include "core/search/reject_commands.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/select_outcomes.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/stacks.h"

namespace tarnix {

namespace {

// The store must know the shot, its clip and the select's stack, all in one
// project; anything missing reads to the editor as a shot from elsewhere.
void checkSameProject(Studio& studio, const Range& select, ShotID shot) {
    const std::optional<Stack> holder = stack(*studio.store, select.stackID);
    if (!holder) throw StudioError(StudioError::Case::shotNotInProject);
    const std::optional<Shot> found = tarnix::shot(*studio.store, shot);
    if (!found) throw StudioError(StudioError::Case::shotNotInProject);
    const std::optional<Clip> owner = clip(*studio.store, found->clipID);
    if (!owner || owner->projectID != holder->projectID) throw StudioError(StudioError::Case::shotNotInProject);
}

} // namespace

void setRange(Studio& studio, RangeID range, ShotID shot, double in, double out) {
    runCommand(studio, "set_range", std::string("swap"), [&] {
        const std::optional<Range> select = tarnix::range(*studio.store, range);
        if (!select) return;
        if (select->shotID == shot) {
            // Runs as a set_range inside this one and registers its own "Trim" step; returning
            // right after keeps a "Swap" step from being added on top.
            setRanges(studio, {{range, in, out}});
            return;
        }
        // Must come before checkRange, which lets the points pass unchecked when the shot or its
        // clip has no row.
        checkSameProject(studio, *select, shot);
        const auto [heldIn, heldOut] = checkRange(studio, shot, in, out);

        const KeptRange before{*select, placeOf(existingShot(studio, select->shotID))};
        KeptRange swapped{*select, placeOf(existingShot(studio, shot))};
        swapped.select.shotID = shot;
        swapped.select.range = TimeRange{heldIn, heldOut};
        swapped.select.moment.reset();
        // Both shots change their "in a stack" flag with every write: the one
        // the select leaves and the one it lands on.
        const auto write = [&studio](const KeptRange& row) {
            // Read before updateRange overwrites it, or the shot being left could no longer be
            // told. For a swap from shot 4 to shot 9 the flags refreshed are 9 and 4; its undo
            // refreshes 4 and 9.
            const std::optional<Range> leaving = tarnix::range(*studio.store, row.select.id);
            const Range written = updateRange(*studio.store, row);
            std::vector<ShotID> flagged{written.shotID};
            if (leaving && leaving->shotID != written.shotID) flagged.push_back(leaving->shotID);
            refreshShotFlags(studio, flagged);
        };
        write(swapped);
        // Takes the moment from select, the copy read before the write; swapped has already
        // dropped its own, and without a moment no outcome is logged.
        recordOutcome(studio, PrepOutcome::swapped, {{select->id, select->moment}});
        registerUndo(
            studio, UndoStep{"Swap", [write, before] { write(before); }, [write, swapped] { write(swapped); }, {}, {}});
        stacksChanged(studio);
    });
}

} // namespace tarnix
