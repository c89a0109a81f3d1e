#include "core/indexing/backfills.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/footage/clip_pictures.h"
#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_state.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/signal_stack.h"
#include "domain/base/text.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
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
void startBackfill(Studio& studio, std::optional<std::jthread> IndexingState::*field,
                   std::function<std::vector<Clip>()> candidates, ReadClip read, const char* format) {
    if (studio.indexing.*field) return;
    studio.indexing.*
        field = std::jthread([&studio, field, candidates = std::move(candidates), read = std::move(read), format,
                              lifetime = studio.lifetime(), &queue = studio.mainQueue](std::stop_token stop) {
        // The backfills read footage.
        ensureSignalStack();
        std::vector<Clip> clips;
        dropFailure("list backfill candidates", [&] { clips = candidates(); });
        std::int64_t count = 0;
        for (const Clip& clip : clips) {
            if (stop.stop_requested()) break;
            dropFailure("read a clip", [&] {
                if (read(clip)) ++count;
            });
        }
        queue.post([&studio, field, format, lifetime, count, total = static_cast<std::int64_t>(clips.size())] {
            if (lifetime.expired()) return;
            (studio.indexing.*field).reset();
            if (count > 0)
                studio.log.notice(tarnix::format(format, static_cast<long long>(count), static_cast<long long>(total)));
        });
    });
}

} // namespace

void backfillProxies(Studio& studio) {
    if (!studio.adapters.encoder) return;
    std::unordered_set<ClipID> withShots;
    dropFailure("list clips with shots", [&] { withShots = clipsWithShots(*studio.store); });
    std::vector<Project> all;
    dropFailure("list the projects", [&] { all = projects(*studio.store); });
    std::vector<ClipID> missing;
    for (const Project& project : all) {
        std::vector<Clip> clips;
        dropFailure("list a project's clips", [&] { clips = clipsIn(*studio.store, project.id); });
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
        studio, &IndexingState::timecodeBackfill, [store = studio.store] { return clipsWithoutTimecode(*store); },
        [store = studio.store, access = studio.access, media = studio.adapters.media](const Clip& clip) {
            std::optional<ClipProbe> probe;
            dropFailure("probe a file", [&] {
                const ClipAccess::Scoped opened = access->read(clip, Reader::probe);
                if (isReadableFile(opened.url)) probe = media->probe(opened.url);
                opened.stop();
            });
            // No timecode while a camera sidecar is there: asked again next
            // run, when the sidecar may have been read.
            if (!probe || !probe->timecodeRead()) return false;
            dropFailure("store a timecode", [&] { setTimecode(*store, clip.id, probe->timecode, probe->reel); });
            return true;
        },
        "timecode backfill: read %lld of %lld clips");
}

void startBytesBackfill(Studio& studio) {
    startBackfill(
        studio, &IndexingState::bytesBackfill, [store = studio.store] { return clipsWithoutBytes(*store); },
        [store = studio.store, access = studio.access](const Clip& clip) {
            const ClipAccess::Scoped opened = access->open(clip);
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(opened.url, error);
            opened.stop();
            if (error) return false;
            dropFailure("store a clip's size", [&] { setBytes(*store, clip.id, static_cast<std::int64_t>(size)); });
            return true;
        },
        "size backfill: read %lld of %lld clips");
}

} // namespace tarnix
