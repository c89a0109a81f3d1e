#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/footage/media_walk.h"
#include "domain/base/date.h"
#include "domain/footage/file_stamp.h"

namespace tarnix {

class Studio;

// A folder given to an import as a look found it (folderStamp), and since
// when it has looked so.
struct FolderLook {
    std::filesystem::path folder;
    FileStamp seen;
    Date since;

    bool operator==(const FolderLook&) const = default;
};

// The folders among `urls` in which something was written within the
// settle time, by the studio's clock: a copy into them may still be running.
std::vector<FolderLook> foldersBeingWritten(const Studio& studio, const std::vector<std::filesystem::path>& urls);

// Off the main thread, looks at the folders again until every one has stood
// still for the settle time or can no longer be looked at, then walks
// `urls` as an import does, leaving out the files in `walked`, and hands the
// media files it found to `then` on the main thread. Nothing is handed over
// once the studio has gone or its main queue closes: a quit before the
// folders settle leaves the walk undone.
void walkOnceSettled(Studio& studio, std::vector<FolderLook> folders, std::vector<std::filesystem::path> urls,
                     std::unordered_set<std::string> walked, std::function<void(Studio&, MediaWalk)> then);

} // namespace tarnix
