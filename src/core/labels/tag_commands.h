#pragma once

#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/labels/clip_tags.h"

namespace tarnix {

class Studio;

// Tags set by hand. Every given tag is trimmed and lower-cased (blank ones
// dropped); with no tag or no clip left the call does nothing at all. A
// change of the clips' tag texts is one undo step ("Tag sunset", "Untag")
// that restores the rows exactly, rules included, and the clips are folded
// into the search index again. Store errors are thrown; rows written
// before stay and no undo step is registered.

// "add_tags": a tag a rule had set becomes a hand tag. A clip that does not
// exist is refused before any tag is written.
void addTags(Studio& studio, const std::vector<std::string>& tags, const std::vector<ClipID>& clips);
// "remove_tags": removes hand and rule tags alike.
void removeTags(Studio& studio, const std::vector<std::string>& tags, const std::vector<ClipID>& clips);

// Ordered by tag.
std::vector<std::string> tags(Studio& studio, ClipID clip);
std::vector<TagCount> tagCounts(Studio& studio);

// Queues the clips for the next fold of the search index; one fold runs
// for all the clips queued before it.
void refoldClips(Studio& studio, const std::vector<ClipID>& clips);

} // namespace tarnix
