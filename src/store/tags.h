#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/labels/clip_tags.h"
#include "store/studio_store.h"

namespace tarnix {

// White space at both ends dropped, then lower-cased; empty is no tag.
std::string normalizedTag(std::string_view text);
std::vector<std::string> tags(StudioStore& store, ClipID clip);
std::unordered_map<ClipID, std::vector<std::string>> tagsOfProjects(StudioStore& store,
                                                                    const std::vector<ProjectID>& projects);
std::vector<ClipTag> clipTags(StudioStore& store, const std::vector<ClipID>& clips);
std::vector<ClipTag> ruleTagsOfClip(StudioStore& store, ClipID clip);
std::vector<TagCount> tagCounts(StudioStore& store);

// By hand, an existing rule tag becomes a hand tag; for a rule, an
// existing tag stays as it is and the answer is false.
bool addTag(StudioStore& store, std::string_view tag, ClipID clip, std::optional<RuleID> rule);
bool removeTag(StudioStore& store, std::string_view tag, ClipID clip);
std::vector<ClipTag> tagsOfRule(StudioStore& store, RuleID rule);
void deleteRuleTags(StudioStore& store, RuleID rule);
void detachRuleTags(StudioStore& store, RuleID rule);

// The clips end with exactly the rows given, written unchanged.
void replaceClipTags(StudioStore& store, const std::vector<ClipID>& clips, const std::vector<ClipTag>& rows);

} // namespace tarnix
