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
// a live recording may grow for hours. A file that stood still over one
// look is read at once, so that a card copied and left alone is not held
// up; but writers that buffer pause for seconds between bursts, so nothing
// that read makes of a file written within the settle time is final until
// the file has stood still that long.

// Thrown when a clip's file was found changed after its pictures were
// read: what was read is only part of the file.
struct FileChangedWhileRead : std::runtime_error {
    FileChangedWhileRead() : std::runtime_error("The clip's file changed while it was read.") {}
};

// How a clip's file stood as its pictures were about to be read.
enum class CopyLook {
    // Written too lately to be taken as whole: the clip left the run and
    // waits for its file to settle.
    waits,
    // Unchanged over a look, but written within the settle time: a writer
    // pausing between bursts may add to it yet.
    young,
    // Still for the settle time, or without a time to tell.
    whole,
};

// The clip's file as it is now; nothing when it cannot be looked at.
std::optional<FileStamp> lookAtFile(Indexer& indexer, const Clip& clip);

// Before a clip's pictures are read, its file as `seen`. A clip that waits
// has left the run; its claim is the caller's to release.
CopyLook lookBeforeRead(Indexer& indexer, const Clip& clip, const FileStamp& seen);

// A clip whose read failed: true when its file changed since `before`, or
// was `young` and has not stood still for the settle time since, so that
// the failure may be the copy's. The clip's row is set back to be read from
// the start, and it waits until its file has stood still for the settle
// time, its claim released. A file that stood that still failed by itself.
// `wroteShots` says the read had written the clip's shots before it failed:
// work the user made on them since is kept by the read whole.
bool failedWhileCopied(Indexer& indexer, const Clip& clip, const std::optional<FileStamp>& before, bool young,
                       bool wroteShots);

// A clip read from its young file, as `read` saw it: should the file be
// written again before it has stood still for the settle time, the clip is
// set back to be read from the start, and waits as a failed read does; the
// new read carries the user's work on the young read's shots onto its own.
void watchAfterRead(Indexer& indexer, const Clip& clip, const FileStamp& read);

// Whether a clip read from its young file is still watched: what is made of
// a project's clips once it is indexed waits for them to be read whole.
bool watchesYoungReads(Indexer& indexer);

} // namespace tarnix
