#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/labels/rule.h"
#include "domain/search/filter_predicate.h"
#include "store/studio_store.h"

namespace tarnix {

// Rules and what they set on clips.
struct CameraModelCount {
    std::string model;
    std::int64_t clips = 0;

    bool operator==(const CameraModelCount&) const = default;
};

// Conditions as a JSON array of {"attribute","op","values"} objects;
// text that is not such an array reads as no conditions.
std::string encodePredicates(const std::vector<FilterPredicate>& predicates);
std::vector<FilterPredicate> decodePredicates(std::string_view text);
std::vector<Rule> rules(StudioStore& store);
std::optional<Rule> rule(StudioStore& store, RuleID id);

// With an id, the rule is written under it (undo bringing a rule back).
Rule insertRule(StudioStore& store, Rule rule, std::optional<RuleID> id);
void updateRule(StudioStore& store, const Rule& rule);

// Keeping tags turns the rule's tags into hand tags; camera labels,
// exclusions and weights it set stay, no longer tied to it.
void deleteRule(StudioStore& store, RuleID id, bool keepTags);

// No rule means set by hand.
void setCameraLabel(StudioStore& store, const std::optional<std::string>& name, std::optional<RuleID> rule,
                    ClipID clip);
std::unordered_map<ClipID, std::optional<std::string>> cameraLabelsOfRule(StudioStore& store, RuleID rule);
void setExcluded(StudioStore& store, bool excluded, std::optional<RuleID> rule, ClipID clip);
std::vector<ClipID> clipsExcludedByRule(StudioStore& store, RuleID rule);
void setWeight(StudioStore& store, double weight, std::optional<RuleID> rule, ClipID clip);
std::unordered_map<ClipID, double> weightsOfRule(StudioStore& store, RuleID rule);

// Most clips first, over all projects.
std::vector<CameraModelCount> cameraModelCounts(StudioStore& store);

} // namespace tarnix
