#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// Hints for the labels page; neither writes anything.

// A threshold for one label where its matches drop off sharply.
struct CutSuggestion {
    float cut = 0; // halfway across the drop
    std::string reason; // "Matches drop off from 55% to 20% here"
    std::int64_t matching = 0; // shots above the cut
    std::int64_t total = 0; // shots looked at

    bool operator==(const CutSuggestion&) const = default;
};

// The drop in one label's probabilities over the shots, when it is clear
// and moves the threshold in force by at least 0.02; none otherwise (fewer
// than 40 shots, 7 matches or fewer, no gap three times the median).
std::optional<CutSuggestion> suggestCut(std::vector<float> probabilities, float threshold);

// "cut_suggestion": over every indexed shot of the studio, whatever the
// scope, for the label whose stored value is exactly `value`.
std::optional<CutSuggestion> cutSuggestion(Studio& studio, const std::string& attribute, const std::string& value,
                                           std::optional<ProjectID> scope);

// A group of look-alike shots that carry no label of a category: a gap in
// the vocabulary worth a label.
struct UnnamedGroup {
    ShotID representative; // the shot with the most look-alikes
    std::int64_t size = 0;
    // Up to 3 values of the other categories that half the group carries.
    std::vector<std::string> context;
    // Up to 2 of the category's labels that come nearest: "beach 12%".
    std::vector<std::string> nearest;

    bool operator==(const UnnamedGroup&) const = default;
};

// "unnamed": up to `limit` groups of at least 8 unlabelled shots of the
// scope whose picture vectors are at least `threshold` alike, no shot in
// two groups; loads every project into the search index when it is stale
// or empty.
std::vector<UnnamedGroup> unnamedClusters(Studio& studio, const std::string& attribute, std::int64_t limit,
                                          std::optional<ProjectID> scope, float threshold);

} // namespace tarnix
