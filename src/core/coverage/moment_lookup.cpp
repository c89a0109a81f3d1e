/*
 * Keeps a keyed copy of a project's moment rows in step with the store while a command edits them,
 * and makes the whole edit one undo step. putMomentRow and deleteOwnMoment change store and lookup
 * together, so editable and a later write see what an earlier one left. finishMomentEdit runs such
 * writes in a transaction, and its undo and redo both call restoreMoments, with the two row lists
 * swapped.
 */
#include "core/coverage/moment_lookup.h"

#include <memory>
#include <unordered_set>

#include "core/coverage/project_moments.h"
#include "core/studio/stack_changes.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/coverage/moment_pack.h"
#include "store/moments.h"
#include "store/studio_store.h"

namespace tarnix {

MomentLookup::MomentLookup(ProjectID project, const std::vector<MomentRow>& rows, const std::vector<Moment>& moments)
    : project(project) {
    for (const MomentRow& row : rows) this->rows.insert_or_assign(momentKey(row), row);
    for (const Moment& moment : moments) this->moments.insert_or_assign(moment.key, moment);
}

std::optional<MomentRow> MomentLookup::editable(const std::string& key) const {
    if (const auto row = rows.find(key); row != rows.end()) return row->second;
    const auto moment = moments.find(key);
    // An own moment exists through its row alone, so its key gives nothing once the row is gone,
    // even while moments still lists it after deleteOwnMoment.
    if (isOwnKey(key) || moment == moments.end()) return std::nullopt;
    MomentRow row;
    row.project = project;
    row.packKey = key;
    row.name = moment->second.name;
    row.query = moment->second.query;
    row.policy = moment->second.policy;
    return row;
}

// The Coverage moments leave hidden ones out, so a hidden shipped moment is known here through its
// row only.
MomentLookup lookUpMoments(Studio& studio, ProjectID project, const std::vector<MomentRow>& rows) {
    return MomentLookup(project, rows, moments(studio, project));
}

bool isOwnKey(std::string_view key) { return key.starts_with("own/"); }

std::string momentKey(const MomentRow& row) { return row.packKey ? *row.packKey : MomentPack::ownID(row.id); }

MomentRow ownRowOf(ProjectID project, const BriefLine& line) {
    MomentRow row;
    row.project = project;
    row.name = line.name;
    row.query = line.query;
    row.chapter = line.chapter;
    row.policy = line.policy();
    return row;
}

MomentRow putMomentRow(StudioStore& store, MomentLookup& lookup, MomentRow row) {
    if (row.id == 0) {
        row = insertMoment(store, row, false);
    } else {
        const auto old = lookup.rows.find(momentKey(row));
        if (old == lookup.rows.end() || !(old->second == row)) updateMoment(store, row);
    }
    // The key is taken after the insert because an own row's key is built from the id the store
    // has just given.
    lookup.rows.insert_or_assign(momentKey(row), row);
    return row;
}

void hideMoment(StudioStore& store, MomentLookup& lookup, const std::string& key) {
    std::optional<MomentRow> row = lookup.editable(key);
    if (!row) return;
    row->hidden = true;
    putMomentRow(store, lookup, *row);
}

void deleteOwnMoment(StudioStore& store, MomentLookup& lookup, const std::string& key) {
    const auto row = lookup.rows.find(key);
    if (row == lookup.rows.end()) return;
    deleteMoment(store, row->second.id);
    lookup.rows.erase(row);
}

void finishMomentEdit(Studio& studio, const std::string& actionName, ProjectID project,
                      const std::vector<MomentRow>& before, const std::function<void()>& writes) {
    // The undo closures hold this pointer and copies of both lists, so they don't depend on the
    // caller's variables.
    const std::shared_ptr<StudioStore> store = studio.store;
    std::vector<MomentRow> after;
    store->transaction([&] {
        writes();
        after = moments(*store, project);
    });
    // Reached only when the transaction did not throw, so a failed edit leaves no undo step.
    registerUndo(studio, UndoStep{actionName,
                                  [store, before, after] { restoreMoments(*store, after, before); },
                                  [store, before, after] { restoreMoments(*store, before, after); },
                                  {},
                                  {}});
    stacksChanged(studio);
}

// With current ids 1 and 2 and target ids 2 and 3, row 1 is deleted, row 2 updated if it differs,
// and row 3 inserted. Keeping the old id gives an own row its old key back.
void restoreMoments(StudioStore& store, const std::vector<MomentRow>& current, const std::vector<MomentRow>& target) {
    std::unordered_set<std::int64_t> targetIDs;
    for (const MomentRow& row : target) targetIDs.insert(row.id);
    std::unordered_map<std::int64_t, const MomentRow*> currentByID;
    for (const MomentRow& row : current) currentByID.emplace(row.id, &row);
    store.transaction([&] {
        for (const MomentRow& row : current)
            if (!targetIDs.contains(row.id)) deleteMoment(store, row.id);
        for (const MomentRow& row : target) {
            const auto now = currentByID.find(row.id);
            if (now == currentByID.end())
                insertMoment(store, row, true);
            else if (!(*now->second == row))
                updateMoment(store, row);
        }
    });
}

} // namespace tarnix
