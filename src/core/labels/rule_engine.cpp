/*
 * Judges one clip by a list of rules and prepares the values they are tested on, without touching
 * the store. Evaluation takes two passes: camera rules settle the name, then the other rules are
 * tested on subjects that carry it, so a tag rule on a camera name follows a rule that sets that
 * name in the same run. The caller supplies the renaming, which subjectsWithCamera can do, and
 * acts on the verdict itself.
 */
#include "core/labels/rule_engine.h"

#include <algorithm>
#include <utility>

#include "domain/base/text.h"
#include "store/tags.h"

namespace tarnix {

namespace {

bool inForce(const Rule& rule) { return rule.enabled && rule.isComplete(); }

std::vector<std::string> sortedTagTexts(const RuleEngine::Verdict& verdict) {
    std::vector<std::string> texts;
    for (const RuleEngine::Verdict::Tag& tag : verdict.tags) texts.push_back(tag.tag);
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> sortedLabelTexts(const RuleEngine::Verdict& verdict) {
    std::vector<std::string> texts;
    for (const RuleEngine::Verdict::Label& label : verdict.labels) texts.push_back(label.attribute + ":" + label.value);
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

bool RuleEngine::Verdict::operator==(const Verdict& other) const {
    return camera == other.camera && excluded == other.excluded && weight == other.weight &&
           sortedTagTexts(*this) == sortedTagTexts(other) && sortedLabelTexts(*this) == sortedLabelTexts(other);
}

// One subject has to meet every condition by itself: with beach in one shot and speech in another,
// a rule asking for both does not match. No subjects means no match.
bool ruleMatches(const Rule& rule, const std::vector<AttributeValues>& subjects) {
    if (!inForce(rule)) return false;
    return std::any_of(subjects.begin(), subjects.end(), [&](const AttributeValues& subject) {
        return std::all_of(rule.when.begin(), rule.when.end(),
                           [&](const FilterPredicate& predicate) { return matches(predicate, subject); });
    });
}

RuleEngine::Verdict RuleEngine::evaluate(
    const std::vector<Rule>& rules, const Clip& clip, const std::vector<AttributeValues>& subjects,
    const std::function<std::vector<AttributeValues>(const std::optional<std::string>&)>& relabel) {
    RuleEngine::Verdict verdict;
    // Without subjects the verdict stays at its defaults: no camera name, not excluded, weight 0.
    if (subjects.empty()) return verdict;
    for (const Rule& rule : rules) {
        // Tested on the subjects as given, not on a name set earlier in this loop. A match
        // overwrites the one before, so the last matching camera rule wins.
        if (rule.action != Rule::Action::camera || !ruleMatches(rule, subjects)) continue;
        verdict.camera = rule.value;
        verdict.cameraRule = rule.id;
    }
    std::vector<AttributeValues> renamed;
    // Also true when no camera rule matches but the clip still has a name; the later rules must
    // then see that name gone.
    const bool rename = verdict.camera != clip.cameraLabel;
    if (rename) renamed = relabel(verdict.camera);
    const std::vector<AttributeValues>& seen = rename ? renamed : subjects;

    for (const Rule& rule : rules) {
        if (rule.action == Rule::Action::camera || !ruleMatches(rule, seen)) continue;
        switch (rule.action) {
        case Rule::Action::tag:
            verdict.tags.push_back({rule.id, normalizedTag(rule.value)});
            break;
        case Rule::Action::exclude:
            verdict.excluded = true;
            verdict.excludeRule = rule.id;
            break;
        case Rule::Action::prefer:
            // Strengths of 2 and 3 give 5, credited to the second rule alone.
            verdict.weight += rule.strength();
            verdict.weightRule = rule.id;
            break;
        case Rule::Action::label:
            if (auto target = rule.label()) verdict.labels.push_back({rule.id, target->first, target->second});
            break;
        case Rule::Action::camera:
            break;
        }
    }
    return verdict;
}

std::vector<AttributeValues> subjectsWithCamera(const std::optional<std::string>& camera,
                                                const std::vector<AttributeValues>& subjects, const Clip& clip) {
    std::vector<AttributeValues> renamed = subjects;
    // The given name, else the camera model, else an empty text.
    const std::string name = lowercased(camera.value_or(clip.cameraModel.value_or("")));
    for (AttributeValues& subject : renamed) {
        const Clip& own = subject.entry.clip;
        subject.cameraLabel = name;
        // Date and folder are worked out again from the subject's own clip; the clip passed in
        // serves for the camera model.
        subject.dateKey = own.recordedAt ? std::optional(dayKey(*own.recordedAt)) : std::nullopt;
        subject.folder = folderWord(own.path);
        subject.suggestion.reset();
    }
    return renamed;
}

AttributeValues ruleSubject(IndexEntry entry, const RuleSubjectInputs& inputs) {
    return SearchIndex::entryValues(std::move(entry), inputs.index, inputs.sounds, inputs.transcripts);
}

IndexEntry wholeClipEntry(const Clip& clip, std::vector<std::string> tags) {
    IndexEntry entry;
    entry.shot.clipID = clip.id;
    // A zero or negative duration gives an empty range at 0, not a reversed one.
    entry.shot.range = {0, clip.duration > 0 ? clip.duration : 0};
    entry.clip = clip;
    entry.unused = true;
    entry.tags = std::move(tags);
    return entry;
}

} // namespace tarnix
