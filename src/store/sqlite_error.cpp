#include "store/sqlite_error.h"

#include <utility>

namespace tarnix {

SQLiteError::SQLiteError(std::int32_t code, std::string message)
    : Error("SQLite error " + std::to_string(code) + ": " + message), code_(code), message_(std::move(message)) {}

} // namespace tarnix
