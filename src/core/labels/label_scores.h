#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/indexing/shot_labeler.h"
#include "domain/base/id.h"
#include "domain/labels/label_definition.h"
#include "domain/search/index_entry.h"

namespace tarnix {

class Studio;

// How the vocabulary sees the footage, for the labels page; nothing here
// writes. Shots whose picture vector has another length than the labeler's
// prompts (made by another model) are passed by.

// One label's standing on one shot; it passes at its threshold.
struct LabelScore {
    std::string value;
    std::string prompt;
    float probability = 0;
    float threshold = 0; // the label's own, else its category's

    bool operator==(const LabelScore&) const = default;
};

// One category's probabilities over the shots of a scope.
struct CategoryScores {
    struct Row {
        ShotID shot;
        std::string clip; // the file name without its extension
        double start = 0;
        // One per label, then the share of none of them; they sum to 1.
        std::vector<float> probabilities;
    };

    std::string attribute;
    std::vector<LabelDefinition> labels;
    std::vector<float> cuts; // one threshold per label
    std::vector<Row> rows;
};

struct LabelPreview {
    std::int64_t matching = 0;
    std::int64_t total = 0;

    bool operator==(const LabelPreview&) const = default;
};

// "preview_label": how many of the scope's shots a label being composed
// would be given. An incomplete label previews as (0, 0); one already in
// force throws StudioError duplicateLabel.
LabelPreview previewLabel(Studio& studio, const std::string& attribute, const std::string& value,
                          const std::string& prompt, std::optional<float> threshold, std::optional<ProjectID> scope);

// "explain_shot": every label of every category in force for the shot's
// project, most probable first; empty for a shot that is not indexed.
std::map<std::string, std::vector<LabelScore>> explainShot(Studio& studio, ShotID shot);

// "label_scores": none for a word that is no category of the labeler.
// Shots of audio-only clips are left out.
std::optional<CategoryScores> labelScores(Studio& studio, const std::string& attribute, std::optional<ProjectID> scope);

// Whether the labeler can read the shot's vectors.
bool scoreable(const ShotLabeler& labeler, const IndexEntry& entry);
// The shot's probabilities for the category's labels, then for none.
std::vector<float> categoryProbabilities(const ShotLabeler& labeler, const ShotLabeler::Scored& category,
                                         const IndexEntry& entry);
// The scope's share of all entries: a project's, or all for none.
std::vector<const IndexEntry*> entriesOfScope(const std::vector<IndexEntry>& entries, std::optional<ProjectID> scope);

} // namespace tarnix
