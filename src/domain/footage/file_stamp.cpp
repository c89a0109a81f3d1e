#include "domain/footage/file_stamp.h"

#include <cmath>

namespace tarnix {

namespace {

// FAT keeps modification times to two seconds; other file systems finer.
constexpr double timeRounding = 2;
// Time zones lie at most fourteen hours from one another.
constexpr double widestZoneShift = 14 * 3600;

} // namespace

bool settled(const FileStamp& seen, const std::optional<FileStamp>& earlier, double since, Date now, double settleTime,
             double hold) {
    if (!seen.modifiedAt) return true;
    if (now.secondsSince1970 - *seen.modifiedAt >= settleTime) return true;
    return earlier == seen && since >= hold;
}

bool changedSince(const FileStamp& stored, const FileStamp& seen) {
    if (stored.bytes && seen.bytes && *stored.bytes != *seen.bytes) return true;
    if (!stored.modifiedAt || !seen.modifiedAt) return false;
    const double moved = std::abs(*seen.modifiedAt - *stored.modifiedAt);
    if (moved <= timeRounding) return false;
    const double offHour = std::abs(moved - 3600 * std::round(moved / 3600));
    const bool zoneShift = moved <= widestZoneShift && offHour <= timeRounding;
    return !(zoneShift && stored.bytes && seen.bytes);
}

} // namespace tarnix
