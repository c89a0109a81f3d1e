#include "store/internal/database_copy.h"

#include <sqlite3.h>

#include <functional>
#include <system_error>

#include "store/connection.h"

namespace tarnix {

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

namespace {

// SQLite's progress handler: a non-zero answer interrupts the statement.
int stopUnlessGoingOn(void* goOn) { return (*static_cast<std::function<bool()>*>(goOn))() ? 0 : 1; }

} // namespace

void copyDatabase(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const std::function<bool()>& goOn) {
    std::filesystem::path partial = destination;
    partial += ".partial";
    if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path());
    removeQuietly(partial);
    try {
        {
            std::function<bool()> asking = goOn;
            if (asking && !asking()) throw SQLiteError(SQLITE_INTERRUPT, "the copy was stopped before it began");
            // A connection of its own reads one committed snapshot while
            // other connections and processes go on writing; the path is
            // bound, never spliced into the SQL text.
            Connection copy(source.string());
            // Every hundred steps of the engine, a few rows of a table even
            // when they hold large pictures: a stop lands within moments.
            if (asking) sqlite3_progress_handler(copy.handle(), 100, stopUnlessGoingOn, &asking);
            Statement vacuum = copy.prepare("VACUUM INTO ?");
            vacuum.bind({partial.string()});
            while (vacuum.step()) {}
        }
        removeQuietly(destination);
        std::filesystem::rename(partial, destination);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

} // namespace tarnix
