#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/indexing/progress.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/main_queue.h"
#include "media/composite_media_source.h"
#include "platform/audio_fixture.h"
#include "platform/platform_adapters.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/transcripts.h"
#include "support/default_locale.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Indexing as the application composes it, with the recogniser of this
// computer and the audio proxies of the frame encoder.
struct AudioLaunch {
    testing::TempDir dir;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
    Studio studio{store, adapters(), queue};
    const Project project = createProject(*store, "Shoot", {}, true);

    StudioAdapters adapters() {
        const std::filesystem::path empty = dir / "models";
        std::filesystem::create_directories(empty);
        StudioAdapters chosen;
        chosen.embedder = Platform::imageTextEmbedder(empty, std::nullopt);
        chosen.media = std::make_shared<CompositeMediaSource>(Platform::mediaSources());
        chosen.frames = Platform::frameAnalyzer();
        chosen.encoder = Platform::frameEncoder();
        chosen.audio = Platform::audioAnalyzer();
        return chosen;
    }

    void indexUntilIdle(const std::vector<ClipID>& clips) {
        IndexEventStream stream = events(studio.indexer);
        enqueue(studio.indexer, clips);
        std::stop_source timeout;
        std::jthread watchdog([&](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (!wake.wait_for(lock, done, 120s, [] { return false; })) timeout.request_stop();
        });
        while (std::optional<IndexEvent> event = stream.next(timeout.get_token()))
            if (std::holds_alternative<IndexEvent::Idle>(event->value)) return;
        ADD_FAILURE() << "the indexer never went idle";
    }
};

TEST(AudioIndexing, SpokenWordsEndUpSearchable) {
    testing::DefaultLocale english("en_US");
    AudioLaunch launch;
    // The fixture speaks into a WAV file beside the analysis audio it makes;
    // that WAV is the footage.
    ASSERT_TRUE(testing::makeSpeech(launch.dir / "made.caf", "hello and welcome to the studio", 1));
    const std::filesystem::path footage = testing::sourceWav(launch.dir / "made.caf");
    const ClipID id =
        addClip(*launch.store, launch.project.id, footage.string(), std::nullopt, MediaKind::audio, std::nullopt)->id;
    launch.indexUntilIdle({id});

    const Clip row = *clip(*launch.store, id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    EXPECT_EQ(row.audioState, IndexState::indexed);
    EXPECT_TRUE(row.hasAudio);
    const std::vector<TranscriptSegment> said = transcript(*launch.store, id);
    ASSERT_FALSE(said.empty());
    ASSERT_FALSE(said.front().words.empty());
    for (const TranscriptSegment& segment : said)
        for (const TranscriptWord& word : segment.words) {
            const std::vector<TranscriptHit> hits = searchTranscripts(*launch.store, word.text);
            EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const TranscriptHit& hit) {
                return hit.segment.clipID == id;
            })) << word.text;
        }
    // The compact copy replaced the decoded audio.
    EXPECT_TRUE(std::filesystem::exists(launch.studio.proxy.audioProxy(id)));
    EXPECT_FALSE(std::filesystem::exists(launch.studio.proxy.audioCAF(id)));
}

} // namespace
} // namespace tarnix
