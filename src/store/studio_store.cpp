#include "store/studio_store.h"

#include <bit>
#include <chrono>
#include <string>
#include <utility>

#include <sqlite3.h>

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

StudioStore::Guard::Guard(std::unique_lock<std::recursive_timed_mutex> lock, Connection& conn, StudioStore* writing,
                          bool standsIn)
    : lock_(std::move(lock)), conn_(&conn), writing_(writing), standsIn_(standsIn) {
    if (writing_ && writing_->writeHolds_++ == 0) writing_->writeHolder_ = std::this_thread::get_id();
    if (standsIn_) conn_->beginStandingIn();
}

StudioStore::Guard::~Guard() {
    if (standsIn_) conn_->endStandingIn();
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

void StudioStore::answerPromptlyOn(std::thread::id thread) {
    promptThread_ = thread;
    writer_.limitWaitsOf(thread, promptWait);
    reader_->limitWaitsOf(thread, promptWait);
}

void StudioStore::stopWaiting() {
    writer_.stopWaiting();
    reader_->stopWaiting();
}

std::optional<std::unique_lock<std::recursive_timed_mutex>> StudioStore::promptWriteLock() {
    using namespace std::chrono_literals;
    std::unique_lock lock(writeMutex_, std::defer_lock);
    const auto start = std::chrono::steady_clock::now();
    while (!lock.try_lock_for(5ms)) {
        // A holder busy with work of this process is waited for, however
        // long; one that has waited a while on another process's lock may
        // wait for seconds yet, and one that has waited a moment already
        // is not waited for again by every call of a command.
        const auto held = waitingForLock();
        if (held >= promptWait || (std::chrono::steady_clock::now() - start >= promptWait && held >= promptWait / 2))
            return std::nullopt;
    }
    return lock;
}

StudioStore::Guard StudioStore::connection() {
    if (promptThread_.load() != std::this_thread::get_id()) return Guard(std::unique_lock(writeMutex_), writer_, this);
    if (auto lock = promptWriteLock()) return Guard(std::move(*lock), writer_, this);
    // Nothing is written meanwhile that a read should wait to see: the
    // holder's write has not begun.
    return Guard(std::unique_lock(readMutex_), *reader_, nullptr, true);
}

StudioStore::Guard StudioStore::readingConnection() {
    if (writeHolder_.load() == std::this_thread::get_id()) return connection();
    return Guard(std::unique_lock(readMutex_), *reader_, nullptr);
}

std::map<VectorFamily, VectorModel>& StudioStore::claimedVectorModels(const Guard& held) {
    // The records are the writing connection's, kept for its writes.
    if (held.standsIn_) throw SQLiteError(SQLITE_BUSY, "database is locked");
    return claimedModels_;
}

void StudioStore::transaction(const std::function<void()>& body) {
    Guard conn = connection();
    // The depth is the writing connection's, and a transaction is a write.
    if (conn.standsIn_) throw SQLiteError(SQLITE_BUSY, "database is locked");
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
