#include "store/studio_store.h"

#include <bit>
#include <cstring>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "store/studio_migrations.h"

namespace tarnix {

// Blobs hold little-endian floats and doubles; copying them byte for byte is
// only right on a little-endian machine, which every Linux target of Tarnix is.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t vectorBytes = StudioStore::vectorValues * sizeof(float);

// The folder of the file exists before SQLite is asked to create the file.
std::string openablePath(const std::filesystem::path& location) {
    if (location.has_parent_path()) std::filesystem::create_directories(location.parent_path());
    return location.string();
}

IndexState stateFromColumn(const Statement& row, int column) {
    return indexStateFromText(row.text(column)).value_or(IndexState::pending);
}

MediaKind kindFromColumn(const Statement& row, int column) {
    return mediaKindFromText(row.text(column)).value_or(MediaKind::video);
}

} // namespace

StudioStore::StudioStore(const std::filesystem::path& location) : url_(location), conn_(openablePath(location)) {
    migrate(conn_, location, studioMigrations());
    try {
        moveFramesIntoSpans();
    } catch (const std::exception& error) {
        Logger("store").error(format("moving frames into spans failed: %s", error.what()));
    }
    rebuildPageSize();
    keepShotTextInStep(conn_);
    conn_.run("INSERT OR IGNORE INTO studio (id, name, created_at) VALUES (1, ?, ?)", {"Studio", Date::now()});
}

void StudioStore::transaction(const std::function<void()>& body) {
    Lock lock(mutex_);
    conn_.exec("BEGIN IMMEDIATE");
    try {
        body();
        conn_.exec("COMMIT");
    } catch (...) {
        try {
            conn_.exec("ROLLBACK");
        } catch (const SQLiteError&) {
            // The error worth reporting is the one that made us roll back.
        }
        throw;
    }
}

Clip StudioStore::clipFromRow(const Statement& row) {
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
    clip.timecodeRead = !row.isNull(21);
    clip.reel = row.optionalText(24);
    if (auto volume = row.optionalInt64(25)) clip.volumeID = VolumeID(*volume);
    return clip;
}

std::optional<SourceTimecode> StudioStore::timecodeFromRow(const Statement& row, int first) {
    if (row.isNull(first) || row.isNull(first + 1) || row.int64(first + 1) <= 0 || row.int64(first + 2) <= 0)
        return std::nullopt;
    const std::int64_t rateNum = row.int64(first + 1);
    const std::int64_t rateDen = row.int64(first + 2);
    const std::int64_t flags = row.int64(first + 3);
    const bool dropFrame = (flags & 1) != 0 && rateDen == 1001 && (rateNum == 30000 || rateNum == 60000);
    const auto origin = (flags & 2) != 0 ? SourceTimecode::Origin::sidecar : SourceTimecode::Origin::container;
    return SourceTimecode(row.int64(first), rateNum, rateDen, dropFrame, origin);
}

Bytes StudioStore::vectorBlob(const std::vector<float>& values) {
    Bytes blob(values.size() * sizeof(float));
    if (!blob.empty()) std::memcpy(blob.data(), values.data(), blob.size());
    return blob;
}

std::optional<std::vector<float>> StudioStore::decodeVector(ByteView blob) {
    if (blob.size() != vectorBytes) {
        Logger("store").error(format("skipped a vector of %ld bytes, expected %ld", static_cast<long>(blob.size()),
                                     static_cast<long>(vectorBytes)));
        return std::nullopt;
    }
    std::vector<float> values(vectorValues);
    std::memcpy(values.data(), blob.data(), blob.size());
    return values;
}

void StudioStore::recordTiming(std::string_view action, double ms, const std::optional<std::string>& detail) {
    Lock lock(mutex_);
    conn_.run("INSERT INTO timing (action, ms, detail, at) VALUES (?, ?, ?, ?)", {action, ms, detail, Date::now()});
}

std::vector<Clip> StudioStore::selectClips(const std::string& tail, const std::vector<Value>& values) {
    Statement statement = conn_.prepare(clipSelect + tail);
    statement.bind(values);
    std::vector<Clip> clips;
    while (statement.step()) clips.push_back(clipFromRow(statement));
    return clips;
}

} // namespace tarnix
