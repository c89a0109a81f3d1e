#include "core/footage/arriving_folders.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "core/footage/folder_walk.h"
#include "core/footage/footage_state.h"
#include "core/studio/studio.h"
#include "core/studio/studio_clock.h"
#include "domain/base/dropped_failure.h"
#include "media/media_source.h"

namespace tarnix {

namespace {

// Seconds from `now` until a look could find the folder settled: by its
// latest write, or by standing as it is for the settle time, which is what
// settles a folder whose times lie ahead of this computer's clock.
double secondsToSettle(const FolderLook& look, Date now, double settleTime) {
    const double held = settleTime - (now.secondsSince1970 - look.since.secondsSince1970);
    if (!look.seen.modifiedAt) return 0;
    return std::min(held, settleTime - (now.secondsSince1970 - *look.seen.modifiedAt));
}

// Waits until every folder has settled; false when asked to stop first.
bool waitForFolders(const Studio& studio, std::vector<FolderLook> looks, double settleTime,
                    const std::stop_token& stop) {
    while (!looks.empty()) {
        double wait = 0;
        for (const FolderLook& look : looks)
            wait = std::max(wait, secondsToSettle(look, wallClock(studio), settleTime));
        // A tenth of the settle time at least: a clock behind the files'
        // times must not make the looks spin.
        sleepOnClock(studio,
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(std::max(wait, settleTime / 10))),
                     stop);
        if (stop.stop_requested()) return false;
        const Date now = wallClock(studio);
        std::erase_if(looks, [&](FolderLook& look) {
            const std::optional<FileStamp> seen = folderStamp(look.folder);
            // Gone, or its drive with it: nothing more can arrive to walk.
            if (!seen) return true;
            const double since = now.secondsSince1970 - look.since.secondsSince1970;
            if (settled(*seen, look.seen, since, now, settleTime, settleTime)) return true;
            if (*seen != look.seen) look = {look.folder, *seen, now};
            return false;
        });
    }
    return true;
}

} // namespace

std::vector<FolderLook> foldersBeingWritten(const Studio& studio, const std::vector<std::filesystem::path>& urls) {
    std::vector<FolderLook> writing;
    const Date now = wallClock(studio);
    const double settleTime = fileSettleTime(studio);
    for (const std::filesystem::path& url : urls) {
        // A file given alone grows in place, which the indexer waits for.
        const std::optional<FileStamp> seen = folderStamp(url);
        if (seen && !settled(*seen, std::nullopt, 0, now, settleTime, settleTime)) writing.push_back({url, *seen, now});
    }
    return writing;
}

void walkOnceSettled(Studio& studio, std::vector<FolderLook> folders, std::vector<std::filesystem::path> urls,
                     std::unordered_set<std::string> walked, std::function<void(Studio&, MediaWalk)> then) {
    // The looks hold the studio for its clock alone, which any thread may
    // read; the footage's state stops them before the indexer goes.
    runInBackground(
        studio.footage.arrivalLooks, studio.mainQueue, studio.lifetime(),
        [&studio, folders = std::move(folders), urls = std::move(urls), walked = std::move(walked),
         extensions = studio.adapters.media->supportedExtensions(),
         settleTime = fileSettleTime(studio)](std::stop_token stop) -> std::optional<MediaWalk> {
            if (!waitForFolders(studio, folders, settleTime, stop)) return std::nullopt;
            MediaWalk walk = mediaFiles(urls, extensions);
            std::erase_if(walk.files, [&](const FoundFile& file) { return walked.contains(file.url.string()); });
            return walk;
        },
        [&studio, then = std::move(then)](std::future<std::optional<MediaWalk>> outcome) {
            if (studio.mainQueue.closing()) return;
            // A walk that failed still ends the wait, with nothing found.
            std::optional<MediaWalk> walk = MediaWalk{};
            dropFailure("walk the folders files arrived in", [&] { walk = outcome.get(); });
            if (walk) then(studio, std::move(*walk));
        });
}

} // namespace tarnix
