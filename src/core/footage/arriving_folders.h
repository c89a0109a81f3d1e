#pragma once

#include <filesystem>
#include <functional>
#include <optional>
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

// The folders among `urls` as a look finds them now, by the studio's clock.
std::vector<FolderLook> foldersOf(const Studio& studio, const std::vector<std::filesystem::path>& urls);

// The folders among `urls` in which something was written within the
// settle time, by the studio's clock: a copy into them may still be running.
std::vector<FolderLook> foldersBeingWritten(const Studio& studio, const std::vector<std::filesystem::path>& urls);

// What a walk of an import's paths found once its folders had stood still
// for the settle time, and those folders as the looks before the walk saw
// them: what changes in them after those looks is walked again. None of
// them when every folder is gone.
struct ArrivalWalk {
    MediaWalk walk;
    std::vector<FolderLook> folders;
};

// Off the main thread, one round of an import's look at its folders. With
// `walkOwed` it waits at once; otherwise it first looks at the folders once
// per settle time until one of them changes, and ends the look, handing
// over nothing, once they have all stood still for the arrival span or are
// all gone. The wait lasts until every folder has stood still for the
// settle time or can no longer be looked at; `urls` are walked then as an
// import walks them, and what the walk found goes to `then` on the main
// thread. A walk that fails finds nothing and leaves no folder to watch.
// Nothing is handed over once the studio has gone or its main queue
// closes: a quit leaves the round undone.
void lookForArrivals(Studio& studio, std::vector<FolderLook> folders, bool walkOwed,
                     std::vector<std::filesystem::path> urls,
                     std::function<void(Studio&, std::optional<ArrivalWalk>)> then);

} // namespace tarnix
