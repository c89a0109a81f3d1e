#include "core/indexing/backfills.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/footage/clip_pictures.h"
#include "core/footage/reachability.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/upkeep.h"

namespace tarnix {

namespace {

// Reads one clip's missing fact and stores it; false when the clip could
// not be read, so that it is not counted.
using ReadClip = std::function<bool(const Clip&)>;

// Runs `read` over the candidates on a thread of its own, which holds only
// the collaborators it was given and reaches the studio through the main
// queue, once, when it ends: to empty the field and log `format` with the
// clips read and the candidates.
void startBackfill(Studio& studio, std::optional<std::jthread> Studio::*field,
                   std::function<std::vector<Clip>()> candidates, ReadClip read, const char* format) {
    if (studio.*field) return;
    studio.*field = std::jthread([&studio, field, candidates = std::move(candidates), read = std::move(read), format,
                                  lifetime = studio.lifetime(), &queue = studio.mainQueue](std::stop_token stop) {
        std::vector<Clip> clips;
        try {
            clips = candidates();
        } catch (...) {}
        std::int64_t count = 0;
        for (const Clip& clip : clips) {
            if (stop.stop_requested()) break;
            try {
                if (read(clip)) ++count;
            } catch (...) {}
        }
        queue.post([&studio, field, format, lifetime, count, total = static_cast<std::int64_t>(clips.size())] {
            if (lifetime.expired()) return;
            (studio.*field).reset();
            if (count > 0)
                studio.log.notice(tarnix::format(format, static_cast<long long>(count), static_cast<long long>(total)));
        });
    });
}

} // namespace

void backfillProxies(Studio& studio) {
    if (!studio.adapters.encoder) return;
    std::unordered_set<ClipID> withShots;
    try {
        withShots = clipsWithShots(*studio.store);
    } catch (...) {}
    std::vector<Project> all;
    try {
        all = projects(*studio.store);
    } catch (...) {}
    std::vector<ClipID> missing;
    for (const Project& project : all) {
        std::vector<Clip> clips;
        try {
            clips = clipsIn(*studio.store, project.id);
        } catch (...) {}
        for (const Clip& clip : clips)
            if (clip.indexState == IndexState::indexed && withShots.contains(clip.id) && !hasProxy(studio, clip))
                missing.push_back(clip.id);
    }
    if (missing.empty()) return;
    studio.log.notice(
        format("proxy backfill: %lld clips have no offline copy", static_cast<long long>(missing.size())));
    enqueueProxy(studio.indexer, missing);
}

void startTimecodeBackfill(Studio& studio) {
    startBackfill(
        studio, &Studio::timecodeBackfill, [store = studio.store] { return clipsWithoutTimecode(*store); },
        [store = studio.store, access = studio.access, media = studio.adapters.media](const Clip& clip) {
            const ClipAccess::Scoped opened = access->open(clip);
            std::optional<ClipProbe> probe;
            if (isReadableFile(opened.url)) {
                try {
                    probe = media->probe(opened.url);
                } catch (...) {}
            }
            opened.stop();
            // No timecode while a camera sidecar is there: asked again next
            // run, when the sidecar may have been read.
            if (!probe || !probe->timecodeRead()) return false;
            try {
                setTimecode(*store, clip.id, probe->timecode, probe->reel);
            } catch (...) {}
            return true;
        },
        "timecode backfill: read %lld of %lld clips");
}

void startBytesBackfill(Studio& studio) {
    startBackfill(
        studio, &Studio::bytesBackfill, [store = studio.store] { return clipsWithoutBytes(*store); },
        [store = studio.store, access = studio.access](const Clip& clip) {
            const ClipAccess::Scoped opened = access->open(clip);
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(opened.url, error);
            opened.stop();
            if (error) return false;
            try {
                setBytes(*store, clip.id, static_cast<std::int64_t>(size));
            } catch (...) {}
            return true;
        },
        "size backfill: read %lld of %lld clips");
}

} // namespace tarnix
