/*
 * Stores clip tags, each either set by hand, with a NULL rule_id, or owned by the rule that added
 * it. A clip has a tag at most once, so a hand tag and a rule tag with the same text share one
 * row. addTag and removeTag normalize the text first, so differences in case or outer spaces lead
 * to the same row. When a rule goes away, its tags are either deleted or turned into hand tags.
 */
#include "store/tags.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "domain/base/text.h"
#include "store/internal/rows.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

ClipTag tagFromRow(const Statement& row) {
    ClipTag tag{ClipID(row.int64(0)), row.text(1), std::nullopt};
    // A NULL rule_id leaves the rule empty, which marks a tag set by hand.
    if (auto rule = row.optionalInt64(2)) tag.rule = RuleID(*rule);
    return tag;
}

} // namespace

// Walks inward from both ends by whole UTF-8 characters, so Unicode spaces are trimmed too. "
// Beach Day " becomes "beach day", with the inner space kept.
std::string normalizedTag(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // A negative value means malformed UTF-8. Trimming stops there and the bytes stay in the
        // tag.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    // Stops at begin, so text made only of white space gives an empty result.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return lowercased(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::vector<std::string> tags(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT tag FROM clip_tag WHERE clip_id = ? ORDER BY tag", {clip}, firstColumnText);
}

// Clips without tags have no entry in the map. Sorting by tag alone is enough to leave each clip's
// list in order.
std::unordered_map<ClipID, std::vector<std::string>> tagsOfProjects(StudioStore& store,
                                                                    const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ClipID, std::vector<std::string>> found;
    if (projects.empty()) return found;
    Statement statement = conn->prepare("SELECT t.clip_id, t.tag FROM clip_tag t JOIN clip c ON c.id = t.clip_id\n"
                                        "WHERE c.project_id IN (SELECT value FROM json_each(?)) ORDER BY t.tag");
    statement.bind({jsonList(projects)});
    while (statement.step()) found[ClipID(statement.int64(0))].push_back(statement.text(1));
    return found;
}

std::vector<ClipTag> clipTags(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return {};
    return conn->rows("SELECT clip_id, tag, rule_id FROM clip_tag WHERE clip_id IN (SELECT value FROM json_each(?)) "
                      "ORDER BY clip_id, tag",
                      {jsonList(clips)}, tagFromRow);
}

std::vector<ClipTag> ruleTagsOfClip(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT clip_id, tag, rule_id FROM clip_tag WHERE clip_id = ? AND rule_id IS NOT NULL", {clip},
                      tagFromRow);
}

std::vector<TagCount> tagCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT tag, COUNT(*) FROM clip_tag GROUP BY tag ORDER BY tag", {}, [](const Statement& row) {
        return TagCount{row.text(0), row.int64(1)};
    });
}

bool addTag(StudioStore& store, std::string_view tag, ClipID clip, std::optional<RuleID> rule) {
    StudioStore::Guard conn = store.connection();
    const std::string normal = normalizedTag(tag);
    // Text that is blank after trimming is refused, so no empty tag is stored this way.
    if (normal.empty()) return false;
    // The hand path also updates a tag that is already there, so it answers true even when the tag
    // was a hand tag before.
    if (!rule)
        return conn->run("INSERT INTO clip_tag (clip_id, tag, rule_id) VALUES (?, ?, NULL)\n"
                         "ON CONFLICT(clip_id, tag) DO UPDATE SET rule_id = NULL",
                         {clip, normal}) > 0;
    // An existing tag makes the insert a no-op with zero changed rows, hence false. A rule
    // therefore cannot take over a hand tag or another rule's tag.
    return conn->run("INSERT OR IGNORE INTO clip_tag (clip_id, tag, rule_id) VALUES (?, ?, ?)", {clip, normal, *rule}) >
           0;
}

bool removeTag(StudioStore& store, std::string_view tag, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    // Normalized as in addTag, so " Beach" removes the stored "beach". The tag goes whether a
    // person or a rule set it.
    return conn->run("DELETE FROM clip_tag WHERE clip_id = ? AND tag = ?", {clip, normalizedTag(tag)}) > 0;
}

std::vector<ClipTag> tagsOfRule(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT clip_id, tag, rule_id FROM clip_tag WHERE rule_id = ?", {rule}, tagFromRow);
}

// Tags that a person has since added by hand are spared, because addTag cleared their rule_id.
void deleteRuleTags(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM clip_tag WHERE rule_id = ?", {rule});
}

// Keeps the tags on their clips. Afterwards they can no longer be told from hand tags, so
// deleteRuleTags does not find them.
void detachRuleTags(StudioStore& store, RuleID rule) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip_tag SET rule_id = NULL WHERE rule_id = ?", {rule});
}

void replaceClipTags(StudioStore& store, const std::vector<ClipID>& clips, const std::vector<ClipTag>& rows) {
    StudioStore::Guard conn = store.connection();
    // With no clips nothing is written, even if rows are given.
    if (clips.empty()) return;
    store.transaction([&] {
        conn->run("DELETE FROM clip_tag WHERE clip_id IN (SELECT value FROM json_each(?))", {jsonList(clips)});
        // If two rows name the same clip and tag, the later one replaces the earlier instead of
        // failing the transaction.
        Statement insert = conn->prepare("INSERT OR REPLACE INTO clip_tag (clip_id, tag, rule_id) VALUES (?, ?, ?)");
        for (const ClipTag& row : rows) insert.run({row.clip, row.tag, row.rule});
    });
}

} // namespace tarnix
