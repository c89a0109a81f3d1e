#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/sqlite_error.h"
#include "store/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarnix {

class Connection;

// One prepared statement of a connection; when it goes it is reset and
// handed back to the connection for the next use of the same SQL. It never
// outlives the store operation that made it.
class Statement {
public:
    enum class StorageClass { integer, real, text, blob, null };

    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds values to parameters 1, 2, 3, ... in order.
    void bind(const std::vector<Value>& values);

    // Advances to the next row: true on a row, false when the statement is
    // done; any other result throws.
    bool step();

    // Makes a statement prepared once ready for the next set of values.
    void reset();
    // Binds, steps to the end and resets: one row's write through a
    // statement prepared once for many rows.
    void run(const std::vector<Value>& values);

    // Columns of the current row, by index from 0. A NULL text reads as
    // empty text.
    int columnCount() const;
    StorageClass storageClass(int column) const;
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;
    // Absent for NULL and for a zero-length BLOB alike (SQLite hands out no
    // pointer for either).
    std::optional<Bytes> data(int column) const;
    // The bytes of a BLOB column; NULL and zero-length read as empty.
    Bytes bytes(int column) const;
    // The BLOB of a column without a copy; empty for NULL.
    ByteView blob(int column) const;

private:
    friend class Connection;
    Statement(sqlite3_stmt* stmt, Connection& home, std::string sql) : stmt_(stmt), home_(home), sql_(std::move(sql)) {}

    sqlite3_stmt* stmt_;
    Connection& home_;
    std::string sql_;
};

// A table or column name as an SQL identifier: between double quotes, any
// double quote inside doubled, so that no name can end the identifier early.
std::string quotedName(std::string_view name);

// One open SQLite handle, set up for a studio: 64 KiB pages for new files,
// WAL, foreign keys, 5 s busy timeout (kept by a busy handler of its own,
// which SQLite's "PRAGMA busy_timeout" does not see). Used by one thread at
// a time. It keeps the statements it prepared, so SQL run again is not
// parsed again.
class Connection {
public:
    enum class Access {
        studio, // opened or created, read and written, set up as above
        untrusted, // a file from elsewhere: read only, and its schema may run no code
        reading, // a second handle on a studio another connection has set up: read only
    };

    // Opens the database at a file-system path.
    explicit Connection(const std::string& path, Access access = Access::studio);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL text that may hold several statements, returning no rows.
    void exec(const std::string& sql);
    Statement prepare(const std::string& sql);
    // Prepares, binds and steps to the end; the rows this statement changed.
    std::int64_t run(const std::string& sql, const std::vector<Value>& values = {});
    // Every row of a query, each made by decode from the statement at it.
    template <class Decode>
    auto rows(const std::string& sql, const std::vector<Value>& values, Decode decode) {
        Statement statement = prepare(sql);
        statement.bind(values);
        std::vector<std::invoke_result_t<Decode&, const Statement&>> result;
        while (statement.step()) result.push_back(decode(std::as_const(statement)));
        return result;
    }
    // The first row of a query made by decode; nothing when there is none.
    template <class Decode>
    auto row(const std::string& sql, const std::vector<Value>& values, Decode decode)
        -> std::optional<std::invoke_result_t<Decode&, const Statement&>> {
        Statement statement = prepare(sql);
        statement.bind(values);
        if (!statement.step()) return std::nullopt;
        return decode(std::as_const(statement));
    }
    // Column 0 of the first row as a number, text or flag (not 0); nothing
    // for no row and for NULL alike.
    template <class T>
    std::optional<T> value(const std::string& sql, const std::vector<Value>& values = {}) {
        static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                      std::is_same_v<T, bool>);
        const auto first = row(sql, values, [](const Statement& row) -> std::optional<T> {
            if constexpr (std::is_same_v<T, std::string>) {
                return row.optionalText(0);
            } else if constexpr (std::is_same_v<T, double>) {
                return row.optionalReal(0);
            } else {
                const std::optional<std::int64_t> number = row.optionalInt64(0);
                if (!number) return std::nullopt;
                if constexpr (std::is_same_v<T, bool>)
                    return *number != 0;
                else
                    return *number;
            }
        });
        return first ? *first : std::nullopt;
    }
    // Column 0 of every row.
    std::vector<std::int64_t> int64Column(const std::string& sql, const std::vector<Value>& values = {});
    std::int32_t userVersion();
    // Attaches another database file under a schema name for reading only,
    // without memory mapping: the file may sit on a drive that is pulled
    // while it is read, and a mapped page of a vanished file kills the
    // process where a read gives an error. Callers name the schema
    // themselves, never from outside text.
    void attachForReading(const std::filesystem::path& file, std::string_view schema);
    // How long a statement waits for a lock another connection holds before
    // it fails busy: 5000 ms unless set.
    void setBusyTimeout(std::chrono::milliseconds wait);
    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }
    // Puts the busy timeout back to 5000 ms after work that changed it.
    void restoreBusyTimeout();
    // The statements run on one thread, the one that answers the user, wait
    // for another connection's lock at most `wait`, whatever the timeout.
    void limitWaitsOf(std::thread::id thread, std::chrono::milliseconds wait);
    // From now on no statement waits for another connection's lock, and one
    // waiting now gives up at once: the connection's owner is closing.
    void stopWaiting();
    // How long the statement running now has waited for another
    // connection's lock so far; zero when none waits. Any thread may ask.
    std::chrono::steady_clock::duration waitingForLock() const;
    // A read-only connection that answers in place of a writing one whose
    // turn is held up by another process's lock: while it stands in, a
    // write it refuses fails busy, as the writing connection's would. The
    // calls nest; only its holder makes them.
    void beginStandingIn() { ++standingIn_; }
    void endStandingIn() { --standingIn_; }

    std::int64_t changes() const;
    std::int64_t lastInsertRowId() const;

    sqlite3* handle() const { return db_; }

private:
    friend class Statement;
    struct Prepared {
        std::string sql;
        sqlite3_stmt* stmt;
    };

    SQLiteError execError(char* message);
    // The error of a failed call: a refused write is busy while standing in.
    SQLiteError failure(int code, std::string message) const;
    // SQLite's busy handler: sleeps a little and answers 1 to try again, or
    // 0 to fail busy once the wait allowed is spent.
    static int waitForLock(void* self, int tries);
    // A statement has ended, waiting or not.
    void doneWaiting() { waitingSince_.store(notWaiting, std::memory_order_relaxed); }
    // Takes back a statement reset for its next use, dropping the least
    // recently used one past the limit.
    void keep(std::string sql, sqlite3_stmt* stmt);

    static constexpr std::chrono::steady_clock::rep notWaiting = 0;

    sqlite3* db_ = nullptr;
    std::chrono::milliseconds busyTimeout_{5000};
    std::atomic<std::thread::id> limitedThread_{};
    std::atomic<std::chrono::milliseconds::rep> limitedWait_{0};
    std::atomic<bool> stopWaiting_{false};
    int standingIn_ = 0;
    // When the statement running now began to wait, on the steady clock.
    std::atomic<std::chrono::steady_clock::rep> waitingSince_{notWaiting};
    // The statements not in use, most recently used first, and where each
    // text's are; a text run by nested readers at once may have several.
    std::list<Prepared> kept_;
    std::unordered_multimap<std::string_view, std::list<Prepared>::iterator> keptBySQL_;
};

} // namespace tarnix
