#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/main_queue.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/index_events.h"
#include "support/temp_dir.h"

namespace tarnix::testing {

// Indexing as the application composes it on a computer without model
// files: the FFmpeg source, the built-in picture descriptor, the
// frame-sequence proxies and the frame analyzer; with `hearing`, also the
// recogniser of this computer.
struct IndexingLaunch {
    explicit IndexingLaunch(bool hearing = false) : hearing(hearing) {}

    const bool hearing;
    TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    Studio studio{store, adapters(), queue};
    const Project project = createProject(*store, "Shoot", {}, true);

    StudioAdapters adapters() {
        const std::filesystem::path empty = dir / "models";
        std::filesystem::create_directories(empty);
        StudioAdapters chosen;
        chosen.embedder = Platform::imageTextEmbedder(empty, std::nullopt);
        chosen.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
        chosen.frames = Platform::frameAnalyzer();
        chosen.encoder = Platform::frameEncoder();
        if (hearing) chosen.audio = Platform::audioAnalyzer();
        return chosen;
    }

    // Queues the clips and waits, two minutes at most, for the indexer to
    // go idle.
    void indexUntilIdle(const std::vector<ClipID>& clips) {
        using namespace std::chrono_literals;
        IndexEventStream stream = events(studio.indexer);
        enqueue(studio.indexer, clips);
        gatherUntilIdle(stream, 120s);
    }
};

} // namespace tarnix::testing
