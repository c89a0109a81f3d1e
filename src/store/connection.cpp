#include "store/connection.h"

#include <chrono>
#include <thread>

#include <sqlite3.h>

namespace tarnix {

namespace {

constexpr std::chrono::milliseconds defaultBusyTimeout{5000};
constexpr std::chrono::milliseconds longestBusySleep{25};
constexpr int journalRetryStepMs = 10;
// Statements a connection keeps for reuse: more than the store's texts run
// in one operation, so a long write parses each of its texts once; texts
// made with a varying number of parameters come and go.
constexpr std::size_t keptStatements = 256;

// A file path as an SQLite URI naming that file and nothing else: every byte
// that could end the path or start a parameter ("?", "#", "%") is escaped,
// and the empty authority keeps a path starting "//" from naming a host.
std::string fileUri(const std::filesystem::path& file) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : std::filesystem::absolute(file).string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("/-._~").find(c) != std::string_view::npos;
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

} // namespace

Statement::~Statement() {
    reset();
    home_.keep(std::move(sql_), stmt_);
}

void Statement::bind(const std::vector<Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const Value::Storage& storage = values[i].storage();
        int result = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&storage)) {
            result = sqlite3_bind_int64(stmt_, index, *number);
        } else if (const auto* real = std::get_if<double>(&storage)) {
            result = sqlite3_bind_double(stmt_, index, *real);
        } else if (const auto* text = std::get_if<std::string>(&storage)) {
            result = sqlite3_bind_text64(stmt_, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* blob = std::get_if<Bytes>(&storage)) {
            // A null pointer would bind NULL; an empty blob must stay a
            // zero-length BLOB.
            result = blob->empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                   : sqlite3_bind_blob64(stmt_, index, blob->data(), blob->size(), SQLITE_TRANSIENT);
        } else {
            result = sqlite3_bind_null(stmt_, index);
        }
        if (result != SQLITE_OK) throw SQLiteError(result, "bind " + std::to_string(index));
    }
}

bool Statement::step() {
    const int result = sqlite3_step(stmt_);
    home_.doneWaiting();
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw home_.failure(result, sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::run(const std::vector<Value>& values) {
    bind(values);
    while (step()) {}
    reset();
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

Statement::StorageClass Statement::storageClass(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return StorageClass::integer;
    case SQLITE_FLOAT:
        return StorageClass::real;
    case SQLITE_TEXT:
        return StorageClass::text;
    case SQLITE_BLOB:
        return StorageClass::blob;
    default:
        return StorageClass::null;
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<double> Statement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

ByteView Statement::blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    if (bytes == nullptr) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::optional<Bytes> Statement::data(int column) const {
    const ByteView bytes = blob(column);
    if (bytes.data() == nullptr) return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
}

Bytes Statement::bytes(int column) const {
    const ByteView bytes = blob(column);
    return Bytes(bytes.begin(), bytes.end());
}

std::string quotedName(std::string_view name) {
    std::string quoted(1, '"');
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

Connection::Connection(const std::string& path, Access access) {
    const int flags = access == Access::studio ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    // URIs let an attached file be opened read-only; the file of the
    // connection itself goes as a URI too, so no path reads as one.
    const int result =
        sqlite3_open_v2(fileUri(path).c_str(), &db_, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK || db_ == nullptr) {
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SQLiteError(SQLITE_CANTOPEN, message);
    }
    if (access == Access::untrusted) {
        // Defensive mode refuses writes that could corrupt the file; an
        // untrusted schema may not call functions with side effects from
        // its views, triggers or defaults.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        setBusyTimeout(defaultBusyTimeout);
        return;
    }
    if (access == Access::reading) {
        setBusyTimeout(defaultBusyTimeout);
        try {
            // The long reads copy out everything they keep, so a map buys
            // them nothing, and mapping a studio of many gigabytes would
            // count it all in the process's resident memory.
            exec("PRAGMA mmap_size=0");
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
        return;
    }
    try {
        setBusyTimeout(defaultBusyTimeout);
        exec("PRAGMA page_size=65536");
        // Another connection in the middle of a write can make the switch to
        // WAL answer busy without waiting, so it is retried by hand.
        for (int spentMs = 0;; spentMs += journalRetryStepMs) {
            try {
                exec("PRAGMA journal_mode=WAL");
                break;
            } catch (const SQLiteError& error) {
                if (error.code() != SQLITE_BUSY || spentMs >= defaultBusyTimeout.count()) throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(journalRetryStepMs));
        }
        exec("PRAGMA foreign_keys=ON");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA mmap_size=2147483648");
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

Connection::~Connection() {
    for (const Prepared& prepared : kept_) sqlite3_finalize(prepared.stmt);
    sqlite3_close_v2(db_);
}

SQLiteError Connection::execError(char* message) {
    std::string text = message != nullptr ? message : "exec failed";
    sqlite3_free(message);
    return failure(sqlite3_errcode(db_), text);
}

SQLiteError Connection::failure(int code, std::string message) const {
    if (standingIn_ > 0 && (code & 0xff) == SQLITE_READONLY) return SQLiteError(SQLITE_BUSY, "database is locked");
    return SQLiteError(code, std::move(message));
}

void Connection::exec(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    doneWaiting();
    if (result != SQLITE_OK) throw execError(message);
}

Statement Connection::prepare(const std::string& sql) {
    if (const auto found = keptBySQL_.find(sql); found != keptBySQL_.end()) {
        const std::list<Prepared>::iterator at = found->second;
        keptBySQL_.erase(found);
        Prepared prepared = std::move(*at);
        kept_.erase(at);
        return Statement(prepared.stmt, *this, std::move(prepared.sql));
    }
    sqlite3_stmt* stmt = nullptr;
    const int prepared = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    doneWaiting();
    if (prepared != SQLITE_OK)
        throw SQLiteError(sqlite3_errcode(db_), std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    // Text holding only blanks or a comment prepares to no statement.
    if (stmt == nullptr) throw SQLiteError(SQLITE_MISUSE, "no statement in: " + sql);
    return Statement(stmt, *this, sql);
}

void Connection::keep(std::string sql, sqlite3_stmt* stmt) {
    kept_.push_front({std::move(sql), stmt});
    keptBySQL_.emplace(kept_.front().sql, kept_.begin());
    if (kept_.size() <= keptStatements) return;
    const std::list<Prepared>::iterator oldest = std::prev(kept_.end());
    const auto [first, last] = keptBySQL_.equal_range(oldest->sql);
    for (auto each = first; each != last; ++each)
        if (each->second == oldest) {
            keptBySQL_.erase(each);
            break;
        }
    sqlite3_finalize(oldest->stmt);
    kept_.erase(oldest);
}

std::int64_t Connection::run(const std::string& sql, const std::vector<Value>& values) {
    Statement statement = prepare(sql);
    statement.bind(values);
    while (statement.step()) {}
    return sqlite3_changes64(db_);
}

std::vector<std::int64_t> Connection::int64Column(const std::string& sql, const std::vector<Value>& values) {
    Statement statement = prepare(sql);
    statement.bind(values);
    std::vector<std::int64_t> column;
    while (statement.step()) column.push_back(statement.int64(0));
    return column;
}

std::int32_t Connection::userVersion() {
    return static_cast<std::int32_t>(value<std::int64_t>("PRAGMA user_version").value_or(0));
}

void Connection::attachForReading(const std::filesystem::path& file, std::string_view schema) {
    run("ATTACH DATABASE ? AS " + quotedName(schema), {fileUri(file) + "?mode=ro"});
    try {
        exec("PRAGMA " + quotedName(schema) + ".mmap_size=0");
    } catch (...) {
        try {
            exec("DETACH DATABASE " + quotedName(schema));
        } catch (const SQLiteError&) {
            // The failure to set the file up is the one to report.
        }
        throw;
    }
}

void Connection::setBusyTimeout(std::chrono::milliseconds wait) {
    busyTimeout_ = wait;
    sqlite3_busy_handler(db_, &Connection::waitForLock, this);
}

void Connection::restoreBusyTimeout() { setBusyTimeout(defaultBusyTimeout); }

void Connection::limitWaitsOf(std::thread::id thread, std::chrono::milliseconds wait) {
    limitedWait_ = wait.count();
    limitedThread_ = thread;
}

void Connection::stopWaiting() { stopWaiting_ = true; }

std::chrono::steady_clock::duration Connection::waitingForLock() const {
    const std::chrono::steady_clock::rep since = waitingSince_.load(std::memory_order_relaxed);
    if (since == notWaiting) return {};
    return std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(since);
}

int Connection::waitForLock(void* self, int tries) {
    Connection& conn = *static_cast<Connection*>(self);
    const auto now = std::chrono::steady_clock::now();
    // SQLite counts the tries of one wait from 0; a new wait starts the
    // clock again.
    if (tries == 0) conn.waitingSince_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    const std::chrono::steady_clock::duration waited = conn.waitingForLock();
    std::chrono::steady_clock::duration allowed = conn.busyTimeout_;
    if (conn.limitedThread_.load() == std::this_thread::get_id())
        allowed = std::min(allowed, std::chrono::steady_clock::duration(std::chrono::milliseconds(conn.limitedWait_)));
    if (conn.stopWaiting_ || waited >= allowed) return 0;
    // Short sleeps at first, as SQLite's own handler takes them: most locks
    // are let go within milliseconds.
    const std::chrono::steady_clock::duration sleep = std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(1 << std::min(tries, 5)), longestBusySleep);
    std::this_thread::sleep_for(std::min(sleep, allowed - waited));
    return 1;
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

} // namespace tarnix
