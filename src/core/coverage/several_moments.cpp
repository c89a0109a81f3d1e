/*
 * Runs the two bulk edits of a project's moments as commands. Both read the rows as they stand,
 * build a lookup from them, check each key, and only then let finishMomentEdit carry out the
 * writes, so an unknown key stops the edit before a row is touched.
 */
#include "core/coverage/several_moments.h"

#include <algorithm>

#include "core/coverage/moment_lookup.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "domain/base/text.h"
#include "store/moments.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

std::string countDetail(std::size_t count) {
    std::string detail = "x";
    detail += std::to_string(count);
    return detail;
}

void requireKnown(const MomentLookup& lookup, const std::string& key) {
    if (!lookup.knows(key)) throw StudioError(StudioError::Case::unknownMoment);
}

// Unlike a shot-list edit, this replaces an override row's words too.
void rewriteMoment(StudioStore& store, MomentLookup& lookup, const Moment& moment) {
    std::optional<MomentRow> row = lookup.editable(moment.key);
    // A key without an editable row is passed over, and the rest of the list goes on.
    if (!row) return;
    row->name = moment.name;
    row->query = moment.query;
    row->chapter = moment.chapter;
    row->policy = moment.policy;
    row->hidden = false;
    putMomentRow(store, lookup, *row);
}

} // namespace

void setMoments(Studio& studio, ProjectID project, const std::vector<Moment>& moments) {
    if (moments.empty()) return;
    if (std::any_of(moments.begin(), moments.end(),
                    [](const Moment& moment) { return trimmedWhitespace(moment.name).empty(); }))
        throw StudioError(StudioError::Case::momentNeedsName);
    runCommand(studio, "set_moments", countDetail(moments.size()), [&] {
        // The parameter hides the function moments, hence the qualified name. These rows serve
        // both the lookup and finishMomentEdit, so they must be read before the first write.
        const std::vector<MomentRow> before = tarnix::moments(*studio.store, project);
        MomentLookup lookup = lookUpMoments(studio, project, before);
        for (const Moment& moment : moments) requireKnown(lookup, moment.key);
        finishMomentEdit(studio, "Edit Moments", project, before, [&] {
            for (const Moment& moment : moments) rewriteMoment(*studio.store, lookup, moment);
        });
    });
}

void removeMoments(Studio& studio, ProjectID project, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    runCommand(studio, "remove_moments", countDetail(keys.size()), [&] {
        const std::vector<MomentRow> before = moments(*studio.store, project);
        MomentLookup lookup = lookUpMoments(studio, project, before);
        // A pass of its own: checking inside the loop below would let early keys be removed before
        // a later unknown one throws.
        for (const std::string& key : keys) requireKnown(lookup, key);
        finishMomentEdit(studio, keys.size() == 1 ? "Remove Moment" : "Remove Moments", project, before, [&] {
            for (const std::string& key : keys) {
                // The key alone decides between deleting and hiding, so one list may mix both
                // kinds in a single step.
                if (isOwnKey(key))
                    deleteOwnMoment(*studio.store, lookup, key);
                else
                    hideMoment(*studio.store, lookup, key);
            }
        });
    });
}

} // namespace tarnix
