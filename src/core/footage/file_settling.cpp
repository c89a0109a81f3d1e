#include "core/footage/file_settling.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "core/footage/clip_access.h"
#include "core/footage/footage_state.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {

std::optional<FileStamp> fileStampOf(const std::filesystem::path& file) noexcept {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(status.st_size),
                     static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
}

namespace {

using Seen = std::vector<std::pair<ClipID, FileStamp>>;

// How often clips whose files changed while they were held look whether
// they are free: a sync pass or a stage lets go within moments, another
// process perhaps only after a long clip.
constexpr auto heldPoll = std::chrono::milliseconds(500);

// Each clip's file as it is now; clips gone or out of reach are left out.
Seen lookAt(StudioStore& store, ClipAccess& access, const std::vector<ClipID>& ids) {
    Seen seen;
    for (const ClipID id : ids) {
        const std::optional<Clip> row = clip(store, id);
        if (!row) continue;
        const ClipAccess::Scoped opened = access.open(*row);
        if (const std::optional<FileStamp> stamp = fileStampOf(opened.url)) seen.emplace_back(id, *stamp);
        opened.stop();
    }
    return seen;
}

// The clips were held when their files were found changed: once no one
// holds them, their files are looked at again and compared anew, so that
// a change seen during a sync pass or another stage is not lost.
void reindexOnceFree(Studio& studio, std::vector<ClipID> held) {
    inBackground(
        studio,
        [store = studio.store, access = studio.access, held = std::move(held)](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            while (!stop.stop_requested() && !heldClips(*store, held, Date::now()).empty()) {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, stop, heldPoll, [] { return false; });
            }
            return stop.stop_requested() ? Seen{} : lookAt(*store, *access, held);
        },
        [](Studio& studio, std::future<Seen> outcome) {
            dropFailure("index again the clips whose files changed", [&] { reindexChanged(studio, outcome.get()); });
        });
}

} // namespace

std::int64_t reindexChanged(Studio& studio, const std::vector<std::pair<ClipID, FileStamp>>& seen) {
    if (seen.empty()) return 0;
    std::vector<ClipID> ids;
    ids.reserve(seen.size());
    for (const auto& [id, stamp] : seen) ids.push_back(id);
    const std::unordered_map<ClipID, FileStamp> stored = fileStamps(*studio.store, ids);
    std::vector<ClipID> queued;
    std::vector<ClipID> held;
    for (const auto& [id, stamp] : seen) {
        const auto before = stored.find(id);
        if (before == stored.end()) continue;
        if (changedSince(before->second, stamp)) {
            // Its stamp stays as it was, so that the look once it is free
            // still finds the change.
            if (!resetForReindex(*studio.store, id, Date::now())) {
                held.push_back(id);
                continue;
            }
            setFileStamp(*studio.store, id, stamp);
            queued.push_back(id);
        } else if (!before->second.modifiedAt && stamp.modifiedAt) {
            setFileStamp(*studio.store, id, stamp);
        }
    }
    if (!held.empty()) {
        studio.log.notice("the files of " + std::to_string(held.size()) +
                          " clips changed while they were worked on; they are indexed again once free");
        reindexOnceFree(studio, std::move(held));
    }
    if (queued.empty()) return 0;
    studio.footage.enqueue(studio, queued, false);
    studio.log.notice("the files of " + std::to_string(queued.size()) + " clips changed; they are indexed again");
    return static_cast<std::int64_t>(queued.size());
}

void lookForChangedFiles(Studio& studio) {
    inBackground(
        studio,
        [store = studio.store, access = studio.access](std::stop_token stop) {
            Seen seen;
            for (const Project& project : projects(*store))
                for (const Clip& clip : clipsIn(*store, project.id)) {
                    if (stop.stop_requested()) return seen;
                    const ClipAccess::Scoped opened = access->open(clip);
                    if (const std::optional<FileStamp> stamp = fileStampOf(opened.url))
                        seen.emplace_back(clip.id, *stamp);
                    opened.stop();
                }
            return seen;
        },
        [](Studio& studio, std::future<Seen> outcome) {
            dropFailure("index again the clips whose files changed", [&] { reindexChanged(studio, outcome.get()); });
        });
}

} // namespace tarnix
