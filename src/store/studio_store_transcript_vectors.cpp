/*
 * Stores one embedding per transcript segment and reads them back by project or by clip. Writing
 * replaces all of a clip's vectors in one transaction and copies each segment's time range next to
 * its vector, so reads need no join to the transcript. Both reads pass through one helper and one
 * row decoder, which fix the column order of their queries.
 */
#include <cstring>

#include "store/json_list.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The query must take one parameter, a JSON list, and select clip, start, end and embedding in
// that order.
std::vector<StudioStore::TranscriptVector> vectors(Connection& conn, const std::string& sql, const Value& list) {
    Statement statement = conn.prepare(sql);
    statement.bind({list});
    std::vector<StudioStore::TranscriptVector> found;
    while (statement.step()) found.push_back(StudioStore::transcriptVectorFromRow(statement));
    return found;
}

} // namespace

std::vector<float> StudioStore::floatsFromBlob(const Bytes& blob) {
    // Whole floats only: 1536 bytes give 384 values, and 10 bytes give 2 with the last two bytes
    // ignored.
    std::vector<float> values(blob.size() / sizeof(float));
    // Copied with memcpy because the bytes need not be aligned for float access.
    if (!values.empty()) std::memcpy(values.data(), blob.data(), values.size() * sizeof(float));
    return values;
}

// Embeddings are matched to segments by position, so the list must follow the order in which the
// transcript was written.
void StudioStore::replaceTranscriptVectors(ClipID clip, const std::vector<std::vector<float>>& embeddings) {
    Lock lock(mutex_);
    transaction([&] {
        conn_.run("DELETE FROM transcript_vec WHERE clip_id = ?", {clip});
        struct Segment {
            std::int64_t id;
            TimeRange range;
        };
        std::vector<Segment> segments;
        {
            // Segment ids rise in the order replaceTranscript wrote them.
            Statement statement = conn_.prepare("SELECT id, start, end FROM transcript WHERE clip_id = ? ORDER BY id");
            statement.bind({clip});
            while (statement.step()) segments.push_back(Segment{statement.int64(0), {statement.real(1), statement.real(2)}});
        }
        Statement insert =
            conn_.prepare("INSERT INTO transcript_vec (segment_id, clip_id, start, end, embedding) VALUES (?, ?, ?, ?, ?)");
        bool checked = false;
        // The shorter list sets the end: with 5 segments and 3 embeddings, the last two segments
        // get no vector.
        for (std::size_t i = 0; i < std::min(segments.size(), embeddings.size()); ++i) {
            // An empty embedding skips its segment without shifting the pairs that follow.
            if (embeddings[i].empty()) continue;
            // Checked once, and only when there is something to insert. The clip's old vectors are
            // already deleted here, so they do not count as stored vectors of another model.
            if (!checked) checkClaimedVectorModel(VectorFamily::sentence);
            checked = true;
            insert.run({segments[i].id, clip, segments[i].range.start, segments[i].range.end, vectorBlob(embeddings[i])});
        }
    });
}

std::vector<StudioStore::TranscriptVector> StudioStore::transcriptVectors(const std::vector<ProjectID>& projects) {
    Lock lock(mutex_);
    if (projects.empty()) return {};
    return vectors(conn_,
                   "SELECT v.clip_id, v.start, v.end, v.embedding FROM transcript_vec v JOIN clip c ON c.id = v.clip_id "
                   "WHERE c.project_id IN (SELECT value FROM json_each(?))",
                   jsonList(projects));
}

std::vector<StudioStore::TranscriptVector> StudioStore::transcriptVectorsOfClips(const std::vector<ClipID>& clips) {
    Lock lock(mutex_);
    if (clips.empty()) return {};
    return vectors(conn_,
                   "SELECT clip_id, start, end, embedding FROM transcript_vec WHERE clip_id IN (SELECT value FROM json_each(?))",
                   jsonList(clips));
}

StudioStore::TranscriptVector StudioStore::transcriptVectorFromRow(const Statement& row) {
    return TranscriptVector{ClipID(row.int64(0)), TimeRange{row.real(1), row.real(2)}, floatsFromBlob(row.bytes(3))};
}

} // namespace tarnix
