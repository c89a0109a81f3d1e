#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "store/connection.h"

struct sqlite3_blob;

namespace tarnix {

// Reads the BLOBs of one column of a table row by row straight into memory
// the caller owns, where a statement would first copy each whole value into
// a buffer of its own. Reads see the connection's open transaction.
class BlobReader {
public:
    BlobReader(Connection& conn, std::string table, std::string column);
    ~BlobReader();
    BlobReader(const BlobReader&) = delete;
    BlobReader& operator=(const BlobReader&) = delete;

    // Moves to a row, by its row id; the size of its value in bytes.
    std::size_t open(std::int64_t row);
    // The first destination.size() bytes of the open row's value. SQLite
    // refuses a read past the value's end, so nothing is read beyond it.
    void read(std::span<std::byte> destination);

private:
    Connection& conn_;
    std::string table_;
    std::string column_;
    sqlite3_blob* blob_ = nullptr;
};

} // namespace tarnix
