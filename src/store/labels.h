#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/labels/clip_label.h"
#include "domain/labels/label_definition.h"
#include "store/studio_store.h"

namespace tarnix {

// Labels and label packs. A scope is a project, or none for studio-wide.
struct ActiveLabels {
    std::set<std::string> packs;
    std::vector<LabelDefinition> labels; // studio-wide rows, then the project's

    bool operator==(const ActiveLabels&) const = default;
};

struct RuleClipLabel {
    RuleID rule;
    ClipID clip;
    ClipLabel label;

    bool operator==(const RuleClipLabel&) const = default;
};

std::vector<LabelDefinition> labels(StudioStore& store, std::optional<ProjectID> scope);
std::set<std::string> labelPacks(StudioStore& store, std::optional<ProjectID> scope);
ActiveLabels activeLabels(StudioStore& store, std::optional<ProjectID> scope);
void setLabelPacks(StudioStore& store, const std::set<std::string>& packs, std::optional<ProjectID> scope);

// Returns the label as stored: its id set, its value in normal form.
LabelDefinition insertLabel(StudioStore& store, LabelDefinition label, std::optional<LabelID> id,
                            std::optional<ProjectID> scope);
void updateLabel(StudioStore& store, const LabelDefinition& label);
void deleteLabel(StudioStore& store, LabelID id);

// On with no threshold brings back the pack's default.
void setPackLabelTuning(StudioStore& store, const std::string& attribute, const std::string& value,
                        std::optional<float> threshold, bool enabled, std::optional<ProjectID> scope);

// Writes back packs and rows read earlier, ids and values unchanged.
void replaceLabelSetup(StudioStore& store, const std::set<std::string>& packs,
                       const std::vector<LabelDefinition>& labels, std::optional<ProjectID> scope);
std::vector<ClipLabel> clipLabels(StudioStore& store, ClipID clip);
std::unordered_map<ClipID, std::vector<ClipLabel>> allClipLabels(StudioStore& store);
std::vector<RuleClipLabel> ruleLabelsOfClip(StudioStore& store, ClipID clip);
std::vector<RuleClipLabel> clipLabelsOfRule(StudioStore& store, RuleID rule);

// False when the clip already had the label, whoever put it there.
bool addClipLabel(StudioStore& store, ClipID clip, const std::string& attribute, const std::string& value,
                  std::optional<RuleID> rule);
void removeClipLabel(StudioStore& store, ClipID clip, const std::string& attribute, const std::string& value);
void deleteRuleLabels(StudioStore& store, RuleID rule);

} // namespace tarnix
