#pragma once

#include <cstdint>
#include <optional>

#include "domain/base/date.h"

namespace tarnix {

// A clip file's size and content modification time, as one look at it saw
// them (seconds since 1970). A stored stamp may lack either part: studios
// from before stamps were kept know only the size the file had when added.
struct FileStamp {
    std::optional<std::int64_t> bytes;
    std::optional<double> modifiedAt;

    bool operator==(const FileStamp&) const = default;
};

// Whether a file whose latest look is `seen` is done being written: its
// modification time lies at least `settleTime` seconds before `now`, or a
// look `since` seconds after an `earlier` one, with `since` at least
// `hold`, found it unchanged. The second test alone serves a file whose
// time is ahead of this computer's clock. A stamp without a time is
// settled: nothing says it changes.
bool settled(const FileStamp& seen, const std::optional<FileStamp>& earlier, double since, Date now, double settleTime,
             double hold);

// Whether the file is no longer what `stored` recorded: its size differs, or
// its modification time moved by more than a file system rounds it. A time
// moved by whole hours with the size kept is the same file read in another
// time zone (FAT cards keep local time). Parts either side lacks are not
// compared.
bool changedSince(const FileStamp& stored, const FileStamp& seen);

} // namespace tarnix
