#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/brief.h"
#include "domain/coverage/moment.h"
#include "store/moment_row.h"

namespace tarnix {

class Studio;
class StudioStore;

// A project's moment rows and moments as one command run sees them. The
// commands write every row they change back into it, so a later step of
// the same run sees the earlier ones.
struct MomentLookup {
    ProjectID project;
    // By moment key: an override row under its pack key, an own row under
    // its own key; a later row of the same key replaces an earlier one.
    std::unordered_map<std::string, MomentRow> rows;
    std::unordered_map<std::string, Moment> moments;

    MomentLookup(ProjectID project, const std::vector<MomentRow>& rows, const std::vector<Moment>& moments);

    bool knows(const std::string& key) const { return moments.contains(key) || rows.contains(key); }
    // The row a change of the key starts from: its stored row, or for a
    // shipped moment without one a new visible override row carrying the
    // moment's name, words and policy under no part of the day; nothing
    // for an own key whose row is gone or a key the project lacks.
    std::optional<MomentRow> editable(const std::string& key) const;
};

// The lookup of the project's stored rows and its Coverage moments.
MomentLookup lookUpMoments(Studio& studio, ProjectID project, const std::vector<MomentRow>& rows);

bool isOwnKey(std::string_view key);
// The key a row stands under: its pack key, or its own key.
std::string momentKey(const MomentRow& row);

// A new own row of the project for a line of a brief or a shot list, not yet
// stored and without a place of its own.
MomentRow ownRowOf(ProjectID project, const BriefLine& line);

// Stores the row unless the lookup already holds it unchanged: a row
// without id is inserted (the store gives the id), any other updated.
// Keeps the result in the lookup and returns it.
MomentRow putMomentRow(StudioStore& store, MomentLookup& lookup, MomentRow row);
// Takes a shipped moment off the project's Coverage through a hidden
// override row.
void hideMoment(StudioStore& store, MomentLookup& lookup, const std::string& key);
void deleteOwnMoment(StudioStore& store, MomentLookup& lookup, const std::string& key);

// Makes the writes and reads the rows after them in one transaction, so a
// failure leaves the project's rows as they were; then registers the one
// undo step named actionName between the rows before and after, and tells
// the windows that moments changed.
void finishMomentEdit(Studio& studio, const std::string& actionName, ProjectID project,
                      const std::vector<MomentRow>& before, const std::function<void()>& writes);

// Rewrites the table from the current rows to the target ones, in one
// transaction: deleting what the target lacks, inserting what it adds
// under its old id and updating what differs. Rows in neither list stay.
void restoreMoments(StudioStore& store, const std::vector<MomentRow>& current, const std::vector<MomentRow>& target);

} // namespace tarnix
