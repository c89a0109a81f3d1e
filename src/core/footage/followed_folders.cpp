/*
 * Brings new files from followed folders into their projects. A background thread sleeps for a
 * period, posts a pass to the main queue and waits for it to finish before it sleeps again. The
 * pass goes through the followed folders, lists the files that have settled, leaves out those the
 * project already has as clips and adds the rest. Switching a folder on by command runs a forced
 * pass at once, without the thread.
 */
#include "core/footage/followed_folders.h"

#include <future>

#include "core/footage/add_media.h"
#include "core/footage/clip_access.h"
#include "core/footage/folder_walk.h"
#include "core/footage/footage_state.h"
#include "core/studio/backups.h"
#include "core/studio/caller_path.h"
#include "core/studio/command_runner.h"
#include "core/studio/file_dates.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "core/studio/studio_clock.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "media/media_source.h"
#include "store/claims.h"
#include "store/folders.h"

namespace tarnix {

namespace {

void scanFolder(Studio& studio, const ProjectFolder& row, bool force, Date now,
                const std::vector<MountedVolume>& volumes, const std::set<std::string>& readable) {
    // The early return below and the end of the function each call stop() on this access; a new
    // return between them must do so too.
    const std::optional<ClipAccess::Scoped> opened = ClipAccess::scopedURL(row.path, row.bookmark);
    if (!opened) return;
    // A folder that was never scanned has no time and so does not count as recent.
    const bool recentlyListed =
        row.scannedAt && now.secondsSince1970 - row.scannedAt->secondsSince1970 < externalRescanInterval;
    // Only folders on external volumes are spared a listing this way; the others are listed on
    // every pass.
    if (!force && recentlyListed && isExternalVolume(volumes, opened->url)) {
        opened->stop();
        return;
    }
    // The listing runs on its own thread, but get() waits for it at once, so the caller is held
    // until it ends and the references it captures stay valid.
    const std::vector<std::filesystem::path> settled =
        std::async(std::launch::async, [&] { return settledFiles(opened->url, readable, now); }).get();
    std::vector<std::filesystem::path> fresh;
    for (const std::filesystem::path& file : settled) {
        // Stays false when the lookup fails, so such a file is handed on as fresh.
        bool held = false;
        dropFailure("look up a clip", [&] { held = clipID(*studio.store, row.project, file.string()).has_value(); });
        if (!held) fresh.push_back(file);
    }
    // Marked before the files are added, so a failing add does not undo the scan time. Files left
    // without a clip are found fresh again by a later scan.
    dropFailure("mark a folder scanned", [&] { markScanned(*studio.store, row.project, row.path, now); });
    if (!fresh.empty()) {
        try {
            addMedia(studio, fresh, row.project, std::nullopt);
        } catch (...) {
            // add_media has logged and timed its failure.
        }
    }
    opened->stop();
}

} // namespace

std::vector<std::filesystem::path> settledFiles(const std::filesystem::path& folder,
                                                const std::set<std::string>& readable, Date now) {
    std::vector<std::filesystem::path> settled;
    for (const std::filesystem::path& item : folderItems(folder)) {
        // The name is tested before the file itself is looked at.
        if (!readable.contains(lowercasedExtension(item))) continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(item, error) || error) continue;
        const std::optional<Date> modified = modificationDate(item);
        // With a settle time of 30 seconds, a file modified 30 seconds ago is taken and one
        // modified 29 seconds ago waits for a later pass. A time in the future gives a negative
        // age and waits too, and a file without a readable time is left out.
        if (modified && now.secondsSince1970 - modified->secondsSince1970 >= folderSettleTime) settled.push_back(item);
    }
    return settled;
}

void scanFollowedFolders(Studio& studio, bool force, Date now) {
    std::vector<ProjectFolder> rows;
    try {
        rows = tarnix::projectFolders(*studio.store, std::nullopt);
    } catch (...) {
        // A store failure ends this pass only; the next one reads the rows anew.
        return;
    }
    std::vector<MountedVolume> volumes;
    std::set<std::string> readable;
    for (const ProjectFolder& row : rows) {
        if (!row.following) continue;
        // Read once, and only when some folder is followed.
        if (readable.empty()) {
            volumes = studio.adapters.volumes->volumes();
            readable = studio.adapters.media->supportedExtensions();
        }
        scanFolder(studio, row, force, now, volumes, readable);
    }
}

void setProjectFolder(Studio& studio, ProjectID project, const std::filesystem::path& given, bool following) {
    runCommand(studio, "set_project_folder", std::string(following ? "on" : "off"), [&] {
        // Comes before the first write, so an unknown project leaves no folder noted.
        existingProject(studio, project);
        const std::filesystem::path folder = callerPath(given, PathUse::folderToRead);
        const std::string path = folder.string();
        noteFolder(*studio.store, project, path, ClipAccess::makeBookmark(folder));
        setFollowing(*studio.store, project, path, following);
        // Forced, so that a recent scan does not make it pass over an external folder. It scans
        // the followed folders of all projects, not just this one.
        if (following) scanFollowedFolders(studio, true, wallClock(studio));
    });
}

std::vector<ProjectFolder> projectFolders(Studio& studio, std::optional<ProjectID> project) {
    return tarnix::projectFolders(*studio.store, project);
}

void startFolderFollowing(Studio& studio) {
    // A second call leaves the running task alone.
    if (studio.footage.followTask) return;
    FollowTask& task = studio.footage.followTask.emplace();
    // The minutes pass on the indexer's clock, the studio's one clock, which
    // tests step by hand; the indexer outlives this task.
    task.thread = std::jthread([&studio, &mainQueue = studio.mainQueue, alive = std::weak_ptr<bool>(task.alive),
                                shared = task.shared](std::stop_token stop) {
        for (;;) {
            sleepOnClock(studio, followPeriod, stop);
            // A stop may be what ended the sleep, so it is checked before a pass is posted.
            if (stop.stop_requested()) return;
            std::unique_lock lock(shared->mutex);
            // Set before the pass is posted: set afterwards, it could overwrite the clearing by a
            // pass that had already ended, and the thread would wait for a pass that never comes.
            // The lock is let go first because the pass takes it to clear the flag.
            shared->passRunning = true;
            lock.unlock();
            mainQueue.post([&studio, &mainQueue, alive, shared] {
                // A pass a quit came before is left to the next launch: it
                // may wait on a drive that stopped answering.
                if (alive.lock() && !mainQueue.closing()) {
                    scanFollowedFolders(studio, false, wallClock(studio));
                    dailyBackup(studio, wallClock(studio));
                }
                // Reached also when the pass was skipped, since the thread is waiting for the flag
                // either way.
                std::lock_guard done(shared->mutex);
                shared->passRunning = false;
                shared->wake.notify_all();
            });
            // The next minute counts from the end of this pass.
            lock.lock();
            // At most one pass is outstanding, however long a scan takes. A stop request ends the
            // wait as well, even with the pass unfinished, hence the check that follows.
            shared->wake.wait(lock, stop, [&] { return !shared->passRunning; });
            if (stop.stop_requested()) return;
        }
    });
}

} // namespace tarnix
