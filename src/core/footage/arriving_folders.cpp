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

std::chrono::steady_clock::duration clockSpan(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Seconds from `now` until a look could find the folder settled: by its
// latest write, or by standing as it is for the settle time, which is what
// settles a folder whose times lie ahead of this computer's clock.
double secondsToSettle(const FolderLook& look, Date now, double settleTime) {
    const double held = settleTime - (now.secondsSince1970 - look.since.secondsSince1970);
    if (!look.seen.modifiedAt) return 0;
    return std::min(held, settleTime - (now.secondsSince1970 - *look.seen.modifiedAt));
}

// Whether the folder has stood still for `span` seconds by `now`: since its
// latest write, or since the look that first saw it as it is, when that
// write lies ahead of this computer's clock.
bool stoodStill(const FolderLook& look, Date now, double span) {
    const double since =
        std::min(look.since.secondsSince1970, look.seen.modifiedAt.value_or(look.since.secondsSince1970));
    return now.secondsSince1970 - since >= span;
}

// Waits until every folder has settled. Answers the folders as the looks
// that found them settled saw them, those gone left out; nothing when asked
// to stop first.
std::optional<std::vector<FolderLook>> waitForFolders(const Studio& studio, std::vector<FolderLook> looks,
                                                      double settleTime, const std::stop_token& stop) {
    std::vector<FolderLook> stood;
    while (!looks.empty()) {
        double wait = 0;
        for (const FolderLook& look : looks)
            wait = std::max(wait, secondsToSettle(look, wallClock(studio), settleTime));
        // A tenth of the settle time at least: a clock behind the files'
        // times must not make the looks spin.
        sleepOnClock(studio, clockSpan(std::max(wait, settleTime / 10)), stop);
        if (stop.stop_requested()) return std::nullopt;
        const Date now = wallClock(studio);
        std::erase_if(looks, [&](FolderLook& look) {
            const std::optional<FileStamp> seen = folderStamp(look.folder);
            // Gone, or its drive with it: nothing more can arrive to walk.
            if (!seen) return true;
            const double since = now.secondsSince1970 - look.since.secondsSince1970;
            const bool still = settled(*seen, look.seen, since, now, settleTime, settleTime);
            if (*seen != look.seen) look = {look.folder, *seen, now};
            if (still) stood.push_back(look);
            return still;
        });
    }
    return stood;
}

enum class FolderWatch { changed, stoodStill, stopped };

// Looks at the folders once per settle time, as the wait does, until one of
// them changes or they have all stood still for the span; a folder gone is
// no longer looked at.
FolderWatch watchFolders(const Studio& studio, std::vector<FolderLook>& looks, double settleTime, double span,
                         const std::stop_token& stop) {
    for (;;) {
        const Date now = wallClock(studio);
        if (std::ranges::all_of(looks, [&](const FolderLook& look) { return stoodStill(look, now, span); }))
            return FolderWatch::stoodStill;
        sleepOnClock(studio, clockSpan(settleTime), stop);
        if (stop.stop_requested()) return FolderWatch::stopped;
        const Date seenAt = wallClock(studio);
        bool changed = false;
        std::erase_if(looks, [&](FolderLook& look) {
            const std::optional<FileStamp> seen = folderStamp(look.folder);
            if (!seen) return true;
            if (*seen != look.seen) {
                look = {look.folder, *seen, seenAt};
                changed = true;
            }
            return false;
        });
        if (changed) return FolderWatch::changed;
    }
}

// What a round hands over: nothing at all when asked to stop.
struct ArrivalRound {
    bool stopped = false;
    std::optional<ArrivalWalk> found;
};

} // namespace

std::vector<FolderLook> foldersOf(const Studio& studio, const std::vector<std::filesystem::path>& urls) {
    std::vector<FolderLook> folders;
    const Date now = wallClock(studio);
    for (const std::filesystem::path& url : urls)
        if (const std::optional<FileStamp> seen = folderStamp(url)) folders.push_back({url, *seen, now});
    return folders;
}

std::vector<FolderLook> foldersBeingWritten(const Studio& studio, const std::vector<std::filesystem::path>& urls) {
    std::vector<FolderLook> writing = foldersOf(studio, urls);
    const double settleTime = fileSettleTime(studio);
    // A file given alone grows in place, which the indexer waits for.
    std::erase_if(writing, [&](const FolderLook& look) {
        return settled(look.seen, std::nullopt, 0, look.since, settleTime, settleTime);
    });
    return writing;
}

void lookForArrivals(Studio& studio, std::vector<FolderLook> folders, bool walkOwed,
                     std::vector<std::filesystem::path> urls,
                     std::function<void(Studio&, std::optional<ArrivalWalk>)> then) {
    // The looks hold the studio for its clock alone, which any thread may
    // read; the footage's state stops them before the indexer goes.
    runInBackground(
        studio.footage.arrivalLooks, studio.mainQueue, studio.lifetime(),
        [&studio, folders = std::move(folders), walkOwed, urls = std::move(urls),
         extensions = studio.adapters.media->supportedExtensions(), settleTime = fileSettleTime(studio),
         span = arrivalSpan(studio)](std::stop_token stop) mutable -> ArrivalRound {
            if (!walkOwed) {
                const FolderWatch watched = watchFolders(studio, folders, settleTime, span, stop);
                if (watched == FolderWatch::stopped) return {.stopped = true, .found = std::nullopt};
                if (watched == FolderWatch::stoodStill) return {.stopped = false, .found = std::nullopt};
            }
            std::optional<std::vector<FolderLook>> stood = waitForFolders(studio, std::move(folders), settleTime, stop);
            if (!stood) return {.stopped = true, .found = std::nullopt};
            return {.stopped = false, .found = ArrivalWalk{mediaFiles(urls, extensions), std::move(*stood)}};
        },
        [&studio, then = std::move(then)](std::future<ArrivalRound> outcome) {
            if (studio.mainQueue.closing()) return;
            ArrivalRound round{.stopped = false, .found = ArrivalWalk{}};
            dropFailure("walk the folders files arrived in", [&] { round = outcome.get(); });
            if (!round.stopped) then(studio, std::move(round.found));
        });
}

} // namespace tarnix
