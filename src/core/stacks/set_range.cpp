#include "core/stacks/set_range.h"

#include <optional>
#include <string>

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
            setRanges(studio, {{range, in, out}});
            return;
        }
        checkSameProject(studio, *select, shot);
        const auto [heldIn, heldOut] = checkRange(studio, shot, in, out);

        Range swapped = *select;
        swapped.shotID = shot;
        swapped.range = TimeRange{heldIn, heldOut};
        swapped.moment.reset();
        // Both shots change their "in a stack" flag with every write.
        const auto write = [&studio, before = select->shotID, shot](const Range& row) {
            updateRange(*studio.store, row.id, row.shotID, row.range, row.moment, row.why);
            refreshShotFlags(studio, {before, shot});
        };
        write(swapped);
        recordOutcome(studio, PrepOutcome::swapped, {{select->id, select->moment}});
        registerUndo(
            studio,
            UndoStep{
                "Swap", [write, before = *select] { write(before); }, [write, swapped] { write(swapped); }, {}, {}});
        stacksChanged(studio);
    });
}

} // namespace tarnix
