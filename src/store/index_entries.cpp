#include "store/index_entries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "store/internal/blob_reader.h"
#include "store/internal/frame_pages_ahead.h"
#include "store/internal/frames.h"
#include "store/internal/rows.h"
#include "store/internal/shots.h"
#include "store/internal/transcript_vectors.h"
#include "store/json_list.h"

namespace tarnix {

namespace {

constexpr const char* shotRows = "SELECT id, clip_id, start, end, keyframe, rejected, embedding FROM shot";

static_assert(FrameMatrix::width == StudioStore::vectorValues);

// A load reads in one transaction, so that a writer committing between two
// of its statements can never show it half of a clip's new index. A
// savepoint opens one whether or not the connection is inside one already.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& conn) : conn_(conn) { conn_.exec("SAVEPOINT index_entries"); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    ~ReadSnapshot() {
        try {
            conn_.exec("RELEASE index_entries");
        } catch (const SQLiteError&) {
            // A read leaves nothing to keep or undo.
        }
    }

private:
    Connection& conn_;
};

// The entries of one clip: a run of the result, which goes clip by clip.
struct EntryRun {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where each shot's and each clip's entries lie in the result.
struct EntryPositions {
    std::unordered_map<std::int64_t, std::size_t> ofShot;
    std::unordered_map<std::int64_t, EntryRun> ofClip;

    explicit EntryPositions(const std::vector<IndexEntry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ofShot[entries[i].shot.id.raw] = i;
            auto [run, added] = ofClip.try_emplace(entries[i].clip.id.raw, EntryRun{i, i});
            run->second.end = i + 1;
        }
    }
};

// Hands a clip's times, ascending, to its entries as runs: a time goes to the
// first entry whose shot holds it, so each shot keeps the times from the
// later of its start and the ends of the shots before it (which start no
// later) up to its own end, and the runs follow one another. A time at one
// shot's end and the next one's start goes to the next; a time in no shot
// goes nowhere.
template <class Take>
void handOutRuns(const std::vector<IndexEntry>& entries, EntryRun clip, const std::vector<double>& times, Take take) {
    double taken = -std::numeric_limits<double>::infinity();
    std::size_t next = 0;
    for (std::size_t position = clip.begin; position < clip.end; ++position) {
        const TimeRange& range = entries[position].shot.range;
        const double from = std::max(range.start, taken);
        taken = std::max(taken, range.end);
        while (next < times.size() && times[next] < from) ++next;
        const std::size_t first = next;
        while (next < times.size() && times[next] < range.end) ++next;
        take(position, first, next);
    }
}

// One stored span of a clip's frames, its vectors left in the file until
// the clip's matrix has room for them.
struct StoredSpan {
    std::int64_t row = 0;
    Bytes times;
    Bytes crops;
};

// The matrix in time order, equal times by crop, as the spans of another
// writer need not be.
std::shared_ptr<const FrameMatrix> inTimeOrder(std::shared_ptr<FrameMatrix> matrix) {
    const FrameMatrix& stored = *matrix;
    std::vector<std::size_t> order(stored.rows());
    std::iota(order.begin(), order.end(), 0);
    const auto earlier = [&](std::size_t a, std::size_t b) {
        return std::pair(stored.times[a], stored.crops[a]) < std::pair(stored.times[b], stored.crops[b]);
    };
    if (std::is_sorted(order.begin(), order.end(), earlier)) return matrix;
    std::stable_sort(order.begin(), order.end(), earlier);
    auto sorted = std::make_shared<FrameMatrix>();
    sorted->times.reserve(stored.rows());
    sorted->crops.reserve(stored.rows());
    sorted->values.resize(stored.values.size());
    for (std::size_t row : order) {
        const std::span<const float> embedding = stored.embedding(row);
        std::memcpy(sorted->values.data() + sorted->rows() * FrameMatrix::width, embedding.data(),
                    embedding.size_bytes());
        sorted->times.push_back(stored.times[row]);
        sorted->crops.push_back(stored.crops[row]);
    }
    return sorted;
}

// A clip's stored spans and the matrix that takes their frames.
struct ClipFrames {
    std::int64_t clip = 0;
    std::vector<StoredSpan> spans;
    std::shared_ptr<FrameMatrix> matrix;
};

// Takes the matrix's room at once (growing it would copy and leave room
// unused), without touching it yet.
std::shared_ptr<FrameMatrix> emptyMatrix(const std::vector<StoredSpan>& spans) {
    std::size_t room = 0;
    for (const StoredSpan& span : spans) room += span.crops.size();
    auto matrix = std::make_shared<FrameMatrix>();
    matrix->times.reserve(room);
    matrix->crops.reserve(room);
    matrix->values.resize(room * FrameMatrix::width);
    return matrix;
}

// Reads each span's vectors from the file straight into their rows.
void fillMatrix(BlobReader& vectors, const std::vector<StoredSpan>& spans, FrameMatrix& matrix) {
    for (const StoredSpan& span : spans) {
        const std::optional<std::size_t> rows = frameSpanRows(span.times, span.crops, vectors.open(span.row));
        if (!rows) continue;
        // Rows are kept only from spans counted into the room, so a span's
        // rows always fit after the ones kept before it.
        const std::size_t first = matrix.rows();
        float* const at = matrix.values.data() + first * FrameMatrix::width;
        vectors.read(std::as_writable_bytes(std::span(at, *rows * FrameMatrix::width)));
        for (std::size_t i = 0; i < *rows; ++i) {
            double time = 0;
            std::memcpy(&time, span.times.data() + i * sizeof(double), sizeof(double));
            // No shot holds a time that is not a number, and it has no place
            // in time order.
            if (std::isnan(time)) continue;
            if (matrix.rows() != first + i)
                std::memmove(matrix.values.data() + matrix.rows() * FrameMatrix::width, at + i * FrameMatrix::width,
                             FrameMatrix::width * sizeof(float));
            matrix.times.push_back(time);
            matrix.crops.push_back(span.crops[i]);
        }
    }
    matrix.values.resize(matrix.rows() * FrameMatrix::width);
}

void attachFrames(std::vector<IndexEntry>& entries, EntryRun clip, std::shared_ptr<const FrameMatrix> matrix) {
    handOutRuns(entries, clip, matrix->times, [&](std::size_t position, std::size_t first, std::size_t last) {
        entries[position].frames = FrameRows{matrix, first, last};
    });
}

void setFlag(Connection& conn, const std::string& sql, std::vector<IndexEntry>& entries,
             const EntryPositions& positions, bool IndexEntry::*flag, bool value) {
    for (std::int64_t shot : conn.int64Column(sql)) {
        const auto position = positions.ofShot.find(shot);
        if (position != positions.ofShot.end()) entries[position->second].*flag = value;
    }
}

std::vector<IndexEntry> loadIndexEntries(Connection& conn, const std::vector<Clip>& clips);

// The entries of the indexed clips a filter on the clip rows picks, read in
// one snapshot.
std::vector<IndexEntry> entriesOfClipsWhere(StudioStore& store, const std::string& filter, const Value& list) {
    StudioStore::Guard conn = store.readingConnection();
    const ReadSnapshot snapshot(*conn);
    return loadIndexEntries(*conn, conn->rows(clipSelect + filter, {list}, clipFromRow));
}

// The clips a load asks for, in id order, and how it reads their rows.
struct LoadPlan {
    std::vector<Clip> sorted;
    std::unordered_map<std::int64_t, std::size_t> requested; // raw id to place in sorted
    std::vector<std::int64_t> ids;
    // Reading three tables whole beats one statement per clip once the
    // clips asked for are half the studio.
    bool bulk = false;
};

LoadPlan loadPlan(Connection& conn, const std::vector<Clip>& clips) {
    LoadPlan plan;
    plan.sorted = clips;
    std::sort(plan.sorted.begin(), plan.sorted.end(), [](const Clip& a, const Clip& b) { return a.id.raw < b.id.raw; });
    for (std::size_t i = 0; i < plan.sorted.size(); ++i) {
        plan.requested[plan.sorted[i].id.raw] = i;
        plan.ids.push_back(plan.sorted[i].id.raw);
    }
    const std::int64_t clipRows = conn.value<std::int64_t>("SELECT COUNT(*) FROM clip").value_or(0);
    plan.bulk = 2 * static_cast<std::int64_t>(plan.sorted.size()) >= clipRows;
    return plan;
}

// The shots of the clips with their vectors and file sizes, clip by clip,
// by start, equal starts by id: the shot index's order. A shot whose vector
// cannot be read is left out.
std::vector<IndexEntry> readShots(Connection& conn, const LoadPlan& plan) {
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> bytes;
    {
        Statement statement =
            plan.bulk ? conn.prepare("SELECT id, bytes FROM clip")
                      : conn.prepare("SELECT id, bytes FROM clip WHERE id IN (SELECT value FROM json_each(?))");
        statement.bind(plan.bulk ? std::vector<Value>{} : std::vector<Value>{jsonList(plan.ids)});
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

    std::vector<IndexEntry> entries;
    if (plan.bulk) {
        entries.reserve(static_cast<std::size_t>(conn.value<std::int64_t>("SELECT COUNT(*) FROM shot").value_or(0)));
        Statement statement = conn.prepare(std::string(shotRows) + " ORDER BY clip_id, start, id");
        statement.bind({});
        while (statement.step()) {
            const auto clip = plan.requested.find(statement.int64(1));
            if (clip == plan.requested.end()) continue;
            if (auto entry = newEntry(statement, plan.sorted[clip->second])) entries.push_back(std::move(*entry));
        }
    } else {
        Statement statement = conn.prepare(std::string(shotRows) + " WHERE clip_id = ? ORDER BY start, id");
        for (const Clip& clip : plan.sorted) {
            statement.bind({clip.id});
            while (statement.step())
                if (auto entry = newEntry(statement, clip)) entries.push_back(std::move(*entry));
            statement.reset();
        }
    }
    return entries;
}

// Each clip's frame vectors, handed to its shots. Both modes read a clip's
// spans together and in span order, so its matrix is mostly in time order
// already. The statements read only the start of each span's row: every
// matrix takes its room then, and the system's pages for it are taken on
// other threads ahead of the reads of its vectors. The shots are read
// before, as the heap's growth for them would wait on those threads.
void attachFrameSpans(Connection& conn, bool bulk, const std::vector<std::int64_t>& clipsWithEntries,
                      const EntryPositions& positions, std::vector<IndexEntry>& entries) {
    std::vector<ClipFrames> clipFrames;
    const auto collectSpans = [&](Statement& statement) {
        while (statement.step()) {
            const std::int64_t rowClip = statement.int64(1);
            if (!positions.ofClip.contains(rowClip)) continue;
            if (clipFrames.empty() || clipFrames.back().clip != rowClip) clipFrames.push_back({rowClip, {}, {}});
            clipFrames.back().spans.push_back(StoredSpan{statement.int64(0), statement.bytes(2), statement.bytes(3)});
        }
    };
    const std::string spanRows = "SELECT rowid, clip_id, times, crops FROM frame_span";
    if (bulk) {
        Statement statement = conn.prepare(spanRows + " ORDER BY clip_id, span");
        statement.bind({});
        collectSpans(statement);
    } else {
        Statement statement = conn.prepare(spanRows + " WHERE clip_id = ? ORDER BY span");
        for (std::int64_t clip : clipsWithEntries) {
            statement.bind({clip});
            collectSpans(statement);
            statement.reset();
        }
    }
    std::vector<FramePagesAhead::Block> blocks;
    for (ClipFrames& frames : clipFrames) {
        frames.matrix = emptyMatrix(frames.spans);
        blocks.push_back({frames.matrix, frames.matrix->values});
    }
    const FramePagesAhead ahead(std::move(blocks));
    BlobReader vectors(conn, "frame_span", "vectors");
    for (ClipFrames& frames : clipFrames) {
        fillMatrix(vectors, frames.spans, *frames.matrix);
        attachFrames(entries, positions.ofClip.at(frames.clip), inTimeOrder(std::move(frames.matrix)));
    }
}

// Each clip's rerank vectors, handed to its shots by time.
void attachRerankFrames(Connection& conn, const std::vector<std::int64_t>& clipsWithEntries,
                        const EntryPositions& positions, std::vector<IndexEntry>& entries) {
    if (!conn.value<bool>("SELECT EXISTS (SELECT 1 FROM rerank_frame)").value_or(false)) return;
    Statement statement = conn.prepare("SELECT time, embedding FROM rerank_frame WHERE clip_id = ? ORDER BY time");
    for (std::int64_t clip : clipsWithEntries) {
        statement.bind({clip});
        std::vector<double> times;
        std::vector<std::vector<float>> vectors;
        while (statement.step()) {
            times.push_back(statement.real(0));
            vectors.push_back(floatsFromBlob(statement.bytes(1)));
        }
        statement.reset();
        handOutRuns(entries, positions.ofClip.at(clip), times,
                    [&](std::size_t position, std::size_t first, std::size_t last) {
                        entries[position].rerank.assign(
                            std::make_move_iterator(vectors.begin() + static_cast<std::ptrdiff_t>(first)),
                            std::make_move_iterator(vectors.begin() + static_cast<std::ptrdiff_t>(last)));
                    });
    }
}

// Each shot's numbers and texts from its attributes.
void attachShotAttributes(Connection& conn, std::vector<IndexEntry>& entries) {
    Statement statement = conn.prepare("SELECT key, num, text FROM shot_attr WHERE shot_id = ?");
    for (IndexEntry& entry : entries) {
        statement.bind({entry.shot.id});
        while (statement.step()) {
            if (auto number = statement.optionalReal(1)) entry.numeric[statement.text(0)] = *number;
            if (auto text = statement.optionalText(2)) entry.text[statement.text(0)] = std::move(*text);
        }
        statement.reset();
    }
}

// Each clip's tags, in order, on every one of its shots.
void attachClipTags(Connection& conn, const std::vector<std::int64_t>& ids, const EntryPositions& positions,
                    std::vector<IndexEntry>& entries) {
    Statement statement = conn.prepare("SELECT tag FROM clip_tag WHERE clip_id = ? ORDER BY tag");
    for (std::int64_t clip : ids) {
        statement.bind({clip});
        std::vector<std::string> tags;
        while (statement.step()) tags.push_back(statement.text(0));
        statement.reset();
        const auto run = positions.ofClip.find(clip);
        if (tags.empty() || run == positions.ofClip.end()) continue;
        for (std::size_t position = run->second.begin; position < run->second.end; ++position)
            entries[position].tags = tags;
    }
}

std::vector<IndexEntry> loadIndexEntries(Connection& conn, const std::vector<Clip>& clips) {
    if (clips.empty()) return {};
    const LoadPlan plan = loadPlan(conn, clips);
    std::vector<IndexEntry> entries = readShots(conn, plan);
    const EntryPositions positions(entries);
    std::vector<std::int64_t> clipsWithEntries;
    for (std::int64_t id : plan.ids)
        if (positions.ofClip.contains(id)) clipsWithEntries.push_back(id);

    attachFrameSpans(conn, plan.bulk, clipsWithEntries, positions, entries);
    attachRerankFrames(conn, clipsWithEntries, positions, entries);
    attachShotAttributes(conn, entries);
    setFlag(conn, "SELECT DISTINCT shot_id FROM range", entries, positions, &IndexEntry::unused, false);
    setFlag(conn, "SELECT DISTINCT shot_id FROM annotation", entries, positions, &IndexEntry::annotated, true);
    setFlag(conn, "SELECT shot_id FROM shot_seen", entries, positions, &IndexEntry::seen, true);
    attachClipTags(conn, plan.ids, positions, entries);
    return entries;
}

} // namespace

std::vector<IndexEntry> indexEntries(StudioStore& store, const std::vector<ProjectID>& projects) {
    if (projects.empty()) return {};
    return entriesOfClipsWhere(
        store, " WHERE project_id IN (SELECT value FROM json_each(?)) AND index_state = 'indexed'", jsonList(projects));
}

std::vector<IndexEntry> indexEntriesOfClips(StudioStore& store, const std::vector<ClipID>& clips) {
    if (clips.empty()) return {};
    return entriesOfClipsWhere(store, " WHERE id IN (SELECT value FROM json_each(?)) AND index_state = 'indexed'",
                               jsonList(clips));
}

UsedShots usedShots(StudioStore& store, const std::vector<ShotID>& shots) {
    StudioStore::Guard conn = store.readingConnection();
    UsedShots used;
    if (shots.empty()) return used;
    const Value ids = jsonList(shots);
    for (std::int64_t id : conn->int64Column(
             "SELECT DISTINCT shot_id FROM range WHERE shot_id IN (SELECT value FROM json_each(?))", {ids}))
        used.ranged.insert(ShotID(id));
    for (std::int64_t id : conn->int64Column(
             "SELECT DISTINCT shot_id FROM annotation WHERE shot_id IN (SELECT value FROM json_each(?))", {ids}))
        used.annotated.insert(ShotID(id));
    return used;
}

std::vector<ShotVector> shotVectors(StudioStore& store, const std::vector<ProjectID>& projects) {
    StudioStore::Guard conn = store.readingConnection();
    std::vector<ShotVector> vectors;
    if (projects.empty()) return vectors;
    Statement statement = conn->prepare(
        "SELECT s.id, s.clip_id, s.start, s.end, s.keyframe, s.rejected, s.embedding, c.project_id, c.camera_model\n"
        "FROM shot s JOIN clip c ON c.id = s.clip_id\n"
        "WHERE c.project_id IN (SELECT value FROM json_each(?)) AND c.index_state = 'indexed'");
    statement.bind({jsonList(projects)});
    while (statement.step())
        if (auto embedding = decodeVector(statement.blob(6)))
            vectors.push_back(ShotVector{shotFromRow(statement), ProjectID(statement.int64(7)),
                                         statement.optionalText(8), std::move(*embedding)});
    return vectors;
}

} // namespace tarnix
