/*
 * Adds, edits and removes a single moment of a project, each as a command that writes the store,
 * registers one undo step and then reports the change. The key decides the path: ownRow finds the
 * row behind an own key, while any other key goes through overrideRow and writeOverride, which
 * leave the shipped or found moment itself alone. The undo closures carry whole rows, so they can
 * write a row back without reading the project again.
 */
#include "core/coverage/moment_rows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/coverage/project_moments.h"
#include "core/studio/command_runner.h"
#include "core/studio/project_commands.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "core/studio/undo.h"
#include "domain/base/text.h"
#include "domain/coverage/moment_pack.h"
#include "store/moments.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

Moment ownMoment(const MomentRow& row) {
    return {MomentPack::ownID(row.id), row.name, row.query, row.chapter, row.policy, std::nullopt};
}

// The row with the id an own key names, among the project's rows.
std::optional<MomentRow> ownRow(const std::vector<MomentRow>& rows, const std::string& key) {
    // The Moment made here only carries the key. No id means the key is not an own one, and
    // callers then turn to the override row. An own key without a row throws instead, so it can't
    // end up as an override.
    const std::optional<std::int64_t> id = MomentPack::ownProject(Moment{key, {}, {}, {}, {}, std::nullopt});
    if (!id) return std::nullopt;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const MomentRow& row) { return row.id == *id; });
    if (found == rows.end()) throw StudioError(StudioError::Case::unknownMoment);
    return *found;
}

std::optional<MomentRow> overrideRow(const std::vector<MomentRow>& rows, const std::string& key) {
    // An own row has no pack key and so can't match. Finding nothing is normal: the moment has not
    // been edited in this project yet.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const MomentRow& row) { return row.packKey == key; });
    return found == rows.end() ? std::nullopt : std::optional(*found);
}

// Registers the rewrite of a row as one undo step: the old row back, or,
// for a row the command inserted, its deletion; redo writes the new row
// again under its id.
void registerRowChange(Studio& studio, const std::string& actionName, const std::optional<MomentRow>& before,
                       const MomentRow& after) {
    // A shared pointer copied into both closures keeps the store alive as long as the undo step
    // exists.
    const std::shared_ptr<StudioStore> store = studio.store;
    registerUndo(studio, UndoStep{actionName,
                                  [store, before, after] {
                                      // An empty before means the command inserted the row, so
                                      // undoing it is a deletion by the id the store gave.
                                      if (before)
                                          updateMoment(*store, *before);
                                      else
                                          deleteMoment(*store, after.id);
                                  },
                                  [store, before, after] {
                                      // The insert keeps the row's id, since a following undo
                                      // deletes by that same id.
                                      if (before)
                                          updateMoment(*store, after);
                                      else
                                          insertMoment(*store, after, true);
                                  },
                                  {},
                                  {}});
}

// Writes the edit of a shipped or found moment: its override row changed,
// or a new one made.
void writeOverride(Studio& studio, ProjectID project, const std::string& actionName,
                   const std::optional<MomentRow>& existing, const Moment& moment, bool hidden) {
    // Starting from the existing row keeps what is not set below, such as its id and its position
    // in the Coverage order.
    MomentRow row = existing.value_or(MomentRow{});
    row.project = project;
    row.packKey = moment.key;
    row.name = moment.name;
    row.query = moment.query;
    row.chapter = moment.chapter;
    row.policy = moment.policy;
    row.hidden = hidden;
    if (existing)
        updateMoment(*studio.store, row);
    else
        row = insertMoment(*studio.store, row, false);
    // For a new override the row now carries the id from the insert, which the undo step needs to
    // delete it.
    registerRowChange(studio, actionName, existing, row);
}

} // namespace

Moment addMoment(Studio& studio, ProjectID project, const std::string& name, const std::optional<std::string>& query,
                 const std::optional<std::string>& chapter, const MomentPolicy& policy) {
    const std::string trimmedName(trimmedWhitespace(name));
    if (trimmedName.empty()) throw StudioError(StudioError::Case::momentNeedsName);
    return runCommand(studio, "add_moment", std::string{}, [&] {
        existingProject(studio, project);
        const std::string words(query ? trimmedWhitespace(*query) : std::string_view{});
        // A query that is missing or only blanks falls back to the name: the name " First Look "
        // with the query "  " is stored as "First Look" for both.
        const std::string trimmedQuery = words.empty() ? trimmedName : words;
        const std::string folded = lowercased(trimmedName);
        // Asking twice for the same moment returns the first one, with no write, undo step or
        // change report. Names are compared without regard to case, while query, chapter and
        // policy must be equal. Override rows and hidden rows don't count as duplicates.
        for (const MomentRow& row : moments(*studio.store, project))
            if (!row.packKey && !row.hidden && lowercased(row.name) == folded && row.query == trimmedQuery &&
                row.chapter == chapter && row.policy == policy)
                return ownMoment(row);
        MomentRow row;
        row.project = project;
        row.name = trimmedName;
        row.query = trimmedQuery;
        row.chapter = chapter;
        row.policy = policy;
        // The position matters for the listing only once an edited shipped or found moment of the
        // project has one above 0; until then own rows stand after the others.
        row.position = nextMomentPosition(*studio.store, project);
        // The returned row replaces the local one because ownMoment builds the key from its id.
        row = insertMoment(*studio.store, row, false);
        registerRowChange(studio, "Add Moment", std::nullopt, row);
        stacksChanged(studio);
        return ownMoment(row);
    });
}

void setMoment(Studio& studio, ProjectID project, const Moment& moment) {
    if (trimmedWhitespace(moment.name).empty()) throw StudioError(StudioError::Case::momentNeedsName);
    runCommand(studio, "set_moment", std::string{}, [&] {
        const std::vector<MomentRow> rows = moments(*studio.store, project);
        // An own moment is edited on a copy of its row, so id, position and hidden flag stay, and
        // the untouched old row serves the undo.
        if (const std::optional<MomentRow> old = ownRow(rows, moment.key)) {
            MomentRow row = *old;
            row.name = moment.name;
            row.query = moment.query;
            row.chapter = moment.chapter;
            row.policy = moment.policy;
            updateMoment(*studio.store, row);
            registerRowChange(studio, "Edit Moment", old, row);
        } else {
            // A key that is not an own one must come with a pack, otherwise no override row is
            // written for it.
            if (!moment.pack) throw StudioError(StudioError::Case::unknownMoment);
            writeOverride(studio, project, "Edit Moment", overrideRow(rows, moment.key), moment, false);
        }
        stacksChanged(studio);
    });
}

void removeMoment(Studio& studio, ProjectID project, const std::string& key) {
    runCommand(studio, "remove_moment", std::string{}, [&] {
        const std::vector<MomentRow> rows = moments(*studio.store, project);
        if (const std::optional<MomentRow> own = ownRow(rows, key)) {
            deleteMoment(*studio.store, own->id);
            const std::shared_ptr<StudioStore> store = studio.store;
            // Undo inserts the saved row under its old id, so the moment returns under the same
            // key, and redo can delete it by that id.
            registerUndo(studio, UndoStep{"Remove Moment",
                                          [store, row = *own] { insertMoment(*store, row, true); },
                                          [store, id = own->id] { deleteMoment(*store, id); },
                                          {},
                                          {}});
        } else {
            // This is the Coverage list, not the stored rows: it supplies the name, query, chapter
            // and policy that the hidden row will hold. A moment already hidden is not in it, so
            // removing it again throws unknownMoment.
            const std::vector<Moment> listed = moments(studio, project);
            const auto moment =
                std::find_if(listed.begin(), listed.end(), [&](const Moment& listed) { return listed.key == key; });
            if (moment == listed.end()) throw StudioError(StudioError::Case::unknownMoment);
            writeOverride(studio, project, "Remove Moment", overrideRow(rows, key), *moment, true);
        }
        stacksChanged(studio);
    });
}

} // namespace tarnix
