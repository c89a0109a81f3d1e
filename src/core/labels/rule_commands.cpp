/*
 * Carries out edits of the rule list and makes them undoable. Creating and editing write the rule,
 * let sweepRules bring the clips in line and register an undo step built on a RuleUndo snapshot.
 * Deleting works differently: it collects what that one rule had set, has the remaining rules
 * judge those clips again, and on undo writes the collected values back. On each path the state of
 * the clips is read before it is first changed. The camera name functions sit on top and turn a
 * model and a name into a create, edit or delete. The undo closures hold the studio by reference,
 * so it must outlive them.
 */
#include "core/labels/rule_commands.h"

#include <algorithm>
#include <unordered_set>

#include "core/labels/rules_sweep.h"
#include "core/search/index_loader.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/base/text.h"
#include "store/labels.h"
#include "store/rule_facts.h"
#include "store/rules.h"
#include "store/studio_store.h"
#include "store/tags.h"

namespace tarnix {

namespace {

// No list stands for every clip and an empty list for none; on the latter sweepRules returns at
// once with an empty snapshot.
std::optional<std::vector<ClipID>> sweepScope(bool applyToExisting) {
    return applyToExisting ? std::nullopt : std::optional(std::vector<ClipID>{});
}

// What a rule set on clips beside its tags, to be given back to it on undo.
struct RuleResults {
    std::vector<ClipTag> tags;
    std::unordered_map<ClipID, std::optional<std::string>> cameras;
    std::vector<ClipID> excluded;
    // With the prefer rule each weight is stored under: the last matching.
    std::unordered_map<ClipID, std::pair<double, RuleID>> weights;
    std::vector<RuleClipLabel> labels;

    // The clips that the other rules have to judge again once the rule is gone, listed once each
    // and in no fixed order. Tag rows are not counted in, so for a tag rule the list is empty and
    // the deletion sweeps nothing.
    std::vector<ClipID> affectedClips() const {
        std::unordered_set<ClipID> clips(excluded.begin(), excluded.end());
        for (const auto& [clip, name] : cameras) clips.insert(clip);
        for (const auto& [clip, weight] : weights) clips.insert(clip);
        for (const RuleClipLabel& label : labels) clips.insert(label.clip);
        return {clips.begin(), clips.end()};
    }
};

// Must run while the rule and its results are still stored. Tags are read whatever the action; the
// switch adds what that kind of rule writes beside them.
RuleResults resultsOf(StudioStore& store, const Rule& rule) {
    RuleResults results;
    results.tags = tagsOfRule(store, rule.id);
    switch (rule.action) {
    case Rule::Action::camera:
        results.cameras = cameraLabelsOfRule(store, rule.id);
        break;
    case Rule::Action::exclude:
        results.excluded = clipsExcludedByRule(store, rule.id);
        break;
    // With rules 4 and 7 giving 1 and 2 to one clip, the stored weight is 3 under rule 7, and
    // removing rule 4 has to find that clip through 7. The result can therefore hold clips this
    // rule did not weigh; they are simply judged again.
    case Rule::Action::prefer:
        // Weights add up and are stored under the last matching prefer
        // rule, so the clips of an earlier one are found under the others.
        for (const Rule& other : rules(store))
            if (other.action == Rule::Action::prefer)
                for (const auto& [clip, weight] : weightsOfRule(store, other.id))
                    results.weights[clip] = {weight, other.id};
        break;
    case Rule::Action::label:
        results.labels = clipLabelsOfRule(store, rule.id);
        break;
    case Rule::Action::tag:
        break;
    }
    return results;
}

// The rule must be stored again under its old id first, since the rows are written in its name.
// Weights go back under the prefer rule they were found with, which can be another one.
void giveBack(StudioStore& store, RuleID rule, const RuleResults& results) {
    store.transaction([&] {
        for (const ClipTag& row : results.tags) addTag(store, row.tag, row.clip, rule);
        for (const auto& [clip, name] : results.cameras) setCameraLabel(store, name, rule, clip);
        for (ClipID clip : results.excluded) setExcluded(store, true, rule, clip);
        for (const auto& [clip, weight] : results.weights) setWeight(store, weight.first, weight.second, clip);
        for (const RuleClipLabel& row : results.labels)
            addClipLabel(store, row.clip, row.label.attribute, row.label.value, rule);
    });
}

// Deletes the rule and lets the remaining rules decide again for the clips
// whose camera name, flag, weight or labels it had set.
void deleteAndResweep(Studio& studio, const Rule& old, const std::vector<ClipID>& affected, bool keepTags) {
    deleteRuleLabels(*studio.store, old.id);
    // The rule has to be gone before the sweep, which reads the rule list from the store and would
    // otherwise apply it again.
    deleteRule(*studio.store, old.id, keepTags && keepable(old.action));
    if (!affected.empty()) applyRules(studio, affected, true);
    // The sweep marks the index only when it wrote something, but the deletions above change tags
    // and labels by themselves.
    markIndexStale(studio);
}

// A rule that is no longer stored ends this early, with neither a change nor an undo step.
void deleteRuleNow(Studio& studio, const Rule& given, bool keepTags) {
    const std::optional<Rule> old = rule(*studio.store, given.id);
    if (!old) return;
    // Read ahead of the deletion, after which these values can no longer be found by the rule.
    const RuleResults results = resultsOf(*studio.store, *old);
    const std::vector<ClipID> affected = results.affectedClips();
    deleteAndResweep(studio, *old, affected, keepTags);
    const std::shared_ptr<StudioStore> store = studio.store;
    registerUndo(studio, UndoStep{"Delete Rule",
                                  [&studio, store, old = *old, results] {
                                      // The old id is given back too, because the saved rows and
                                      // the redo closure both refer to the rule by it.
                                      insertRule(*store, old, old.id);
                                      giveBack(*store, old.id, results);
                                      markIndexStale(studio);
                                  },
                                  [&studio, old = *old, affected, keepTags] {
                                      deleteAndResweep(studio, old, affected, keepTags);
                                  },
                                  {},
                                  {}});
    announceIndexChange(studio);
}

} // namespace

// The rule is inserted before the sweep, because sweepRules judges by the stored list. Undo
// deletes it and restores the snapshot the sweep took before its first write; without
// applyToExisting that snapshot is empty and there is nothing to restore.
Rule createRule(Studio& studio, Rule rule, bool applyToExisting) {
    return runCommand(studio, "create_rule", std::string(toText(rule.action)), [&] {
        StudioStore& store = *studio.store;
        // One past the highest position, not the count: after 1, 2 and 5 comes 6, so gaps in the
        // list cannot lead to a position used twice.
        std::int64_t last = 0;
        for (const Rule& stored : rules(store)) last = std::max(last, stored.position);
        rule.position = last + 1;
        const Rule stored = insertRule(store, rule, std::nullopt);
        RuleUndo before = sweepRules(studio, sweepScope(applyToExisting), true).before;
        registerUndo(studio, UndoStep{"Add Rule",
                                      [&studio, id = stored.id, before = std::move(before)] {
                                          deleteRule(*studio.store, id, false);
                                          restoreRuleUndo(studio, before);
                                      },
                                      [&studio, stored, applyToExisting] {
                                          // Inserted under the id it had the first time, which the
                                          // undo closure holds; with a fresh id a later undo would
                                          // look for the wrong rule.
                                          insertRule(*studio.store, stored, stored.id);
                                          if (applyToExisting) applyRules(studio, std::nullopt, true);
                                      },
                                      {},
                                      {}});
        announceIndexChange(studio);
        return stored;
    });
}

// With applyToExisting false the sweep covers no clip, so the new content waits for a later sweep.
void setRule(Studio& studio, const Rule& rule, bool applyToExisting, bool keepTags) {
    runCommand(studio, "set_rule", std::string(toText(rule.action)), [&] {
        StudioStore& store = *studio.store;
        // Qualified because the parameter named rule hides the function.
        const std::optional<Rule> old = tarnix::rule(store, rule.id);
        if (!old) return;
        // Taken before anything is written: the edit itself drops the
        // rule's tags and labels, which undo must bring back with it.
        RuleUndo before = ruleSnapshot(store, allClipIDs(store));
        updateRule(store, rule);
        // The old action decides, since the tags on the clips were written under it: a tag rule
        // being turned into a label rule can still leave its tags behind as hand tags.
        if (keepTags && keepable(old->action))
            detachRuleTags(store, rule.id);
        else
            deleteRuleTags(store, rule.id);
        deleteRuleLabels(store, rule.id);
        // The snapshot this returns is not used: it is taken after the deletions above and would
        // lack the tags and labels that undo has to restore.
        sweepRules(studio, sweepScope(applyToExisting), true);
        registerUndo(studio, UndoStep{"Edit Rule",
                                      [&studio, old = *old, before = std::move(before)] {
                                          updateRule(*studio.store, old);
                                          restoreRuleUndo(studio, before);
                                      },
                                      [&studio, rule, applyToExisting] {
                                          updateRule(*studio.store, rule);
                                          deleteRuleTags(*studio.store, rule.id);
                                          if (applyToExisting) applyRules(studio, std::nullopt, true);
                                      },
                                      {},
                                      {}});
        announceIndexChange(studio);
    });
}

void removeRule(Studio& studio, const Rule& rule, bool keepTags) {
    runCommand(studio, "remove_rule", std::nullopt, [&] { deleteRuleNow(studio, rule, keepTags); });
}

std::vector<Rule> rules(Studio& studio) { return rules(*studio.store); }

// Finds the camera rule whose single condition is this model and passes the change on to one of
// the three commands above, which register the undo step. No name for a model without a rule does
// nothing.
void setCameraName(Studio& studio, const std::string& model, const std::optional<std::string>& name) {
    // Normalized before both the search and the creation, so " Cam A " and "cam a" lead to the
    // same rule instead of making two.
    const FilterPredicate onModel("model", lowercased(trimmedWhitespace(model)));
    std::optional<Rule> existing;
    // The whole condition list is compared, so a camera rule that tests the model and something
    // else is not picked. The first match is taken.
    for (Rule& stored : rules(*studio.store))
        if (stored.action == Rule::Action::camera && stored.when == std::vector{onModel}) {
            existing = std::move(stored);
            break;
        }
    if (!existing && name) {
        Rule made;
        made.when = {onModel};
        made.action = Rule::Action::camera;
        made.value = *name;
        made.createdAt = Date::now();
        createRule(studio, made, true);
    } else if (existing && name) {
        // Just the value of the stored rule is changed, so it keeps its id, its position and
        // whether it is enabled.
        existing->value = *name;
        setRule(studio, *existing, true, false);
    } else if (existing) {
        removeRule(studio, *existing, false);
    }
}

// Disabled rules are listed as well. A condition with several models shows the first of them, and
// two rules on one model give two rows.
std::vector<std::pair<std::string, std::string>> cameraNames(Studio& studio) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const Rule& rule : rules(*studio.store)) {
        if (rule.action != Rule::Action::camera || rule.when.size() != 1) continue;
        const FilterPredicate& only = rule.when.front();
        if (only.attribute == "model" && !only.values.empty()) names.emplace_back(only.values.front(), rule.value);
    }
    return names;
}

} // namespace tarnix
