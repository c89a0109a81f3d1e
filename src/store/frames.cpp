/*
 * Packs a clip's frames into frame_span rows, each covering 30 seconds as three parallel blobs of
 * times, crops and vectors, and unpacks them again. Writes end in writeFrameSpan, which sorts,
 * groups and replaces whole rows, so a caller that wants to keep frames already in a span must
 * pass them in again, as replaceFramesFrom does. Reads go through decodeFrameSpan, and a row whose
 * blob sizes disagree is logged and skipped. Rows of the older frame table are moved over in
 * batches. The page size rebuild stands apart and works on the whole database file.
 */
#include "store/frames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "store/internal/frames.h"
#include "store/internal/rows.h"

namespace tarnix {

namespace {

// Stored span numbers depend on this length. With another value, the deletes and reads by span in
// replaceFramesFrom would pick the wrong rows of an existing studio.
constexpr double spanSeconds = 30;
constexpr std::size_t legacyBatch = 200;

// Keeps NaN, infinities and times too large for a span number away from the cast in spanOf, where
// the conversion would be undefined. The limit lies just under the largest std::int64_t, about
// 9.22e18.
bool spannable(double time) { return std::isfinite(time) && std::floor(time / spanSeconds) < 9.2e18; }

// Times from 0 up to but not including 30 fall in span 0, and 95.5 / 30 = 3.18 gives span 3. A
// slightly negative time such as -5 floors to -1 and is raised to 0. Check spannable first.
std::int64_t spanOf(double time) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(time / spanSeconds)));
}

// Frames the store cannot keep are refused before anything is written.
void checkFrames(const std::vector<Frame>& frames) {
    // writeFrameSpan copies vectorBytes from each embedding without looking at its size, so a
    // shorter one would be read past its end.
    for (const Frame& frame : frames)
        if (!spannable(frame.time) || frame.embedding.size() != StudioStore::vectorValues)
            throw Error("A frame could not be stored because its time or its vector is not valid.");
}

void append(Bytes& blob, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    blob.insert(blob.end(), bytes, bytes + size);
}

long elapsedMs(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

// Counts rows, not frames: a clip with frames at 5, 10 and 40 seconds has 2.
std::int64_t spanCount(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::int64_t>("SELECT COUNT(*) FROM frame_span WHERE clip_id = ?", {id}).value_or(0);
}

// A crop takes one byte, so the crops blob gives the frame count the other two are checked
// against: 3 crops need 24 bytes of times and 3 * vectorBytes of vectors. Only the size of the
// vectors is asked for, so a caller can check a row before reading them. Three empty blobs are
// valid and give 0, not nullopt.
std::optional<std::size_t> frameSpanRows(ByteView times, ByteView crops, std::size_t vectorsSize) {
    const std::size_t n = crops.size();
    if (times.size() != n * sizeof(double) || vectorsSize != n * vectorBytes) {
        Logger("store").error(format("skipped a frame span of %ld frames that does not add up", static_cast<long>(n)));
        return std::nullopt;
    }
    return n;
}

std::optional<std::vector<Frame>> decodeFrameSpan(ByteView times, ByteView crops, ByteView vectors) {
    const std::optional<std::size_t> rows = frameSpanRows(times, crops, vectors.size());
    if (!rows) return std::nullopt;
    const std::size_t n = *rows;
    std::vector<Frame> frames(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Copied bytewise because a blob need not be aligned for double.
        std::memcpy(&frames[i].time, times.data() + i * sizeof(double), sizeof(double));
        frames[i].crop = crops[i];
        frames[i].embedding.resize(StudioStore::vectorValues);
        std::memcpy(frames[i].embedding.data(), vectors.data() + i * vectorBytes, vectorBytes);
    }
    return frames;
}

// Ordering by span gives time order overall only because writeFrameSpan sorts the frames inside
// each row.
std::vector<Frame> frameSpans(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT times, crops, vectors FROM frame_span WHERE clip_id = ? ORDER BY span");
    statement.bind({id});
    std::vector<Frame> frames;
    while (statement.step()) {
        auto span = decodeFrameSpan(statement.blob(0), statement.blob(1), statement.blob(2));
        if (span) std::move(span->begin(), span->end(), std::back_inserter(frames));
    }
    return frames;
}

// Opens no transaction of its own, so a caller that needs all spans or none has to hold one.
// Frames at 29, 31 and 45 seconds become two rows: span 0 with one frame and span 1 with two. An
// empty list writes nothing.
void writeFrameSpan(StudioStore& store, ClipID id, const std::vector<Frame>& frames) {
    StudioStore::Guard conn = store.connection();
    checkFrames(frames);
    // Sorting indices leaves the caller's frames untouched and avoids moving their vectors.
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    // Span numbers grow with time, so ordering by time (ties by crop) also
    // orders the spans.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Frame& x = frames[a];
        const Frame& y = frames[b];
        const std::int64_t spanX = spanOf(x.time), spanY = spanOf(y.time);
        if (spanX != spanY) return spanX < spanY;
        if (x.time != y.time) return x.time < y.time;
        return x.crop < y.crop;
    });
    Statement insert = conn->prepare(
        "INSERT OR REPLACE INTO frame_span (clip_id, span, times, crops, vectors) VALUES (?, ?, ?, ?, ?)");
    // Takes one run of equal span numbers per pass. The frame at begin matches its own span, so
    // end moves on by at least one and the loop ends.
    for (std::size_t begin = 0; begin < order.size();) {
        const std::int64_t span = spanOf(frames[order[begin]].time);
        std::size_t end = begin;
        while (end < order.size() && spanOf(frames[order[end]].time) == span) ++end;
        const std::size_t n = end - begin;
        Bytes times, crops, vectors;
        times.reserve(n * sizeof(double));
        crops.reserve(n);
        vectors.reserve(n * vectorBytes);
        for (std::size_t i = begin; i < end; ++i) {
            const Frame& frame = frames[order[i]];
            append(times, &frame.time, sizeof(double));
            // A crop has one byte in storage: 300 is kept as 255 and -1 as 0.
            crops.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(frame.crop, 0, 255)));
            append(vectors, frame.embedding.data(), vectorBytes);
        }
        insert.bind({id, span, std::move(times), std::move(crops), std::move(vectors)});
        while (insert.step()) {}
        // SQLite refuses new bindings on a stepped statement until it is reset.
        insert.reset();
        begin = end;
    }
}

// Keeps a stored frame only if it lies before from and not past the clip's index_through, then
// adds the new ones. With index_through 100 and from 70, first is min(3, 2) = 2: spans 0 and 1
// stay untouched, a stored frame at 65 is kept and one at 75 goes. New frames must not fall in
// spans before first, whose rows would be replaced without merging.
void replaceFramesFrom(StudioStore& store, ClipID id, const std::vector<Frame>& frames, double from) {
    StudioStore::Guard conn = store.connection();
    // writeFrameSpan checks too, but only after the old rows are deleted.
    checkFrames(frames);
    const std::vector<double> through = [&] {
        Statement statement = conn->prepare("SELECT index_through FROM clip WHERE id = ?");
        statement.bind({id});
        std::vector<double> values;
        while (statement.step()) values.push_back(statement.real(0));
        return values;
    }();
    // An unknown clip counts as indexed through 0, which makes first 0 and covers all its spans.
    const double indexedThrough = through.empty() ? 0 : through.front();
    if (!spannable(from) || !spannable(indexedThrough))
        throw Error("A frame could not be stored because its time or its vector is not valid.");
    const std::int64_t first = std::min(spanOf(indexedThrough), spanOf(from));

    std::vector<Frame> kept;
    {
        // The inner block finishes this SELECT before the DELETE on the same table runs.
        Statement statement =
            conn->prepare("SELECT times, crops, vectors FROM frame_span WHERE clip_id = ? AND span >= ?");
        statement.bind({id, first});
        while (statement.step()) {
            auto span = decodeFrameSpan(statement.blob(0), statement.blob(1), statement.blob(2));
            if (!span) continue;
            for (Frame& frame : *span)
                if (frame.time < from && frame.time <= indexedThrough) kept.push_back(std::move(frame));
        }
    }
    // writeFrameSpan replaces only spans it has frames for, so a span left without frames would
    // otherwise survive.
    conn->run("DELETE FROM frame_span WHERE clip_id = ? AND span >= ?", {id, first});
    std::vector<Frame> all = frames;
    std::move(kept.begin(), kept.end(), std::back_inserter(all));
    writeFrameSpan(store, id, all);
}

// Returns early once the frame table is empty. Each batch deletes the rows it moved, so an
// interrupted run goes on with the remaining clips.
void moveFramesIntoSpans(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    if (!conn->value<bool>("SELECT EXISTS (SELECT 1 FROM frame)").value_or(false)) return;
    const std::vector<std::int64_t> clips =
        conn->int64Column("SELECT DISTINCT clip_id FROM frame WHERE clip_id IN (SELECT id FROM clip)");
    const auto start = std::chrono::steady_clock::now();
    // Committing every few hundred clips lets other processes sharing the
    // studio in between.
    for (std::size_t begin = 0; begin < clips.size(); begin += legacyBatch) {
        // The last batch may be short: 450 clips go as 200, 200 and 50.
        const std::vector<std::int64_t> batch(
            clips.begin() + static_cast<std::ptrdiff_t>(begin),
            clips.begin() + static_cast<std::ptrdiff_t>(std::min(clips.size(), begin + legacyBatch)));
        store.transaction([&] { moveFrameBatch(store, batch); });
    }
    Logger("store").notice(format("moved the frames of %ld clips into spans in %ld ms", static_cast<long>(clips.size()),
                                  elapsedMs(start)));
}

// Run this inside a transaction, as moveFramesIntoSpans does, so that a clip's spans appear
// together with the removal of its old rows.
void moveFrameBatch(StudioStore& store, const std::vector<std::int64_t>& clipIDs) {
    StudioStore::Guard conn = store.connection();
    for (std::int64_t clipID : clipIDs) {
        std::vector<std::int64_t> moved;
        std::vector<Frame> frames;
        {
            Statement rows =
                conn->prepare("SELECT id, time, crop, embedding FROM frame WHERE clip_id = ? ORDER BY time");
            rows.bind({clipID});
            while (rows.step()) {
                auto embedding = decodeVector(rows.blob(3));
                // A row whose vector does not decode is not added to moved, so it stays in the
                // frame table.
                if (!embedding) continue;
                moved.push_back(rows.int64(0));
                frames.push_back(Frame{rows.real(1), rows.int64(2), std::move(*embedding)});
            }
        }
        writeFrameSpan(store, ClipID(clipID), frames);
        Statement remove = conn->prepare("DELETE FROM frame WHERE id = ?");
        for (std::int64_t id : moved) {
            remove.bind({id});
            while (remove.step()) {}
            remove.reset();
        }
    }
}

void rebuildPageSize(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::int64_t pageSize = 0;
    try {
        const std::optional<std::int64_t> size = conn->value<std::int64_t>("PRAGMA page_size");
        if (!size) return;
        pageSize = *size;
    } catch (const SQLiteError&) {
        return;
    }
    if (pageSize == 65536) return;
    const auto start = std::chrono::steady_clock::now();
    const Logger log("store");
    // Fail at once rather than wait on another process: the rebuild is
    // tried again at the next opening.
    conn->setBusyTimeout(std::chrono::milliseconds(0));
    try {
        conn->exec("PRAGMA journal_mode=DELETE");
        conn->exec("PRAGMA page_size=65536");
        conn->exec("VACUUM");
        log.notice(format("rebuilt the studio at %ld KB pages in %ld ms", 64L, elapsedMs(start)));
    } catch (const SQLiteError& error) {
        log.notice(
            format("left the studio at %ld KB pages for now: %s", static_cast<long>(pageSize / 1024), error.what()));
    }
    // Runs after a failed rebuild as well, since the journal mode may have changed before the
    // failure.
    try {
        conn->exec("PRAGMA journal_mode=WAL");
    } catch (const SQLiteError&) {
        // Left in rollback mode the studio still works, only with less
        // concurrency; the next opening switches it back.
    }
    conn->restoreBusyTimeout();
}

} // namespace tarnix
