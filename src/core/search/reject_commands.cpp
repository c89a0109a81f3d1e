/*
 * Writes shot marks to the store first, then brings the in-memory search index and its derived
 * caches in line. Rejecting runs as a command with an undo step, while the seen marks and the
 * refreshed flags only follow a change that another command has stored. Each change to the index
 * is followed by dropping the caches, since those describe the index as it was.
 */
#include "core/search/reject_commands.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/search/shot_marks_step.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/index_entries.h"
#include "store/shots.h"

namespace tarnix {

namespace {

// Has the shape of a plain function so that the undo step can take it as its way into the index.
void markInIndex(Studio& studio, const std::unordered_map<ShotID, bool>& marks) {
    studio.search.index->setRejected(marks);
    dropSearchCaches(studio);
}

} // namespace

void setSeenInIndex(Studio& studio, const std::unordered_map<ShotID, bool>& seen) {
    studio.search.index->setSeen(seen);
    dropSearchCaches(studio);
}

void rejectShots(Studio& studio, const std::vector<ShotID>& shots, bool rejected) {
    if (shots.empty()) return;
    runCommand(studio, rejected ? "reject_shots" : "unreject_shots", std::to_string(shots.size()), [&] {
        // The store goes first: if it throws, the index, the caches and the undo list are still
        // untouched.
        const std::vector<ShotMark> previous = setShotsRejected(*studio.store, shots, rejected);
        // Also true for an empty result, so a call for which the store reports no marks ends here
        // too.
        if (std::all_of(previous.begin(), previous.end(), [&](const ShotMark& mark) { return mark.on == rejected; }))
            return;
        std::unordered_map<ShotID, bool> marks;
        for (const ShotID shot : shots) marks[shot] = rejected;
        markInIndex(studio, marks);
        const std::string verb = rejected ? "Reject" : "Unreject";
        // Takes the earlier mark of each shot, not just the opposite of the new one: with A
        // already rejected and B not, clearing both would lose A's mark.
        registerUndo(studio,
                     shotMarksStep(studio,
                                   shots.size() == 1 ? verb : verb + " " + std::to_string(shots.size()) + " Shots",
                                   previous, rejected, writeShotsRejected, markInIndex));
        announceIndexChange(studio);
    });
}

void refreshShotFlags(Studio& studio, const std::vector<ShotID>& shots) {
    if (shots.empty()) return;
    try {
        const UsedShots used = usedShots(*studio.store, shots);
        // The full list goes along with the two results, so shots found in neither are named as
        // well.
        studio.search.index->setShotFlags({shots.begin(), shots.end()}, used.ranged, used.annotated);
        dropSearchCaches(studio);
    } catch (const std::exception& error) {
        // The error stops here because the change to the ranges or notes is already stored; a
        // stale index costs a reload instead of failing that command.
        studio.log.error(std::string("shot flags unread, the search index will be rebuilt: ") + error.what());
        markIndexStale(studio);
    }
}

} // namespace tarnix
