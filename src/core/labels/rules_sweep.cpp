/*
 * Brings what the rules have set on clips in line with the stored rule list, and can put an
 * earlier state back. A sweep takes a snapshot of the clips, builds their subjects batch by batch,
 * has RuleEngine::evaluate judge them and writes the differences from the snapshot. That snapshot
 * is handed back as the undo state, which restoreRuleUndo later compares with what the clips hold
 * by then. Changes to the rule list must be stored before either is called, since both read it
 * from the store. Batches are separate transactions, so a failure midway leaves the earlier ones
 * written.
 */
#include "core/labels/rules_sweep.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/labels/rule_engine.h"
#include "core/search/index_loader.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/rule_facts.h"
#include "store/rule_state.h"
#include "store/rules.h"
#include "store/studio_store.h"
#include "store/tags.h"

namespace tarnix {

namespace {

// Clips per transaction and per load of subjects: 950 clips go as 400, 400 and 150, so the
// subjects of one batch at a time are in memory.
constexpr std::size_t batchSize = 400;

template <class Each>
void inBatches(const std::vector<ClipID>& clips, Each&& each) {
    for (std::size_t first = 0; first < clips.size(); first += batchSize) {
        const std::size_t last = std::min(clips.size(), first + batchSize);
        each(std::vector<ClipID>(clips.begin() + static_cast<std::ptrdiff_t>(first),
                                 clips.begin() + static_cast<std::ptrdiff_t>(last)));
    }
}

// The separator keeps apart pairs that would otherwise join to the same text, such as "ab" with
// "c" and "a" with "bc".
std::string labelKey(const std::string& attribute, const std::string& value) { return attribute + '\x01' + value; }

// The snapshot by clip, so that each clip of a sweep finds what it holds.
struct SnapshotByClip {
    // The pointers lead into the RuleUndo given to the constructor, which must outlive this object
    // and keep its vectors unchanged.
    std::unordered_map<ClipID, const ClipRuleState*> values;
    std::unordered_map<ClipID, std::vector<const ClipTag*>> ruleTags;
    std::unordered_map<ClipID, std::vector<const ClipLabelRow*>> labels;

    // Hand tags are left out here, which keeps writeTags from removing them. Labels are taken in
    // whole, because restoreRuleUndo needs the hand ones too; writeLabels filters them itself.
    explicit SnapshotByClip(const RuleUndo& undo) {
        for (const ClipRuleState& state : undo.values) values[state.clip] = &state;
        for (const ClipTag& row : undo.rows)
            if (row.rule) ruleTags[row.clip].push_back(&row);
        for (const ClipLabelRow& row : undo.labels) labels[row.clip].push_back(&row);
    }

    template <class T>
    static const std::vector<const T*>& of(const std::unordered_map<ClipID, std::vector<const T*>>& map, ClipID clip) {
        // A lasting empty list, so that a clip without rows can be answered by reference as well.
        static const std::vector<const T*> none;
        const auto found = map.find(clip);
        return found == map.end() ? none : found->second;
    }
};

// Writes the difference alone: with a and b held and b and c wanted, a is removed, c is added and
// b is left as it is, which counts as 2.
std::int64_t writeTags(StudioStore& store, ClipID clip, const RuleEngine::Verdict& verdict,
                       const std::vector<const ClipTag*>& ruleTags) {
    std::int64_t changed = 0;
    std::unordered_set<std::string> wanted;
    for (const RuleEngine::Verdict::Tag& tag : verdict.tags) wanted.insert(tag.tag);
    std::unordered_set<std::string> held;
    for (const ClipTag* row : ruleTags) {
        held.insert(row->tag);
        if (!wanted.contains(row->tag) && removeTag(store, row->tag, clip)) ++changed;
    }
    // A tag the clip has by hand is not in held, so it is offered to addTag too, whose answer
    // decides whether it counts as a change.
    for (const RuleEngine::Verdict::Tag& tag : verdict.tags)
        if (!held.contains(tag.tag) && addTag(store, tag.tag, clip, tag.rule)) ++changed;
    return changed;
}

std::int64_t writeLabels(StudioStore& store, ClipID clip, const RuleEngine::Verdict& verdict,
                         const std::vector<const ClipLabelRow*>& labels) {
    std::int64_t changed = 0;
    std::unordered_set<std::string> wanted;
    for (const RuleEngine::Verdict::Label& label : verdict.labels)
        wanted.insert(labelKey(label.attribute, label.value));
    std::unordered_set<std::string> held;
    for (const ClipLabelRow* row : labels) {
        // A hand label is not removed by a sweep and does not count as held.
        if (!row->rule) continue;
        const std::string key = labelKey(row->label.attribute, row->label.value);
        held.insert(key);
        if (wanted.contains(key)) continue;
        removeClipLabel(store, clip, row->label.attribute, row->label.value);
        ++changed;
    }
    for (const RuleEngine::Verdict::Label& label : verdict.labels)
        if (!held.contains(labelKey(label.attribute, label.value)) &&
            addClipLabel(store, clip, label.attribute, label.value, label.rule))
            ++changed;
    return changed;
}

// Compares with the snapshot, not with the store, so the clip must not have been written since it
// was taken. Gives the number of values changed, not of clips: a new camera name and two new tags
// make 3.
std::int64_t writeVerdict(StudioStore& store, const Clip& clip, const RuleEngine::Verdict& verdict,
                          const SnapshotByClip& before) {
    std::int64_t changed = 0;
    const auto state = before.values.find(clip.id);
    // A clip the snapshot has no state for is passed over entirely, its tags and labels included.
    if (state == before.values.end()) return 0;
    const ClipRuleState& now = *state->second;
    // A value the verdict keeps is written again when another rule now
    // stands behind it: removing a rule finds its clips by that rule only.
    if (verdict.camera != now.camera || (verdict.camera && verdict.cameraRule != now.cameraRule)) {
        setCameraLabel(store, verdict.camera, verdict.cameraRule, clip.id);
        ++changed;
    }
    changed += writeTags(store, clip.id, verdict, SnapshotByClip::of(before.ruleTags, clip.id));
    if (verdict.excluded != now.excluded || (verdict.excluded && verdict.excludeRule != now.excludeRule)) {
        setExcluded(store, verdict.excluded, verdict.excludeRule, clip.id);
        ++changed;
    }
    // At weight 0 the rule behind it is ignored, so a differing rule id alone causes no write.
    if (verdict.weight != now.weight || (verdict.weight != 0 && verdict.weightRule != now.weightRule)) {
        setWeight(store, verdict.weight, verdict.weightRule, clip.id);
        ++changed;
    }
    changed += writeLabels(store, clip.id, verdict, SnapshotByClip::of(before.labels, clip.id));
    return changed;
}

std::unordered_set<RuleID> storedRuleIDs(StudioStore& store) {
    std::unordered_set<RuleID> ids;
    for (const Rule& rule : rules(store)) ids.insert(rule.id);
    return ids;
}

} // namespace

// The clip list is kept beside the rows, so that a clip that held no tags or labels at the time is
// still covered by a restore.
RuleUndo ruleSnapshot(StudioStore& store, const std::vector<ClipID>& clips) {
    return RuleUndo{clips, clipTags(store, clips), clipRuleStates(store, clips), clipLabelRows(store, clips)};
}

// Gives one pair per clip: first the clips with shots, in the order their entries arrive, then
// those without. An id for which neither read returns anything yields no pair.
std::vector<std::pair<Clip, std::vector<AttributeValues>>> ruleSubjects(Studio& studio,
                                                                        const std::vector<ClipID>& clips) {
    StudioStore& store = *studio.store;
    RuleFacts facts = ruleFacts(store, clips);
    RuleSubjectInputs inputs;
    for (Project& project : projects(store)) inputs.index.projectTags[project.id] = std::move(project.tags);
    for (SoundEvent& event : facts.sounds) inputs.sounds[event.clipID].push_back(std::move(event));
    for (TranscriptSegment& segment : facts.transcripts)
        inputs.transcripts[segment.clipID].push_back(std::move(segment));

    // Holds indexes, not pointers, because pairs may move its elements when it grows.
    std::unordered_map<ClipID, std::size_t> position;
    std::vector<std::pair<Clip, std::vector<AttributeValues>>> pairs;
    for (IndexEntry& entry : facts.entries) {
        const ClipID clip = entry.clip.id;
        auto [found, added] = position.try_emplace(clip, pairs.size());
        // The clip is copied here, before the entry that holds it is moved away in the next step.
        if (added) pairs.push_back({entry.clip, {}});
        pairs[found->second].second.push_back(ruleSubject(std::move(entry), inputs));
    }
    std::vector<ClipID> bare;
    for (ClipID clip : clips)
        if (!position.contains(clip)) bare.push_back(clip);
    if (bare.empty()) return pairs;
    std::unordered_map<ClipID, std::vector<std::string>> ownTags;
    for (ClipTag& row : clipTags(store, bare)) ownTags[row.clip].push_back(std::move(row.tag));
    for (Clip& clip : clipsWithIDs(store, bare)) {
        // A clip without shots still has its facts (camera, model, folder,
        // date, tags): one subject spanning the whole clip carries them.
        AttributeValues subject = ruleSubject(wholeClipEntry(clip, std::move(ownTags[clip.id])), inputs);
        // Cleared so that a clip without shots carries no sounds or speech, whatever ruleSubject
        // found over its whole length.
        subject.soundLabels.clear();
        subject.hasSpeech = false;
        pairs.push_back({std::move(clip), {std::move(subject)}});
    }
    return pairs;
}

// No list means every clip, an empty list none. The reload flag decides just whether the index is
// marked stale after a change. No undo step is registered here; the caller gets the snapshot for
// that.
RuleSweep sweepRules(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool reload) {
    StudioStore& store = *studio.store;
    RuleSweep sweep;
    sweep.before.clips = clips ? *clips : allClipIDs(store);
    if (sweep.before.clips.empty()) return sweep;
    // The engine checks this again for each clip; filtering once spares it the rules that cannot
    // match.
    std::vector<Rule> kept;
    for (Rule& rule : rules(store))
        if (rule.enabled && rule.isComplete()) kept.push_back(std::move(rule));
    // Taken for the whole list before the first batch writes, so it shows the state ahead of the
    // entire sweep.
    sweep.before = ruleSnapshot(store, sweep.before.clips);
    // Points into sweep.before, which must stay untouched until the batches are done.
    const SnapshotByClip before(sweep.before);

    inBatches(sweep.before.clips, [&](const std::vector<ClipID>& batch) {
        std::int64_t changed = 0;
        store.transaction([&] {
            // The subjects are loaded inside the transaction that writes, so the facts judged and
            // the changes made belong together.
            for (const auto& pair : ruleSubjects(studio, batch)) {
                const Clip& clip = pair.first;
                const std::vector<AttributeValues>& subjects = pair.second;
                const RuleEngine::Verdict verdict =
                    RuleEngine::evaluate(kept, clip, subjects, [&](const std::optional<std::string>& camera) {
                        return subjectsWithCamera(camera, subjects, clip);
                    });
                changed += writeVerdict(store, clip, verdict, before);
            }
        });
        sweep.changed += changed;
    });
    if (reload && sweep.changed > 0) markIndexStale(studio);
    return sweep;
}

// Runs a sweep as a command of its own and drops the snapshot, so a caller that needs undo has to
// provide for it itself.
std::int64_t applyRules(Studio& studio, const std::optional<std::vector<ClipID>>& clips, bool reload) {
    const std::string detail = clips ? std::to_string(clips->size()) + " clips" : "studio";
    return runCommand(studio, "apply_rules", detail, [&] { return sweepRules(studio, clips, reload).changed; });
}

// Counts clips, not shots, and writes nothing, so the rule need not be stored. Camera names are
// taken as they stand, without the renaming that evaluate does before its second pass. A disabled
// or incomplete rule gives 0.
std::int64_t ruleMatchCount(Studio& studio, const Rule& rule) {
    std::int64_t count = 0;
    inBatches(allClipIDs(*studio.store), [&](const std::vector<ClipID>& batch) {
        for (const auto& [clip, subjects] : ruleSubjects(studio, batch))
            if (ruleMatches(rule, subjects)) ++count;
    });
    return count;
}

// The caller must have put the rule list back first, as the undo steps for adding and editing a
// rule do, because the list decides which saved rule ids may be written. An empty snapshot changes
// nothing and leaves the index as it is.
void restoreRuleUndo(Studio& studio, const RuleUndo& undo) {
    if (undo.clips.empty()) return;
    StudioStore& store = *studio.store;
    replaceClipTags(store, undo.clips, undo.rows);
    const std::unordered_set<RuleID> stored = storedRuleIDs(store);
    // A value whose rule is gone is put back without one: a camera name set by rule 4 returns as
    // the bare name when 4 is no longer stored.
    const auto still = [&](const std::optional<RuleID>& rule) {
        return rule && stored.contains(*rule) ? rule : std::nullopt;
    };
    const SnapshotByClip saved(undo);
    inBatches(undo.clips, [&](const std::vector<ClipID>& batch) {
        store.transaction([&] {
            // Read afresh for the batch, so that values which already match the saved ones are not
            // written again.
            const RuleUndo now = ruleSnapshot(store, batch);
            const SnapshotByClip current(now);
            for (const ClipRuleState& state : now.values) {
                const auto kept = saved.values.find(state.clip);
                if (kept == saved.values.end()) continue;
                const ClipRuleState& was = *kept->second;
                if (was.camera != state.camera || was.cameraRule != state.cameraRule)
                    setCameraLabel(store, was.camera, still(was.cameraRule), state.clip);
                if (was.excluded != state.excluded || was.excludeRule != state.excludeRule)
                    setExcluded(store, was.excluded, still(was.excludeRule), state.clip);
                if (was.weight != state.weight || was.weightRule != state.weightRule)
                    setWeight(store, was.weight, still(was.weightRule), state.clip);

                const auto& labelsNow = SnapshotByClip::of(current.labels, state.clip);
                const auto& labelsThen = SnapshotByClip::of(saved.labels, state.clip);
                // Compared row by row, in order. The continue ends the work on this clip, so a
                // further step for it has to stand above this test.
                if (std::equal(labelsNow.begin(), labelsNow.end(), labelsThen.begin(), labelsThen.end(),
                               [](const ClipLabelRow* a, const ClipLabelRow* b) { return *a == *b; }))
                    continue;
                // Hand labels are removed here too and come back from the saved rows, again
                // without a rule.
                for (const ClipLabelRow* row : labelsNow)
                    removeClipLabel(store, state.clip, row->label.attribute, row->label.value);
                for (const ClipLabelRow* row : labelsThen)
                    addClipLabel(store, state.clip, row->label.attribute, row->label.value, still(row->rule));
            }
        });
    });
    markIndexStale(studio);
}

} // namespace tarnix
