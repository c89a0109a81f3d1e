#include "store/index_entries.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "domain/base/text.h"
#include "store/json_list.h"
#include "store/frames.h"
#include "store/internal/rows.h"
#include "store/internal/shots.h"
#include "store/internal/transcript_vectors.h"

namespace tarnix {

namespace {

constexpr const char* shotRows = "SELECT id, clip_id, start, end, keyframe, rejected, embedding FROM shot";

// Where each shot's and each clip's entries lie in the result.
struct EntryPositions {
    std::unordered_map<std::int64_t, std::size_t> ofShot;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> ofClip;

    explicit EntryPositions(const std::vector<IndexEntry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ofShot[entries[i].shot.id.raw] = i;
            ofClip[entries[i].clip.id.raw].push_back(i);
        }
    }

    // The first of the clip's entries whose shot holds the time: a time at
    // one shot's end and the next one's start goes to the next.
    std::optional<std::size_t> holding(const std::vector<IndexEntry>& entries, std::int64_t clip,
                                       double time) const {
        const auto positions = ofClip.find(clip);
        if (positions == ofClip.end()) return std::nullopt;
        for (std::size_t position : positions->second) {
            const TimeRange& range = entries[position].shot.range;
            if (range.start <= time && time < range.end) return position;
        }
        return std::nullopt;
    }
};

void attachFrames(std::vector<IndexEntry>& entries, const EntryPositions& positions, std::int64_t clip,
                  std::vector<Frame>&& frames) {
    for (Frame& frame : frames)
        if (auto position = positions.holding(entries, clip, frame.time))
            entries[*position].frames.push_back(std::move(frame));
}

void setFlag(Connection& conn, const std::string& sql, std::vector<IndexEntry>& entries,
             const EntryPositions& positions, bool IndexEntry::*flag, bool value) {
    for (std::int64_t shot : conn.firstColumnInts(sql)) {
        const auto position = positions.ofShot.find(shot);
        if (position != positions.ofShot.end()) entries[position->second].*flag = value;
    }
}

} // namespace

std::optional<std::string> IndexEntry::fileKey() const {
    if (!bytes || *bytes < 1) return std::nullopt;
    const std::string identity = clip.recordedAt
                                     ? std::to_string(static_cast<std::int64_t>(std::trunc(clip.recordedAt->secondsSince1970)))
                                     : lowercased(clip.filename);
    return std::to_string(*bytes) + ":" + std::to_string(std::llround(clip.duration * 1000)) + ":" + identity;
}

std::vector<std::vector<float>> IndexEntry::centreEmbeddings() const {
    std::vector<std::vector<float>> centres;
    for (const Frame& frame : frames)
        if (frame.crop == 1) centres.push_back(frame.embedding);
    return centres;
}

std::vector<IndexEntry> indexEntries(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    if (projects.empty()) return {};
    return loadIndexEntries(store, selectClips(store, " WHERE project_id IN (SELECT value FROM json_each(?)) AND index_state = 'indexed'",
                                        {jsonList(projects)}));
}

std::vector<IndexEntry> indexEntriesOfClips(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return {};
    return loadIndexEntries(store, 
        selectClips(store, " WHERE id IN (SELECT value FROM json_each(?)) AND index_state = 'indexed'", {jsonList(clips)}));
}

std::vector<IndexEntry> loadIndexEntries(StudioStore& store, const std::vector<Clip>& clips) {
    StudioStore::Guard conn = store.connection();
    std::vector<IndexEntry> entries;
    if (clips.empty()) return entries;
    std::vector<Clip> sorted = clips;
    std::sort(sorted.begin(), sorted.end(), [](const Clip& a, const Clip& b) { return a.id.raw < b.id.raw; });
    std::unordered_map<std::int64_t, std::size_t> requested;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        requested[sorted[i].id.raw] = i;
        ids.push_back(sorted[i].id.raw);
    }
    const std::vector<std::int64_t> clipRows = conn->firstColumnInts("SELECT COUNT(*) FROM clip");
    // Reading three tables whole beats one statement per clip once the
    // clips asked for are half the studio.
    const bool bulk = 2 * static_cast<std::int64_t>(sorted.size()) >= (clipRows.empty() ? 0 : clipRows.front());

    std::unordered_map<std::int64_t, std::optional<std::int64_t>> bytes;
    {
        Statement statement = bulk ? conn->prepare("SELECT id, bytes FROM clip")
                                   : conn->prepare("SELECT id, bytes FROM clip WHERE id IN (SELECT value FROM json_each(?))");
        statement.bind(bulk ? std::vector<Value>{} : std::vector<Value>{jsonList(ids)});
        while (statement.step()) bytes[statement.int64(0)] = statement.optionalInt64(1);
    }
    const auto newEntry = [&](const Statement& row, const Clip& clip) -> std::optional<IndexEntry> {
        auto embedding = decodeVector(row.blob(6));
        if (!embedding) return std::nullopt;
        IndexEntry entry;
        entry.shot = shotFromRow(row);
        entry.clip = clip;
        entry.embedding = std::move(*embedding);
        const auto size = bytes.find(clip.id.raw);
        if (size != bytes.end()) entry.bytes = size->second;
        return entry;
    };

    if (bulk) {
        std::vector<std::vector<IndexEntry>> perClip(sorted.size());
        Statement statement = conn->prepare(shotRows);
        statement.bind({});
        while (statement.step()) {
            const auto clip = requested.find(statement.int64(1));
            if (clip == requested.end()) continue;
            if (auto entry = newEntry(statement, sorted[clip->second])) perClip[clip->second].push_back(std::move(*entry));
        }
        for (std::vector<IndexEntry>& clipEntries : perClip) {
            std::sort(clipEntries.begin(), clipEntries.end(), [](const IndexEntry& a, const IndexEntry& b) {
                if (a.shot.range.start != b.shot.range.start) return a.shot.range.start < b.shot.range.start;
                return a.shot.id.raw < b.shot.id.raw;
            });
            std::move(clipEntries.begin(), clipEntries.end(), std::back_inserter(entries));
        }
    } else {
        Statement statement = conn->prepare(std::string(shotRows) + " WHERE clip_id = ? ORDER BY start");
        for (const Clip& clip : sorted) {
            statement.bind({clip.id});
            while (statement.step())
                if (auto entry = newEntry(statement, clip)) entries.push_back(std::move(*entry));
            statement.reset();
        }
    }

    const EntryPositions positions(entries);
    const auto clipsWithEntries = [&] {
        std::vector<std::int64_t> withEntries;
        for (std::int64_t id : ids)
            if (positions.ofClip.contains(id)) withEntries.push_back(id);
        return withEntries;
    }();

    if (bulk) {
        Statement statement = conn->prepare("SELECT clip_id, times, crops, vectors FROM frame_span");
        statement.bind({});
        while (statement.step()) {
            const std::int64_t clip = statement.int64(0);
            if (!positions.ofClip.contains(clip)) continue;
            if (auto frames = decodeFrameSpan(statement.blob(1), statement.blob(2), statement.blob(3)))
                attachFrames(entries, positions, clip, std::move(*frames));
        }
        // Spans come in no particular order here.
        for (IndexEntry& entry : entries)
            std::sort(entry.frames.begin(), entry.frames.end(), [](const Frame& a, const Frame& b) {
                return a.time != b.time ? a.time < b.time : a.crop < b.crop;
            });
    } else {
        Statement statement = conn->prepare("SELECT times, crops, vectors FROM frame_span WHERE clip_id = ? ORDER BY span");
        for (std::int64_t clip : clipsWithEntries) {
            statement.bind({clip});
            while (statement.step())
                if (auto frames = decodeFrameSpan(statement.blob(0), statement.blob(1), statement.blob(2)))
                    attachFrames(entries, positions, clip, std::move(*frames));
            statement.reset();
        }
    }

    const std::vector<bool> anyRerank = conn->firstColumnBools("SELECT EXISTS (SELECT 1 FROM rerank_frame)");
    if (!anyRerank.empty() && anyRerank.front()) {
        Statement statement = conn->prepare("SELECT time, embedding FROM rerank_frame WHERE clip_id = ? ORDER BY time");
        for (std::int64_t clip : clipsWithEntries) {
            statement.bind({clip});
            while (statement.step())
                if (auto position = positions.holding(entries, clip, statement.real(0)))
                    entries[*position].rerank.push_back(floatsFromBlob(statement.bytes(1)));
            statement.reset();
        }
    }

    {
        Statement statement = conn->prepare("SELECT key, num, text FROM shot_attr WHERE shot_id = ?");
        for (IndexEntry& entry : entries) {
            statement.bind({entry.shot.id});
            while (statement.step()) {
                if (auto number = statement.optionalReal(1)) entry.numeric[statement.text(0)] = *number;
                if (auto text = statement.optionalText(2)) entry.text[statement.text(0)] = std::move(*text);
            }
            statement.reset();
        }
    }

    setFlag(*conn, "SELECT DISTINCT shot_id FROM range", entries, positions, &IndexEntry::unused, false);
    setFlag(*conn, "SELECT DISTINCT shot_id FROM annotation", entries, positions, &IndexEntry::annotated, true);
    setFlag(*conn, "SELECT shot_id FROM shot_seen", entries, positions, &IndexEntry::seen, true);

    {
        Statement statement = conn->prepare("SELECT tag FROM clip_tag WHERE clip_id = ? ORDER BY tag");
        for (std::int64_t clip : ids) {
            statement.bind({clip});
            std::vector<std::string> tags;
            while (statement.step()) tags.push_back(statement.text(0));
            statement.reset();
            const auto clipPositions = positions.ofClip.find(clip);
            if (tags.empty() || clipPositions == positions.ofClip.end()) continue;
            for (std::size_t position : clipPositions->second) entries[position].tags = tags;
        }
    }
    return entries;
}

UsedShots usedShots(StudioStore& store, const std::vector<ShotID>& shots) {
    StudioStore::Guard conn = store.connection();
    UsedShots used;
    if (shots.empty()) return used;
    const Value ids = jsonList(shots);
    for (std::int64_t id :
         conn->firstColumnInts("SELECT DISTINCT shot_id FROM range WHERE shot_id IN (SELECT value FROM json_each(?))", {ids}))
        used.ranged.insert(ShotID(id));
    for (std::int64_t id : conn->firstColumnInts(
             "SELECT DISTINCT shot_id FROM annotation WHERE shot_id IN (SELECT value FROM json_each(?))", {ids}))
        used.annotated.insert(ShotID(id));
    return used;
}

std::vector<ShotVector> shotVectors(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    std::vector<ShotVector> vectors;
    if (projects.empty()) return vectors;
    Statement statement = conn->prepare(
        "SELECT s.id, s.clip_id, s.start, s.end, s.keyframe, s.rejected, s.embedding, c.project_id, c.camera_model\n"
        "FROM shot s JOIN clip c ON c.id = s.clip_id\n"
        "WHERE c.project_id IN (SELECT value FROM json_each(?)) AND c.index_state = 'indexed'");
    statement.bind({jsonList(projects)});
    while (statement.step())
        if (auto embedding = decodeVector(statement.blob(6)))
            vectors.push_back(ShotVector{shotFromRow(statement), ProjectID(statement.int64(7)), statement.optionalText(8),
                                         std::move(*embedding)});
    return vectors;
}

} // namespace tarnix
