#include "store/internal/blob_reader.h"

#include <utility>

#include <sqlite3.h>

namespace tarnix {

BlobReader::BlobReader(Connection& conn, std::string table, std::string column)
    : conn_(conn), table_(std::move(table)), column_(std::move(column)) {}

BlobReader::~BlobReader() { sqlite3_blob_close(blob_); }

std::size_t BlobReader::open(std::int64_t row) {
    // Moving an open handle reuses the program SQLite compiled for it.
    const int result = blob_ != nullptr
                           ? sqlite3_blob_reopen(blob_, row)
                           : sqlite3_blob_open(conn_.handle(), "main", table_.c_str(), column_.c_str(), row, 0, &blob_);
    if (result != SQLITE_OK) {
        // A handle that failed to move is spent; the next row opens afresh.
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        throw SQLiteError(result, sqlite3_errmsg(conn_.handle()));
    }
    return static_cast<std::size_t>(sqlite3_blob_bytes(blob_));
}

void BlobReader::read(std::span<std::byte> destination) {
    if (destination.empty()) return;
    const int result = sqlite3_blob_read(blob_, destination.data(), static_cast<int>(destination.size()), 0);
    if (result != SQLITE_OK) throw SQLiteError(result, sqlite3_errmsg(conn_.handle()));
}

} // namespace tarnix
