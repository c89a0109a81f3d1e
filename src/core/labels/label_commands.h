#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/indexing/shot_labeler.h"
#include "domain/labels/label_definition.h"
#include "domain/labels/label_vocabulary.h"
#include "domain/search/index_entry.h"

namespace tarnix {

class Studio;

// The label vocabulary as the labels page edits it. A scope is a project
// (its own rows) or none (the studio-wide rows); the vocabulary in force
// for a project adds the studio-wide one to its own. Every change runs as
// "set_vocabulary", relabels the shots labelled under another vocabulary
// and is one undo step; a change that leaves the scope's packs and rows as
// they were does none of that. Store and embedder errors are thrown.

// The scope's own packs and rows.
LabelVocabulary vocabulary(Studio& studio, std::optional<ProjectID> scope);
LabelVocabulary activeVocabulary(Studio& studio, std::optional<ProjectID> scope);
bool askedPacks(Studio& studio);
void markAskedPacks(Studio& studio);

// Ids that name no optional pack ("core" included) are dropped.
void setLabelPacks(Studio& studio, const std::set<std::string>& packs, std::optional<ProjectID> scope);
// Throws StudioError incompleteLabel or duplicateLabel before anything is
// timed or written. Gives the label as stored.
LabelDefinition addLabel(Studio& studio, const std::string& attribute, const std::string& value,
                         const std::string& prompt, std::optional<float> threshold, std::optional<ProjectID> scope);
void editLabel(Studio& studio, const LabelDefinition& label, std::optional<ProjectID> scope);
// Pack labels and unsaved definitions are left alone: switch those off.
void deleteLabel(Studio& studio, const LabelDefinition& label, std::optional<ProjectID> scope);
// Switches a pack's label on or off or sets its threshold, through an
// override row of the scope.
void setVocabulary(Studio& studio, const std::string& attribute, const std::string& value, bool enabled,
                   std::optional<float> threshold, std::optional<ProjectID> scope);

// "refresh_attributes" (detail "studio" without a project, "force" when a
// project's shots are all labelled again): gives the number of shots
// labelled again.
std::int64_t refreshAttributes(Studio& studio, std::optional<ProjectID> scope, bool forced = false);
// "refresh_attributes" for one project: "force" labels every indexed shot
// again, as the project menu's Relabel Shots asks; gives the count.
std::int64_t refreshProjectAttributes(Studio& studio, ProjectID project, bool force);
// Labels again the project's shots stamped with another vocabulary (all of
// them when forced); when any were, the search index is marked stale and
// the windows told.
std::int64_t reloadProjectAttributes(Studio& studio, ProjectID project, bool forced);
std::int64_t reloadAllAttributes(Studio& studio, bool forced);

// The labeler of the vocabulary in force of the scope, kept between calls.
std::shared_ptr<const ShotLabeler> labeler(Studio& studio, std::optional<ProjectID> scope);
// Every indexed shot of every project, kept until the search index goes
// stale.
const std::vector<IndexEntry>& allEntries(Studio& studio);

} // namespace tarnix
