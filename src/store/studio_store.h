#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "domain/footage/vector_model.h"
#include "store/connection.h"

namespace tarnix {

// The one owner of an open studio database: a writing connection and a
// reading one on the same file. Its operations are free functions, one
// header per area (store/clips.h, store/faces.h, ...), taking the store
// first. Operations on a connection run one at a time under its lock; long
// reads go to the reading connection (WAL) and never wait behind a writer.
// Several processes share a file through SQLite's locks and the claim
// columns of the clip rows.
class StudioStore {
public:
    // A holder whose heartbeat is older than this many seconds has let go.
    static constexpr double claimTimeout = 60.0;
    // Every vector the store keeps for frames and shots has this many values.
    static constexpr std::size_t vectorValues = 768;

    // Holds a connection's lock for as long as it lives: the only way to
    // reach a connection of the store.
    class Guard {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_; }

    private:
        friend class StudioStore;
        Guard(std::unique_lock<std::recursive_timed_mutex> lock, Connection& conn, StudioStore* writing,
              bool standsIn = false);

        std::unique_lock<std::recursive_timed_mutex> lock_;
        Connection* conn_;
        // Set on guards of the writing connection, which count their holders.
        StudioStore* writing_;
        // The reading connection given out in place of the writing one.
        bool standsIn_;
    };

    // Opens or creates the studio database at a file path: creates the
    // folder, migrates (backing an older file up first), upgrades the frame
    // store and makes sure the studio row exists.
    explicit StudioStore(const std::filesystem::path& location);
    StudioStore(const StudioStore&) = delete;
    StudioStore& operator=(const StudioStore&) = delete;

    const std::filesystem::path& url() const { return url_; }

    // The body inside a transaction: BEGIN IMMEDIATE at the outermost level,
    // a savepoint inside a transaction this thread already has open. On any
    // failure the body's writes are rolled back and the error rethrown.
    void transaction(const std::function<void()>& body);

    // The thread that answers the user (the studio's own) never waits on
    // another process's write lock for longer than `promptWait`: its
    // statements fail busy after that moment. When a thread of this process
    // holds the writing connection while it waits on that lock, the
    // answering thread gets the reading connection in its place: its reads
    // answer from there, and its writes fail busy. The user reads "The
    // studio is busy. Try again." for a change, in place of an answer that
    // could take minutes, and never for a look.
    static constexpr std::chrono::milliseconds promptWait{250};
    void answerPromptlyOn(std::thread::id thread);
    // How long the thread holding the writing connection has waited on
    // another connection's lock so far; zero when it does not wait.
    std::chrono::steady_clock::duration waitingForLock() const { return writer_.waitingForLock(); }
    // The studio is closing: from now on no call waits for another
    // process's lock, and one waiting now gives up at once, so that the
    // threads still working end soon.
    void stopWaiting();

    // The writing connection, under the store's lock; on the answering
    // thread, the reading one standing in for it while another process's
    // lock holds the writing one up (see `answerPromptlyOn`).
    Guard connection();
    // The reading connection for long reads; a thread that holds the writing
    // connection (inside a transaction, say) reads through it instead, so it
    // sees its own uncommitted writes.
    Guard readingConnection();

    // The model this store last recorded per vector family: a second process
    // may replace the record before this one has stored a vector, and the
    // vector writers must then refuse rather than mix two models. The guard
    // proves the writing connection's lock is held; one of the reading
    // connection standing in for it fails busy.
    std::map<VectorFamily, VectorModel>& claimedVectorModels(const Guard& held);

private:
    std::filesystem::path url_;
    // Taking the writing connection from the thread that answers promptly;
    // nothing when its holder is held up by another process's lock.
    std::optional<std::unique_lock<std::recursive_timed_mutex>> promptWriteLock();

    std::recursive_timed_mutex writeMutex_;
    std::recursive_timed_mutex readMutex_;
    std::atomic<std::thread::id> promptThread_{};
    Connection writer_;
    std::unique_ptr<Connection> reader_;
    // Guards of the writing connection now held, and by which thread; both
    // change only under writeMutex_.
    int writeHolds_ = 0;
    std::atomic<std::thread::id> writeHolder_;
    int transactionDepth_ = 0;
    std::map<VectorFamily, VectorModel> claimedModels_;
};

} // namespace tarnix
