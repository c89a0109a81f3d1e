#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
// A folder given to an import while files were still being written into it
// is looked at until it has stood still this long: an offload tool that
// checks each file it copied pauses well under a minute between files, and
// a card whose last file lands later than this is a card added again.
inline constexpr double arrivingFolderSpan = 300;

// The regular file's size and modification time now; nothing when it
// cannot be looked at.
std::optional<FileStamp> fileStampOf(const std::filesystem::path& file) noexcept;

// What the content of the regular file is, without reading a whole clip: a
// hash of its size and of its first, middle and last 64 KiB, which tells
// another take from the same bytes. Nothing when it cannot be read.
std::optional<std::string> fileFingerprintOf(const std::filesystem::path& file);
// Called with the file on the thread about to read a fingerprint: tests see
// through it which thread reads, and change the studio while a look reads.
std::function<void(const std::filesystem::path&)>& fingerprintReadWatch();

// A clip's file as one look found it.
struct SeenFile {
    ClipID clip;
    std::filesystem::path file;
    FileStamp stamp;
    // Read off the main thread where the stamp cannot tell whether the
    // content changed, and by a look at every clip also where the clip has
    // none yet; nothing where the look that saw the file read none.
    std::optional<std::string> fingerprint;
};

// The clips whose files, as just seen, are no longer what the studio read
// their shots from. A changed stamp alone never drops what the user made:
// the same content takes the new stamp and nothing else happens. A clip
// whose content changed goes back to the visual stage, as the command
// "reindex" sends it, when nothing of the user's is on its shots; one that
// holds the user's work is left as it is and marked changed, for a reindex
// the user asks for. A clip held meanwhile (by a stage, a sync pass,
// another process) is looked at again once it is free, off the main
// thread. Reads no file: one seen without the fingerprint its comparison
// needs has it read off the main thread and is compared then, against its
// row as it is by that time. Gives the clips queued again now.
std::int64_t reindexChanged(Studio& studio, std::vector<SeenFile> seen);

// Looks at the file of every clip off the main thread, then hands what it
// saw to reindexChanged on the main thread: for a launch and a drive's
// return, where files may have been written while the studio was away.
// Files out of reach are left as they are.
void lookForChangedFiles(Studio& studio);

} // namespace tarnix
