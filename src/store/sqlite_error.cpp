/*
 * Builds the description of a SQLite failure and tells busy and full ones apart.
 */
#include "store/sqlite_error.h"

#include <utility>

#include <sqlite3.h>

namespace tarnix {

SQLiteError::SQLiteError(std::int32_t code, std::string message)
    : Error("SQLite error " + std::to_string(code) + ": " + message), code_(code), message_(std::move(message)) {}

bool SQLiteError::isBusy() const {
    // Extended codes keep the primary one in the low byte: 261 becomes 5, SQLITE_BUSY.
    const std::int32_t primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SQLiteError::isFull() const { return (code_ & 0xff) == SQLITE_FULL; }

} // namespace tarnix
