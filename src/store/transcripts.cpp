/*
 * Stores transcripts, their words and sound events per clip, and reads them back by clip, by
 * project or by text search. Segments are read first and words are joined on afterwards by segment
 * id, either in attachWords or, for a whole project, in a second query. The calls that take a list
 * of ids pass it as one JSON value and return segments without words. Several functions call
 * another one here while holding their own Guard, so the connection must allow being taken again
 * by its holder.
 */
#include "store/transcripts.h"
#include "domain/search/search_words.h"

#include <algorithm>
#include <unordered_map>

#include "store/internal/rows.h"
#include "store/internal/shot_text.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

// Columns clip_id, start, end, text from the first.
TranscriptSegment segmentFromRow(const Statement& row, int first) {
    // The words start out empty. The offset lets one reader serve both the queries that select a
    // segment id first and those that don't.
    return TranscriptSegment{
        ClipID(row.int64(first)), TimeRange{row.real(first + 1), row.real(first + 2)}, row.text(first + 3), {}};
}

// A segment without its words, from column 0.
TranscriptSegment bareSegmentFromRow(const Statement& row) { return segmentFromRow(row, 0); }

// A segment's id in column 0, then the segment without its words.
std::pair<std::int64_t, TranscriptSegment> numberedSegmentFromRow(const Statement& row) {
    return {row.int64(0), segmentFromRow(row, 1)};
}

SoundEvent eventFromRow(const Statement& row) {
    return SoundEvent{ClipID(row.int64(0)), TimeRange{row.real(1), row.real(2)}, row.text(3), row.real(4)};
}

} // namespace

// Everything stored for the clip is swapped in one transaction. Empty lists are valid and leave
// the clip without segments or events.
void replaceTranscript(StudioStore& store, ClipID clip, const std::vector<TranscriptSegment>& segments,
                       const std::vector<SoundEvent>& soundEvents) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // Words, sentence vectors and full-text entries go with the segments.
        conn->run("DELETE FROM transcript WHERE clip_id = ?", {clip});
        // Sound events refer to the clip and not to a segment, so deleting the transcript rows
        // does not cover them.
        conn->run("DELETE FROM sound_event WHERE clip_id = ?", {clip});
        // Each insert is prepared once and run again for every row.
        Statement segmentInsert =
            conn->prepare("INSERT INTO transcript (clip_id, start, end, text) VALUES (?, ?, ?, ?)");
        Statement wordInsert =
            conn->prepare("INSERT INTO transcript_word (segment_id, clip_id, start, end, text) VALUES (?, ?, ?, ?, ?)");
        for (const TranscriptSegment& segment : segments) {
            segmentInsert.run({clip, segment.range.start, segment.range.end, segment.text});
            // Read before the word inserts, which add rows of their own and would change the last
            // row id.
            const std::int64_t segmentID = conn->lastInsertRowId();
            for (const TranscriptWord& word : segment.words)
                wordInsert.run({segmentID, clip, word.range.start, word.range.end, word.text});
        }
        Statement eventInsert =
            conn->prepare("INSERT INTO sound_event (clip_id, start, end, label, confidence) VALUES (?, ?, ?, ?, ?)");
        for (const SoundEvent& event : soundEvents)
            eventInsert.run({clip, event.range.start, event.range.end, event.label, event.confidence});
    });
}

std::vector<TranscriptSegment> transcript(StudioStore& store, ClipID clip) {
    StudioStore::Guard conn = store.connection();
    // attachWords keeps the order it is given, so the result stays sorted by start time.
    return attachWords(
        store, conn->rows("SELECT id, clip_id, start, end, text FROM transcript WHERE clip_id = ? ORDER BY start",
                          {clip}, numberedSegmentFromRow));
}

// Loads a whole project with two queries, one for segments and one for words, selecting the words
// by project instead of by a list of segment ids.
std::vector<TranscriptSegment> projectTranscripts(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    std::vector<TranscriptSegment> segments;
    // Maps a segment id to its index in segments. An index stays valid when the vector grows,
    // while a pointer or reference would not.
    std::unordered_map<std::int64_t, std::size_t> positions;
    {
        Statement statement = conn->prepare(
            "SELECT t.id, t.clip_id, t.start, t.end, t.text FROM transcript t JOIN clip c ON c.id = t.clip_id\n"
            "WHERE c.project_id = ? ORDER BY t.clip_id, t.start");
        statement.bind({project});
        while (statement.step()) {
            // Taken before the push_back, so the current size is the index the new segment will
            // get: 0 for the first, 1 for the second.
            positions[statement.int64(0)] = segments.size();
            segments.push_back(segmentFromRow(statement, 1));
        }
    }
    Statement words = conn->prepare(
        "SELECT w.segment_id, w.start, w.end, w.text FROM transcript_word w JOIN transcript t ON t.id = w.segment_id\n"
        "JOIN clip c ON c.id = t.clip_id WHERE c.project_id = ? ORDER BY w.segment_id, w.start");
    words.bind({project});
    while (words.step()) {
        const auto position = positions.find(words.int64(0));
        // A word is kept only if the first query returned its segment.
        if (position == positions.end()) continue;
        // The query sorts by start within a segment, so appending keeps the words in time order.
        segments[position->second].words.push_back(
            TranscriptWord{TimeRange{words.real(1), words.real(2)}, words.text(3)});
    }
    return segments;
}

// Returns segments with empty word lists. The query sets no order, so callers can't rely on one.
std::vector<TranscriptSegment> transcriptsOfProjects(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    // No projects means no rows, so the query is not run.
    if (projects.empty()) return {};
    return conn->rows("SELECT t.clip_id, t.start, t.end, t.text FROM transcript t JOIN clip c ON c.id = t.clip_id "
                      "WHERE c.project_id IN (SELECT value FROM json_each(?))",
                      {jsonList(projects)}, bareSegmentFromRow);
}

// The same bare segments as transcriptsOfProjects, but chosen by clip id, which needs no join with
// clip.
std::vector<TranscriptSegment> transcriptsOfClips(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return {};
    return conn->rows(
        "SELECT clip_id, start, end, text FROM transcript WHERE clip_id IN (SELECT value FROM json_each(?))",
        {jsonList(clips)}, bareSegmentFromRow);
}

// Reaches the project through the clip, as a sound_event row is matched by clip id. The order of
// the result is not set.
std::vector<SoundEvent> soundEvents(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    if (projects.empty()) return {};
    return conn->rows(
        "SELECT e.clip_id, e.start, e.end, e.label, e.confidence FROM sound_event e JOIN clip c ON c.id = e.clip_id "
        "WHERE c.project_id IN (SELECT value FROM json_each(?))",
        {jsonList(projects)}, eventFromRow);
}

std::vector<SoundEvent> soundEventsOfClips(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return {};
    return conn->rows("SELECT clip_id, start, end, label, confidence FROM sound_event WHERE clip_id IN (SELECT value "
                      "FROM json_each(?))",
                      {jsonList(clips)}, eventFromRow);
}

// Fills in the words for segments already read, matching them by id. The result has the same
// length and order as the input, which searchTranscripts needs to pair each segment with its rank.
std::vector<TranscriptSegment> attachWords(StudioStore& store,
                                           std::vector<std::pair<std::int64_t, TranscriptSegment>> segments) {
    StudioStore::Guard conn = store.connection();
    std::vector<TranscriptSegment> attached;
    if (segments.empty()) return attached;
    std::vector<std::int64_t> ids;
    ids.reserve(segments.size());
    for (const auto& [id, segment] : segments) ids.push_back(id);
    // Words are grouped by segment id here. The sorted query puts each group in time order.
    std::unordered_map<std::int64_t, std::vector<TranscriptWord>> words;
    Statement statement = conn->prepare(
        "SELECT segment_id, start, end, text FROM transcript_word WHERE segment_id IN (SELECT value FROM json_each(?)) "
        "ORDER BY segment_id, start");
    statement.bind({jsonList(ids)});
    while (statement.step())
        words[statement.int64(0)].push_back(
            TranscriptWord{TimeRange{statement.real(1), statement.real(2)}, statement.text(3)});
    attached.reserve(segments.size());
    for (auto& [id, segment] : segments) {
        const auto found = words.find(id);
        // Copied, not moved, out of the map, so an id that appears twice in the input gets its
        // words both times. A segment without word rows gets an empty list.
        segment.words = found == words.end() ? std::vector<TranscriptWord>{} : found->second;
        attached.push_back(std::move(segment));
    }
    return attached;
}

// Finds segments by one of two routes, LIKE for text with CJK characters and the full-text index
// for the rest. Both fill rows and ranks in step, so that rows[i] and ranks[i] describe the same
// segment. Text that yields no search words or no expression returns no hits.
std::vector<TranscriptHit> searchTranscripts(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::vector<TranscriptHit> hits;
    std::vector<std::pair<std::int64_t, TranscriptSegment>> rows;
    std::vector<double> ranks;
    if (containsCJK(text)) {
        // unicode61 keeps a run of CJK characters as one token, so a word
        // inside the run is only found by LIKE.
        const std::vector<std::string> words = searchWords(text);
        if (words.empty()) return hits;
        std::vector<Value> patterns;
        // One pattern per word, matching the count given to likeClauses below.
        for (const std::string& word : words) patterns.emplace_back(likePattern(word));
        Statement statement = conn->prepare("SELECT id, clip_id, start, end, text FROM transcript WHERE " +
                                            likeClauses("text", words.size()));
        statement.bind(patterns);
        while (statement.step()) {
            rows.push_back(numberedSegmentFromRow(statement));
            // The rank comes from the plain words and the segment's text, as this query computes
            // no score of its own.
            ranks.push_back(likeRank(words, rows.back().second.text));
        }
    } else {
        const std::string expression = matchExpression(text);
        if (expression.empty()) return hits;
        // SQLite's bm25 gives better matches smaller numbers, so ascending order puts the best
        // first and fits the rule that a lower rank is better.
        Statement statement = conn->prepare("SELECT t.id, t.clip_id, t.start, t.end, t.text, bm25(transcript_fts) FROM "
                                            "transcript_fts f JOIN transcript t ON t.id = f.rowid\n"
                                            "WHERE transcript_fts MATCH ? ORDER BY bm25(transcript_fts)");
        statement.bind({expression});
        while (statement.step()) {
            rows.push_back(numberedSegmentFromRow(statement));
            // Column 5 is the score. Columns 0 to 4 are the id and segment that
            // numberedSegmentFromRow reads.
            ranks.push_back(statement.real(5));
        }
    }
    std::vector<TranscriptSegment> segments = attachWords(store, std::move(rows));
    hits.reserve(segments.size());
    // Pairing by index is valid because attachWords neither drops nor reorders segments.
    for (std::size_t i = 0; i < segments.size(); ++i) hits.push_back(TranscriptHit{std::move(segments[i]), ranks[i]});
    // Needed for the LIKE route, whose query has no ORDER BY. Being stable, the sort leaves hits
    // of equal rank in the order they were read.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const TranscriptHit& a, const TranscriptHit& b) { return a.rank < b.rank; });
    return hits;
}

std::vector<TranscriptSegment> transcriptMatches(StudioStore& store, std::string_view text) {
    StudioStore::Guard conn = store.connection();
    std::vector<TranscriptSegment> segments;
    // Keeps the rank order and the words but drops the rank itself.
    for (TranscriptHit& hit : searchTranscripts(store, text)) segments.push_back(std::move(hit.segment));
    return segments;
}

// Sets the state whatever claim is on the clip, unlike resetAudioForReindex, which refuses while a
// live claim is held.
void updateAudioState(StudioStore& store, ClipID clip, IndexState state) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET audio_state = ? WHERE id = ?", {toText(state), clip});
}

std::vector<Clip> clipsInAudioState(StudioStore& store, IndexState state) {
    StudioStore::Guard conn = store.connection();
    // A clip counts only once its index_state is 'indexed', so one with pending audio that is
    // still being indexed is left out.
    return selectClips(store, " WHERE audio_state = ? AND index_state = 'indexed' ORDER BY id", {toText(state)});
}

std::vector<ProjectID> searchProjectIDs(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::vector<ProjectID> ids;
    // Only projects marked for search, oldest first.
    for (std::int64_t id : conn->int64Column("SELECT id FROM project WHERE in_search = 1 ORDER BY created_at"))
        ids.emplace_back(id);
    return ids;
}

// Shots carry no project in this query, so they are counted through the clip they belong to.
std::int64_t projectShotCount(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    return conn
        ->value<std::int64_t>("SELECT COUNT(*) FROM shot s JOIN clip c ON c.id = s.clip_id WHERE c.project_id = ?",
                              {project})
        .value_or(0);
}

// Counts over all the listed projects together. A project listed twice is not counted twice, since
// the list is only a membership test.
std::int64_t shotCount(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    if (projects.empty()) return 0;
    return conn
        ->value<std::int64_t>("SELECT COUNT(*) FROM shot s JOIN clip c ON c.id = s.clip_id WHERE c.project_id IN "
                              "(SELECT value FROM json_each(?))",
                              {jsonList(projects)})
        .value_or(0);
}

} // namespace tarnix
