#include "store/internal/database_copy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "store/connection.h"
#include "store/files.h"

namespace tarnix {

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::filesystem::path partialCopy(const std::filesystem::path& destination) {
    std::filesystem::path partial = destination;
    partial += ".partial";
    return partial;
}

bool removePartialCopy(const std::filesystem::path& partial) noexcept {
    bool gone = true;
    std::filesystem::path journal = partial;
    journal += "-journal";
    for (const std::filesystem::path& file : {partial, journal}) {
        std::error_code failed;
        const std::filesystem::file_status status = std::filesystem::symlink_status(file, failed);
        if (!std::filesystem::exists(status)) continue;
        // A link goes without what it points at.
        const bool removable = std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
        if (removable) std::filesystem::remove(file, failed);
        gone = gone && removable && !failed;
    }
    return gone;
}

namespace {

// SQLite's progress handler: a non-zero answer interrupts the statement.
int stopUnlessGoingOn(void* goOn) { return (*static_cast<std::function<bool()>*>(goOn))() ? 0 : 1; }

// Writes the copy out to the disk as it grows, a few MiB at a time, and
// drops it from the page cache. Left to the system, a copy of gigabytes
// fills the cache with its unwritten pages: past the system's dirty limit
// every write of the process is held back until the disk catches up, and a
// file sync or a read of the studio's thread waits behind the whole copy's
// write-back, seconds at a time. This way only the copy's thread waits for
// the disk.
class WriteBehind {
public:
    explicit WriteBehind(const std::filesystem::path& file) : file_(file) {}
    // Closing the descriptor drops every lock of this process on the file:
    // the copy's connection, which holds SQLite's, must have gone first.
    ~WriteBehind() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void keepUp() {
        if (descriptor_ < 0) descriptor_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat written {};
        if (descriptor_ < 0 || ::fstat(descriptor_, &written) != 0 || written.st_size - flushed_ < step) return;
        // A failure here only leaves the pages to the system, as before.
        ::sync_file_range(descriptor_, flushed_, written.st_size - flushed_,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::posix_fadvise(descriptor_, flushed_, written.st_size - flushed_, POSIX_FADV_DONTNEED);
        flushed_ = written.st_size;
    }

private:
    static constexpr off_t step = 8 << 20;
    std::filesystem::path file_;
    int descriptor_ = -1;
    off_t flushed_ = 0;
};

} // namespace

void copyDatabase(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const std::function<bool()>& goOn) {
    const std::filesystem::path partial = partialCopy(destination);
    if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path());
    removePartialCopy(partial);
    try {
        {
            if (goOn && !goOn()) throw SQLiteError(SQLITE_INTERRUPT, "the copy was stopped before it began");
            WriteBehind writing(partial);
            std::function<bool()> asking = [&] {
                writing.keepUp();
                return !goOn || goOn();
            };
            // A connection of its own reads one committed snapshot while
            // other connections and processes go on writing; the path is
            // bound, never spliced into the SQL text.
            Connection copy(source.string());
            // Read, not mapped: a page fault of the copy's, waiting on the
            // disk, would hold up every thread of the process that maps or
            // unmaps memory meanwhile.
            copy.exec("PRAGMA mmap_size=0");
            // Every hundred steps of the engine, a few rows of a table even
            // when they hold large pictures: a stop lands within moments.
            sqlite3_progress_handler(copy.handle(), 100, stopUnlessGoingOn, &asking);
            Statement vacuum = copy.prepare("VACUUM INTO ?");
            vacuum.bind({partial.string()});
            while (vacuum.step()) {}
        }
        removeQuietly(destination);
        std::filesystem::rename(partial, destination);
    } catch (...) {
        // A copy stopped or failed half-way may leave SQLite's journal too.
        removePartialCopy(partial);
        throw;
    }
}

} // namespace tarnix
