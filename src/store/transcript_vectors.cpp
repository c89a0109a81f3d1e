/*
 * Keeps sentence embeddings beside transcript segments and reads them back by project or by clip.
 * Writing pairs embeddings with stored segments by position, so the clip's transcript has to be
 * stored first. Both reads go through one row reader, which turns the blob back into floats.
 */
#include "store/transcript_vectors.h"

#include <cstring>

#include "store/internal/rows.h"
#include "store/internal/transcript_vectors.h"
#include "store/internal/vector_models.h"
#include "store/json_list.h"

namespace tarnix {

std::vector<float> floatsFromBlob(const Bytes& blob) {
    // The division drops a trailing partial float: with 4-byte floats, a 10-byte blob gives 2
    // values.
    std::vector<float> values(blob.size() / sizeof(float));
    if (!values.empty()) std::memcpy(values.data(), blob.data(), values.size() * sizeof(float));
    return values;
}

void replaceTranscriptVectors(StudioStore& store, ClipID clip, const std::vector<std::vector<float>>& embeddings) {
    StudioStore::Guard conn = store.connection();
    store.transaction([&] {
        // Runs before anything is inserted, so an empty embeddings list clears the clip's vectors.
        conn->run("DELETE FROM transcript_vec WHERE clip_id = ?", {clip});
        struct Segment {
            std::int64_t id;
            TimeRange range;
        };
        // Segment ids rise in the order replaceTranscript wrote them.
        const std::vector<Segment> segments = conn->rows(
            "SELECT id, start, end FROM transcript WHERE clip_id = ? ORDER BY id", {clip}, [](const Statement& row) {
                return Segment{row.int64(0), {row.real(1), row.real(2)}};
            });
        Statement insert = conn->prepare(
            "INSERT INTO transcript_vec (segment_id, clip_id, start, end, embedding) VALUES (?, ?, ?, ?, ?)");
        bool checked = false;
        // The shorter list sets the end: 5 segments with 3 embeddings give at most three rows.
        for (std::size_t i = 0; i < std::min(segments.size(), embeddings.size()); ++i) {
            // An empty embedding stores no row but still uses up its position, so later embeddings
            // stay with their own segments.
            if (embeddings[i].empty()) continue;
            // Checked once, ahead of the first insert. A call with nothing to store never reaches
            // it.
            if (!checked) checkClaimedVectorModel(store, VectorFamily::sentence);
            checked = true;
            insert.run(
                {segments[i].id, clip, segments[i].range.start, segments[i].range.end, vectorBlob(embeddings[i])});
        }
    });
}

std::vector<TranscriptVector> transcriptVectors(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.connection();
    if (projects.empty()) return {};
    return conn->rows(
        "SELECT v.clip_id, v.start, v.end, v.embedding FROM transcript_vec v JOIN clip c ON c.id = v.clip_id "
        "WHERE c.project_id IN (SELECT value FROM json_each(?))",
        {jsonList(projects)}, transcriptVectorFromRow);
}

std::vector<TranscriptVector> transcriptVectorsOfClips(StudioStore& store, const std::vector<ClipID>& clips) {
    StudioStore::Guard conn = store.connection();
    if (clips.empty()) return {};
    return conn->rows(
        "SELECT clip_id, start, end, embedding FROM transcript_vec WHERE clip_id IN (SELECT value FROM json_each(?))",
        {jsonList(clips)}, transcriptVectorFromRow);
}

// Expects clip id, start, end and embedding in columns 0 to 3, the order both SELECTs above use.
TranscriptVector transcriptVectorFromRow(const Statement& row) {
    return TranscriptVector{ClipID(row.int64(0)), TimeRange{row.real(1), row.real(2)}, floatsFromBlob(row.bytes(3))};
}

} // namespace tarnix
