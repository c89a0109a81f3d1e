/*
 * Turns result rows of the clip table into Clip values and packs float vectors into blobs and
 * back, for the other store code that reads or writes those columns. Reading goes by column
 * number: selectClips puts clipSelect before the caller's tail and hands each row to clipFromRow,
 * which passes the timecode columns on to timecodeFromRow. A change to the column order therefore
 * has to be made in the select and in these readers together.
 */
#include "store/internal/rows.h"

#include <cstring>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Text that names no known state reads as pending, so an odd value does not fail the whole row.
IndexState stateFromColumn(const Statement& row, int column) {
    return indexStateFromText(row.text(column)).value_or(IndexState::pending);
}

MediaKind kindFromColumn(const Statement& row, int column) {
    return mediaKindFromText(row.text(column)).value_or(MediaKind::video);
}

} // namespace

Clip clipFromRow(const Statement& row) {
    Clip clip;
    clip.id = ClipID(row.int64(0));
    clip.projectID = ProjectID(row.int64(1));
    clip.path = row.text(2);
    clip.filename = row.text(3);
    clip.duration = row.real(4);
    clip.fps = row.real(5);
    clip.width = row.int64(6);
    clip.height = row.int64(7);
    clip.cameraModel = row.optionalText(8);
    if (auto seconds = row.optionalReal(9)) clip.recordedAt = Date{*seconds};
    clip.indexState = stateFromColumn(row, 10);
    clip.indexError = row.optionalText(11);
    clip.kind = kindFromColumn(row, 12);
    clip.hasAudio = row.int64(13) != 0;
    clip.indexThrough = row.real(14);
    clip.audioState = stateFromColumn(row, 15);
    clip.cameraLabel = row.optionalText(16);
    clip.excluded = row.int64(17) != 0;
    clip.weight = row.real(18);
    clip.faceState = stateFromColumn(row, 19);
    clip.timecode = timecodeFromRow(row, 20);
    // This tests the rate column, not the timecode value in column 20: a row with a rate but a
    // null value gives a clip that was read and has no timecode.
    clip.timecodeRead = !row.isNull(21);
    clip.reel = row.optionalText(24);
    if (auto volume = row.optionalInt64(25)) clip.volumeID = VolumeID(*volume);
    return clip;
}

// Takes four columns from `first`: value, rate numerator, rate denominator, flags. From 20 that is
// 20 to 23, which is why the reel comes at 24.
std::optional<SourceTimecode> timecodeFromRow(const Statement& row, int first) {
    const std::int64_t rateNum = row.int64(first + 1);
    const std::int64_t rateDen = row.int64(first + 2);
    if (row.isNull(first) ||
        !(SourceTimecode::plausibleRate(rateNum, rateDen) || SourceTimecode::plausibleSampleRate(rateNum, rateDen)))
        return std::nullopt;
    // Bit 1 is drop-frame and bit 2 is sidecar, so 3 is a drop-frame timecode from a sidecar and 0
    // a non-drop one from the container.
    const std::int64_t flags = row.int64(first + 3);
    const auto origin = (flags & 2) != 0 ? SourceTimecode::Origin::sidecar : SourceTimecode::Origin::container;
    // The record keeps the drop-frame flag only at the two rates that drop.
    return SourceTimecode(row.int64(first), rateNum, rateDen, (flags & 1) != 0, origin);
}

Bytes vectorBlob(const std::vector<float>& values) {
    Bytes blob(values.size() * sizeof(float));
    if (!blob.empty()) std::memcpy(blob.data(), values.data(), blob.size());
    return blob;
}

// The size must match exactly, since the copy below fills a vector of fixed length with as many
// bytes as the blob has.
std::optional<std::vector<float>> decodeVector(ByteView blob) {
    if (blob.size() != vectorBytes) {
        Logger("store").error(format("skipped a vector of %ld bytes, expected %ld", static_cast<long>(blob.size()),
                                     static_cast<long>(vectorBytes)));
        return std::nullopt;
    }
    std::vector<float> values(StudioStore::vectorValues);
    std::memcpy(values.data(), blob.data(), blob.size());
    return values;
}

void recordTiming(StudioStore& store, std::string_view action, double ms, const std::optional<std::string>& detail) {
    recordTiming(store, action, ms, detail, Date::now());
}

void recordTiming(StudioStore& store, std::string_view action, double ms, const std::optional<std::string>& detail,
                  Date at) {
    StudioStore::Guard conn = store.connection();
    conn->run("INSERT INTO timing (action, ms, detail, at) VALUES (?, ?, ?, ?)", {action, ms, detail, at});
}

// The tail is joined in as SQL text, so anything variable belongs in `values`, bound to its
// placeholders.
std::vector<Clip> selectClips(StudioStore& store, const std::string& tail, const std::vector<Value>& values) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(clipSelect + tail, values, clipFromRow);
}

} // namespace tarnix
