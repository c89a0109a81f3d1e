/*
 * Gathers what rules are matched against for a list of clips: one entry per shot, holding its
 * clip, tags, attributes and use, plus the clips' sounds and transcripts. ruleFacts first loads
 * clips and tags into maps by clip id, then builds the entries from the shots, and then fills in
 * attributes and use through the shot ids it noted on the way. A clip without shots gives no
 * entry, though its sounds and transcripts are still asked for.
 */
#include "store/rule_facts.h"

#include <unordered_map>

#include "store/index_entries.h"
#include "store/internal/rows.h"
#include "store/internal/shots.h"
#include "store/json_list.h"
#include "store/tags.h"
#include "store/transcripts.h"

namespace tarnix {

std::vector<ClipID> allClipIDs(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipID> clips;
    for (std::int64_t id : conn->int64Column("SELECT id FROM clip ORDER BY id")) clips.push_back(ClipID(id));
    return clips;
}

RuleFacts ruleFacts(StudioStore& store, const std::vector<ClipID>& clips) {
    // selectClips calls store.connection() again while this guard is alive, so taking the
    // connection has to work when nested.
    StudioStore::Guard conn = store.connection();
    RuleFacts facts;
    if (clips.empty()) return facts;
    // The ids travel as one JSON text bound to a single placeholder, so the SQL stays the same for
    // any number of clips.
    const Value list = jsonList(clips);

    std::unordered_map<ClipID, Clip> clipsByID;
    for (Clip& clip : selectClips(store, " WHERE id IN (SELECT value FROM json_each(?))", {list})) {
        const ClipID id = clip.id;
        clipsByID.emplace(id, std::move(clip));
    }

    std::unordered_map<ClipID, std::vector<std::string>> tagsByClip;
    for (ClipTag& row : clipTags(store, clips)) tagsByClip[row.clip].push_back(std::move(row.tag));

    // Holds indexes rather than pointers, because facts.entries may move its elements as it grows.
    std::unordered_map<ShotID, std::size_t> positions;
    std::vector<ShotID> shotIDs;
    {
        Statement statement =
            conn->prepare("SELECT id, clip_id, start, end, keyframe, rejected FROM shot\n"
                          "WHERE clip_id IN (SELECT value FROM json_each(?)) ORDER BY clip_id, start");
        statement.bind({list});
        while (statement.step()) {
            const auto clip = clipsByID.find(ClipID(statement.int64(1)));
            if (clip == clipsByID.end()) continue;
            IndexEntry entry;
            entry.shot = shotFromRow(statement);
            // Copied, not moved: the next shot of the same clip needs the clip and its tags again.
            entry.clip = clip->second;
            const auto tags = tagsByClip.find(clip->first);
            if (tags != tagsByClip.end()) entry.tags = tags->second;
            positions[entry.shot.id] = facts.entries.size();
            shotIDs.push_back(entry.shot.id);
            facts.entries.push_back(std::move(entry));
        }
    }
    {
        Statement statement =
            conn->prepare("SELECT a.shot_id, a.key, a.num, a.text FROM shot_attr a JOIN shot s ON s.id = a.shot_id\n"
                          "WHERE s.clip_id IN (SELECT value FROM json_each(?))");
        statement.bind({list});
        while (statement.step()) {
            const auto position = positions.find(ShotID(statement.int64(0)));
            if (position == positions.end()) continue;
            IndexEntry& entry = facts.entries[position->second];
            // A row may fill either map or both: a null number or text leaves no key behind, so a
            // missing key means no value.
            if (auto number = statement.optionalReal(2)) entry.numeric[statement.text(1)] = *number;
            if (auto text = statement.optionalText(3)) entry.text[statement.text(1)] = std::move(*text);
        }
    }
    const UsedShots used = usedShots(store, shotIDs);
    for (IndexEntry& entry : facts.entries) {
        // The two sets are separate: a shot can be annotated and still count as unused when it is
        // not in `ranged`.
        entry.unused = !used.ranged.contains(entry.shot.id);
        entry.annotated = used.annotated.contains(entry.shot.id);
    }

    facts.sounds = soundEventsOfClips(store, clips);
    facts.transcripts = transcriptsOfClips(store, clips);
    return facts;
}

} // namespace tarnix
