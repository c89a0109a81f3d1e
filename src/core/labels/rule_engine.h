#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/search/attribute_values.h"
#include "core/search/search_index.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/transcript.h"
#include "domain/labels/rule.h"

namespace tarnix {

// The rules' judgement of one clip: pure, reading and writing nothing.
namespace RuleEngine {

// What the rules say about one clip as a whole.
struct Verdict {
    struct Tag {
        RuleID rule;
        std::string tag; // trimmed and lower-cased; one per matching rule
    };
    struct Label {
        RuleID rule;
        std::string attribute;
        std::string value;
    };

    std::optional<std::string> camera; // as the rule stores it
    std::optional<RuleID> cameraRule;
    std::vector<Tag> tags;
    bool excluded = false;
    std::optional<RuleID> excludeRule;
    double weight = 0;
    std::optional<RuleID> weightRule;
    std::vector<Label> labels;

    // Equal in what they write: the rules behind the values and the order of
    // tags and labels do not count.
    bool operator==(const Verdict& other) const;
};

// The verdict of the rules, in their order, on a clip. Camera rules see the
// camera name the clip has; every other rule sees the one the camera rules
// give it, through `relabel`, called at most once and only when the name
// changes.
Verdict evaluate(const std::vector<Rule>& rules, const Clip& clip, const std::vector<AttributeValues>& subjects,
                 const std::function<std::vector<AttributeValues>(const std::optional<std::string>&)>& relabel);

} // namespace RuleEngine

// Whether the rule is in force (enabled and complete) and one of the
// subjects meets all its conditions.
bool ruleMatches(const Rule& rule, const std::vector<AttributeValues>& subjects);

// The subjects as they would be with another camera name (none: the camera
// model stands in).
std::vector<AttributeValues> subjectsWithCamera(const std::optional<std::string>& camera,
                                                const std::vector<AttributeValues>& subjects, const Clip& clip);

// A clip's shots as rules see them: the search index's values without rule
// labels, chapters or reject suggestions. A clip without shots gets one
// whole-clip subject, so rules on clip facts still reach it.
struct RuleSubjectInputs {
    IndexInputs index; // only the project tags and the calendar are read
    std::unordered_map<ClipID, std::vector<SoundEvent>> sounds;
    std::unordered_map<ClipID, std::vector<TranscriptSegment>> transcripts;
};
AttributeValues ruleSubject(IndexEntry entry, const RuleSubjectInputs& inputs);
IndexEntry wholeClipEntry(const Clip& clip, std::vector<std::string> tags);

} // namespace tarnix
