#pragma once

#include <cstdint>
#include <string>

#include "domain/base/error.h"

namespace tarnix {

// The failure of any SQLite call: its result code and the text SQLite or the
// store gave for it. The description reads "SQLite error <code>: <message>".
class SQLiteError : public Error {
public:
    SQLiteError(std::int32_t code, std::string message);

    std::int32_t code() const { return code_; }
    const std::string& message() const { return message_; }

    // Another connection, maybe of another process, held the lock this call
    // needed for longer than the connection waits.
    bool isBusy() const;
    // The disk, or the database's own size limit, had no room for a write.
    bool isFull() const;

private:
    std::int32_t code_;
    std::string message_;
};

} // namespace tarnix
