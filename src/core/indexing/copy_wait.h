#pragma once

#include <optional>
#include <stdexcept>

#include "core/indexing/indexer.h"
#include "domain/footage/file_stamp.h"

namespace tarnix {

// Footage is often added while it is still being copied in (a card's copy
// still running, a recorder still writing). Such a clip is not read until
// its file stands still: it waits outside the queues, its row saying it is
// being copied, and is queued again, at the front, once its file settles.
// The indexer is not idle meanwhile, but no time is promised for the clip:
// a live recording may grow for hours.

// Thrown when a clip's file was found changed after its pictures were
// read: what was read is only part of the file.
struct FileChangedWhileRead : std::runtime_error {
    FileChangedWhileRead() : std::runtime_error("The clip's file changed while it was read.") {}
};

// The clip's file as it is now; nothing when it cannot be looked at.
std::optional<FileStamp> lookAtFile(Indexer& indexer, const Clip& clip);

// Before a clip's pictures are read: true when its file, as `seen`, was
// written too lately to be taken as whole. The clip then leaves the run
// and waits for its file to settle.
bool waitsForCopy(Indexer& indexer, const Clip& clip, const FileStamp& seen);

// A clip whose read failed: true when its file changed since `before`, so
// that the failure may be the copy's. The clip's row is set back to be read
// from the start, and it waits as above, its claim released. A file that
// stood still through the read failed by itself, however lately written.
bool failedWhileCopied(Indexer& indexer, const Clip& clip, const std::optional<FileStamp>& before);

} // namespace tarnix
