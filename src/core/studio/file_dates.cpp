/*
 * Reads and sets modification times as Date seconds since 1970, converting between the file clock
 * and the system clock, whose epochs may differ. Failures come back as an empty optional or false.
 */
#include "core/studio/file_dates.h"

#include <chrono>
#include <system_error>

namespace tarnix {

namespace {

namespace fs = std::filesystem;
using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::file_clock;
using std::chrono::system_clock;

} // namespace

std::optional<Date> modificationDate(const fs::path& path) noexcept {
    std::error_code failed;
    const fs::file_time_type modified = fs::last_write_time(path, failed);
    if (failed) return std::nullopt;
    return Date{duration<double>(file_clock::to_sys(modified).time_since_epoch()).count()};
}

bool setModificationDate(const fs::path& path, Date date) noexcept {
    // The cast drops what is finer than the system clock's tick.
    const system_clock::time_point moment(
        duration_cast<system_clock::duration>(duration<double>(date.secondsSince1970)));
    std::error_code failed;
    fs::last_write_time(path, file_clock::from_sys(moment), failed);
    return !failed;
}

} // namespace tarnix
