#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/file_stamp.h"

namespace tarnix {

class Studio;

// A file whose content changed this long ago is taken as written: a copy
// still running writes more often than that.
inline constexpr double folderSettleTime = 30;
// A file written more lately than that is looked at again this long after
// by the indexer: unchanged, it is taken as written.
inline constexpr double copyLookInterval = 2;

// The regular file's size and modification time now; nothing when it
// cannot be looked at.
std::optional<FileStamp> fileStampOf(const std::filesystem::path& file) noexcept;

// The clips whose files, as just seen, are no longer what the studio
// stored of them go back to the visual stage as the command "reindex"
// sends them, and the new stamp is stored. A clip held meanwhile (by a
// stage, a sync pass, another process) is looked at again once it is free,
// off the main thread. A stored stamp without a time only gains the one
// seen. Gives the clips queued again now.
std::int64_t reindexChanged(Studio& studio, const std::vector<std::pair<ClipID, FileStamp>>& seen);

// Looks at the file of every clip off the main thread, then hands what it
// saw to reindexChanged on the main thread: for a launch and a drive's
// return, where files may have been written while the studio was away.
// Files out of reach are left as they are.
void lookForChangedFiles(Studio& studio);

} // namespace tarnix
