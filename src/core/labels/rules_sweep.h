#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/search/attribute_values.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/labels/clip_rule_state.h"
#include "domain/labels/clip_tags.h"
#include "domain/labels/rule.h"

namespace tarnix {

class Studio;
class StudioStore;

// What a set of clips held of rule results before a sweep: every tag row
// (hand tags too), the camera name, flag and weight with the rule that set
// each, and every label with its rule. Restoring puts the rules back with
// the values, so that removing an older rule later still finds its clips.
struct RuleUndo {
    std::vector<ClipID> clips; // as the sweep was given them
    std::vector<ClipTag> rows;
    std::vector<ClipRuleState> values; // of the clips that exist
    std::vector<ClipLabelRow> labels;
};

// Read in one query per kind, whatever the number of clips.
RuleUndo ruleSnapshot(StudioStore& store, const std::vector<ClipID>& clips);

struct RuleSweep {
    RuleUndo before;
    // This sweep's own writes, so that sweeps interleaved on the main
    // thread (a rule command's and the indexer's one-clip sweeps) never count
    // each other's.
    std::int64_t changed = 0;
};

// Makes what is stored about the clips (none: every clip of the studio)
// agree with the enabled, complete rules. Clips go 400 at a time, each batch
// in one transaction, writing only what differs. With reload, a sweep that
// changed anything marks the search index stale. Throws the store's error;
// batches written before it stay.
RuleSweep sweepRules(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool reload);

// The command "apply_rules" around a sweep; gives the number of changes.
std::int64_t applyRules(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool reload);

// Each existing clip of the list with its rule subjects, in no set order.
std::vector<std::pair<Clip, std::vector<AttributeValues>>> ruleSubjects(Studio& studio,
                                                                        const std::vector<ClipID>& clips);

// The clips the rule matches now, as the rules page counts them: without
// the names camera rules would give.
std::int64_t ruleMatchCount(Studio& studio, const Rule& rule);

// Puts the clips back as the snapshot holds them and marks the search index
// stale. A rule deleted since is left off the value it had set.
void restoreRuleUndo(Studio& studio, const RuleUndo& undo);

} // namespace tarnix
