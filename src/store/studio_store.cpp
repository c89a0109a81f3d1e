#include "store/studio_store.h"

#include <bit>
#include <string>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "store/frames.h"
#include "store/internal/shot_text.h"
#include "store/internal/studio_migrations.h"

namespace tarnix {

// Blobs hold little-endian floats and doubles; copying them byte for byte is
// only right on a little-endian machine, which every Linux target of Tarnix is.
static_assert(std::endian::native == std::endian::little);

namespace {

// The folder of the file exists before SQLite is asked to create the file.
std::string openablePath(const std::filesystem::path& location) {
    if (location.has_parent_path()) std::filesystem::create_directories(location.parent_path());
    return location.string();
}

} // namespace

StudioStore::Guard::Guard(std::recursive_mutex& mutex, Connection& conn, StudioStore* writing)
    : lock_(mutex), conn_(&conn), writing_(writing) {
    if (writing_ && writing_->writeHolds_++ == 0) writing_->writeHolder_ = std::this_thread::get_id();
}

StudioStore::Guard::~Guard() {
    if (writing_ && --writing_->writeHolds_ == 0) writing_->writeHolder_ = std::thread::id();
}

StudioStore::StudioStore(const std::filesystem::path& location) : url_(location), writer_(openablePath(location)) {
    migrate(writer_, location, studioMigrations());
    try {
        moveFramesIntoSpans(*this);
    } catch (const std::exception& error) {
        Logger("store").error(format("moving frames into spans failed: %s", error.what()));
    }
    rebuildPageSize(*this);
    keepShotTextInStep(writer_);
    // Read first: another process may hold the write lock for minutes, and
    // a studio opened before has its row.
    if (!writer_.value<bool>("SELECT EXISTS (SELECT 1 FROM studio WHERE id = 1)").value_or(false))
        writer_.run("INSERT OR IGNORE INTO studio (id, name, created_at) VALUES (1, ?, ?)", {"Studio", Date::now()});
    reader_ = std::make_unique<Connection>(location.string(), Connection::Access::reading);
}

StudioStore::Guard StudioStore::connection() { return Guard(writeMutex_, writer_, this); }

StudioStore::Guard StudioStore::readingConnection() {
    if (writeHolder_.load() == std::this_thread::get_id()) return connection();
    return Guard(readMutex_, *reader_, nullptr);
}

std::map<VectorFamily, VectorModel>& StudioStore::claimedVectorModels(const Guard&) { return claimedModels_; }

void StudioStore::transaction(const std::function<void()>& body) {
    Guard conn = connection();
    const int depth = transactionDepth_;
    const std::string savepoint = "nested_" + std::to_string(depth);
    conn->exec(depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT " + savepoint);
    ++transactionDepth_;
    try {
        body();
        --transactionDepth_;
        conn->exec(depth == 0 ? "COMMIT" : "RELEASE " + savepoint);
    } catch (...) {
        transactionDepth_ = depth;
        try {
            conn->exec(depth == 0 ? "ROLLBACK" : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint);
        } catch (const SQLiteError&) {
            // The error worth reporting is the one that made us roll back.
        }
        throw;
    }
}

} // namespace tarnix
