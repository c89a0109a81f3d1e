/*
 * Checks how clips get a shared clock from their sound: reading and resampling a clip's samples,
 * caching them, running a pass over a project and queueing passes in the background. The fake
 * source writes its own CAF files, so a test can choose success, a missing track or a failure, and
 * can look at the store while a conversion is under way. The project fixture puts clips into the
 * indexed state and writes their 16 kHz audio, which is what a pass starts from. Results are
 * checked in the returned pass and in the sync rows, states, claims and timings it leaves in the
 * store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/sync/sync_commands.h"
#include "core/sync/sync_stage.h"
#include "core/sync/syncing_state.h"
#include "media/caf_writer.h"
#include "media/media_error.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/sync.h"
#include "store/usage.h"
#include "support/fake_media_source.h"
#include "support/scoped_variable.h"
#include "support/studio_fixture.h"
#include "support/temp_dir.h"
#include "sync_sound.h"

namespace tarnix {
namespace {

using testing::burstTrack;
using testing::slice;

void writeCAF(const std::filesystem::path& file, const std::vector<float>& samples, double rate) {
    std::filesystem::create_directories(file.parent_path());
    CAFWriter writer(file, rate);
    std::vector<std::int16_t> pcm;
    pcm.reserve(samples.size());
    for (float sample : samples) pcm.push_back(static_cast<std::int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767));
    writer.append(pcm);
    writer.finish();
}

// Converts audio proxies as the platform's source would, or fails, or finds
// no audio track, as told.
class ProxyAudioSource final : public testing::FakeMediaSource {
public:
    enum class Outcome { converts, noTrack, fails };
    Outcome outcome = Outcome::converts;
    // Filled before the outcome is looked at, so conversions that fail or find no track are listed
    // too. It is mutable because extractAudio is const.
    mutable std::vector<std::filesystem::path> destinations;
    // Called as each conversion starts.
    std::function<void()> converting;

    ProxyAudioSource() : FakeMediaSource({"m4a"}) {}

    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::audio; }
    // Throws so that a sync path that asked for a picture would fail its test instead of going
    // unnoticed.
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        throw std::logic_error("no pictures");
    }
    // The order matters: the destination is noted and the hook runs before anything is written,
    // and a missing track returns before a file exists. A failure leaves the half file behind for
    // the caller to remove. Success replaces it with one second at 48 kHz, which is 16000 samples
    // once resampled.
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path& destination) const override {
        destinations.push_back(destination);
        if (converting) converting();
        if (outcome == Outcome::noTrack) return false;
        // Half a file, as a conversion cut short leaves it.
        std::ofstream(destination) << "caff";
        if (outcome == Outcome::fails) throw std::runtime_error("conversion failed");
        writeCAF(destination, std::vector<float>(48000, 0.25f), 48000);
        return true;
    }
};

// Searches subfolders as well, since conversions don't share one parent folder. The folder must
// exist, because the iterator throws on a missing one.
bool leftoverSyncFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with("tarnix-")) return true;
    return false;
}

TEST(SyncStageTest, ResampleBringsAudioTo16kHz) {
    std::vector<float> ramp(48000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    // 48000 / 16000 is 3, so output i falls exactly on input 3 * i and the values can be compared
    // without a tolerance.
    const std::vector<float> thirds = SyncStage::resample({48000, ramp});
    ASSERT_EQ(thirds.size(), 16000u);
    for (std::size_t i = 0; i < thirds.size(); ++i) ASSERT_EQ(thirds[i], ramp[3 * i]);
    // Here the step is 2.75625, so outputs fall between inputs: the last one, 15999, lies at
    // 44097.24. A constant signal must still come out as 0.5 there.
    const std::vector<float> cd = SyncStage::resample({44100, std::vector<float>(44100, 0.5f)});
    EXPECT_EQ(cd.size(), 16000u);
    EXPECT_FLOAT_EQ(cd.back(), 0.5f);
    EXPECT_EQ(SyncStage::resample({16000, {1, 2, 3}}), (std::vector<float>{1, 2, 3}));
    // A rate of 0 gives no usable ratio, so the samples come back unchanged, just as they do when
    // they are already at 16 kHz.
    EXPECT_EQ(SyncStage::resample({0, {1, 2, 3}}), (std::vector<float>{1, 2, 3}));
}

TEST(SyncStageTest, AudioReadsTheOfflineCopyAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    // Points temporary files into the test's own folder, so that the searches for leftovers see
    // what this test made and nothing from other programs.
    const testing::ScopedVariable tmp("TMPDIR", (dir / "tmp").string());
    std::filesystem::create_directories(dir / "tmp");
    auto source = std::make_shared<ProxyAudioSource>();
    const ProxyLayout layout(dir / "studio", "jseq", 30, 0.5);
    const SyncStage stage(nullptr, source, layout, {});
    Clip clip;
    clip.id = ClipID(42);

    // With neither an audio proxy nor analysis audio the answer is no value, not an error or an
    // empty list.
    EXPECT_EQ(stage.audio(clip), std::nullopt);
    writeCAF(layout.audioCAF(clip.id), std::vector<float>(1600, 0.5f), 16000);
    // 1600 samples at 16 kHz need no resampling, and the CAF is read directly without a call to
    // the converter.
    EXPECT_EQ(stage.audio(clip)->size(), 1600u);
    EXPECT_TRUE(source->destinations.empty());

    // The proxy wins over the analysis audio, through a converted file.
    std::filesystem::create_directories(layout.proxyFolder(clip.id));
    // The content doesn't matter, as the fake source never opens its input; the file just has to
    // exist.
    std::ofstream(layout.audioProxy(clip.id)) << "m4a";
    // The length tells which file was read: the analysis audio would give 1600 samples, the
    // converted proxy gives 48000 / 3 = 16000.
    EXPECT_EQ(stage.audio(clip)->size(), 16000u);
    ASSERT_EQ(source->destinations.size(), 1u);
    EXPECT_TRUE(source->destinations[0].filename().string().starts_with("tarnix-sync-42-"));
    EXPECT_EQ(source->destinations[0].extension(), ".caf");
    EXPECT_EQ(source->destinations[0].filename().string().size(), std::string("tarnix-sync-42-.caf").size() + 36);
    EXPECT_FALSE(leftoverSyncFiles(dir / "tmp"));

    source->outcome = ProxyAudioSource::Outcome::noTrack;
    // The analysis audio from above is still on disk, so this also shows that a proxy without a
    // track doesn't fall back to it.
    EXPECT_EQ(stage.audio(clip), std::nullopt);
    EXPECT_FALSE(leftoverSyncFiles(dir / "tmp"));
    source->outcome = ProxyAudioSource::Outcome::fails;
    // The error reaches the caller, but the half-written file must be gone by then.
    EXPECT_THROW(stage.audio(clip), std::runtime_error);
    EXPECT_FALSE(leftoverSyncFiles(dir / "tmp"));
    // Entries 1 and 2 are the conversion without a track and the failed one; each conversion gets
    // a folder of its own.
    EXPECT_NE(source->destinations[1].parent_path(), source->destinations[2].parent_path());
}

TEST(SyncStageTest, SampleCacheDropsTheOldestFirst) {
    SampleCache cache;
    // The budget counts samples. Two clips of 4 use 8; one of 11 could never fit, so it is refused
    // without pushing anything out. One of 5 would make 13, so clip 1, the oldest, goes and 4 + 5
    // = 9 remain.
    cache.budget = 10;
    cache.insert(ClipID(1), std::vector<float>(4));
    cache.insert(ClipID(2), std::vector<float>(4));
    cache.insert(ClipID(3), std::vector<float>(11));
    EXPECT_EQ(cache.used, 8);
    cache.insert(ClipID(3), std::vector<float>(5));
    EXPECT_EQ(cache.used, 9);
    EXPECT_FALSE(cache.entries.contains(ClipID(1)));
    EXPECT_TRUE(cache.entries.contains(ClipID(2)));
}

// A project of clips whose analysis audio lies in the studio's Audio folder.
struct SyncProject : testing::StudioService {
    // Declaration order matters: the base has built the studio before this reference binds to it,
    // and the project is created through the reference.
    StudioStore& store = *studio.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // Without sound the clip is recorded as having no audio, its audio state is left alone and no
    // CAF is written. The duration is stored as given and not worked out from the samples, so
    // callers must keep the two in step.
    ClipID addCamera(const std::string& name, std::optional<std::vector<float>> sound, double duration,
                     MediaKind kind = MediaKind::video) {
        const ClipID id = addClip(store, project, "/shoot/" + name, std::nullopt, kind, 1)->id;
        updateClipProbe(store, id, duration, 25, 1920, 1080, kind, sound.has_value(), std::nullopt, std::nullopt);
        setIndexState(store, id, IndexState::indexed, std::nullopt);
        if (sound) {
            setAudioState(store, id, IndexState::indexed, std::nullopt);
            writeCAF(studio.proxy.audioCAF(id), *sound, 16000);
        }
        return id;
    }
};

// Waits, a minute at most, until the stage has nothing left to do.
void waitUntilIdle(SyncStage& stage) {
    // Running out of time isn't reported here, so callers check isIdle themselves afterwards.
    const auto givenUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stage.isIdle() && std::chrono::steady_clock::now() < givenUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(SyncPassTest, AnEmptyProjectRecordsItsTiming) {
    SyncProject shoot;
    const SyncPass pass = shoot.studio.sync.syncStage.pass(shoot.project);
    // The elapsed time can't be predicted, so it is compared with itself while the counts must be
    // zero.
    EXPECT_EQ(pass, (SyncPass{shoot.project, 0, 0, 0, 0, 0, 0, 0, 0, pass.seconds}));
    const std::vector<RecentTiming> timings = recentTimings(shoot.store, "index_sync", 5);
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[0].detail, "clips=0 pairs=0 groups=0 synced=0");
}

TEST(SyncPassTest, ClipsThatHeardTheSameSoundShareAClock) {
    SyncProject shoot;
    const std::vector<float> track = burstTrack(50, 21);
    const ClipID wide = shoot.addCamera("A001.mov", slice(track, 0, 16000 * 45), 45);
    // Starts 80000 samples, or 5 seconds, into the track that wide hears from its beginning; that
    // is the offset expected below.
    const ClipID close = shoot.addCamera("B001.mov", slice(track, 16000 * 5, 16000 * 30), 30);
    const ClipID other = shoot.addCamera("C001.mov", burstTrack(20, 22), 20);
    const ClipID missing = shoot.addCamera("D001.mov", std::nullopt, 20);
    // Claims to have indexed audio although addCamera wrote no file, so reading it has to fail.
    setHasAudio(shoot.store, missing, true);
    setAudioState(shoot.store, missing, IndexState::indexed, std::nullopt);
    const ClipID pendingAudio = shoot.addCamera("E001.mov", std::nullopt, 20);
    // Has audio whose own state was never set to indexed, so the pass must leave it waiting
    // instead of failing it.
    setHasAudio(shoot.store, pendingAudio, true);
    // Another process works on the unrelated clip; it holds up nothing else.
    claimClip(shoot.store, other, IndexerID{"other", 1}, Date::now());

    const SyncPass pass = shoot.studio.sync.syncStage.pass(shoot.project);
    EXPECT_EQ(pass.clips, 3);
    EXPECT_EQ(pass.pairs, 1);
    EXPECT_EQ(pass.confident, 1);
    EXPECT_EQ(pass.groups, 1);
    EXPECT_EQ(pass.synced, 2);
    EXPECT_EQ(pass.failed, 1);
    EXPECT_EQ(pass.busy, 1);

    const std::vector<ClipSync> rows = syncsIn(shoot.store, shoot.project);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], ClipSync::reference(wide));
    EXPECT_EQ(rows[1].clipID, close);
    // The tolerance is one sample at 16 kHz, 62.5 microseconds.
    EXPECT_NEAR(rows[1].offset, 5, 1.0 / 16000);
    EXPECT_NEAR(rows[1].rate, 1, 1e-9);
    EXPECT_EQ(syncState(shoot.store, wide), SyncState::indexed);
    EXPECT_EQ(syncState(shoot.store, missing), SyncState::failed);
    // Being held by another process or waiting for audio isn't a failure, so both clips stay
    // pending.
    EXPECT_EQ(syncState(shoot.store, other), SyncState::pending);
    EXPECT_EQ(syncState(shoot.store, pendingAudio), SyncState::pending);
    // The pass let go of every claim it took.
    EXPECT_TRUE(claimClip(shoot.store, wide, IndexerID{"after", 2}, Date::now()));
}

// The pass reads one clip's sound at a time under the clip's claim, noted
// as read, so that an end of the process during the read counts against
// that clip alone; the claim and the note go once the read is done. A clip
// another process holds is read unclaimed.
TEST(SyncPassTest, EachClipsSoundIsReadUnderItsClaimAndMarkedOneAtATime) {
    SyncProject shoot;
    auto source = std::make_shared<ProxyAudioSource>();
    SyncStage stage(
        shoot.studio.store, source, shoot.studio.proxy, [] { return false; }, std::chrono::milliseconds(5));
    std::vector<ClipID> clips;
    for (const char* name : {"A001.mov", "B001.mov", "C001.mov"}) {
        clips.push_back(shoot.addCamera(name, burstTrack(10, 3), 10));
        std::filesystem::create_directories(shoot.studio.proxy.proxyFolder(clips.back()));
        // An audio proxy wins over the analysis audio, so its presence sends each read through
        // extractAudio and thus through the hook below.
        std::ofstream(shoot.studio.proxy.audioProxy(clips.back())) << "m4a";
    }
    stage.access = std::make_shared<ClipAccess>(shoot.studio.store);
    claimClip(shoot.store, clips[2], IndexerID{"other", 1}, Date::now());
    // Lists a clip if this stage's token holds its claim and a 'sync' note exists for its path, so
    // a missing claim or a missing note both show up as an absent id.
    const auto markedNow = [&] {
        return shoot.store.connection()->int64Column(
            "SELECT clip.id FROM clip JOIN read_note ON read_note.path = clip.path AND read_note.reader = 'sync' "
            "WHERE clip.indexer = ? ORDER BY clip.id",
            {stage.me.token});
    };
    std::vector<std::vector<std::int64_t>> marked;
    // Runs inside extractAudio, which makes it a view of the store in the middle of a read.
    source->converting = [&] { marked.push_back(markedNow()); };

    stage.pass(shoot.project);
    // Each of the first two reads sees its own clip alone, so the previous claim and note were
    // already gone. The third sees nothing, as another process holds that clip, yet its sound was
    // still read.
    EXPECT_EQ(marked, (std::vector<std::vector<std::int64_t>>{{clips[0].raw}, {clips[1].raw}, {}}));
    // Adds the number of remaining notes to the number of claims not held by 'other'; the sum is 0
    // only if both are.
    EXPECT_EQ(shoot.store.connection()->int64Column("SELECT (SELECT count(*) FROM read_note) + count(*) FROM clip "
                                                    "WHERE indexer IS NOT NULL AND indexer <> 'other'"),
              std::vector<std::int64_t>{0});
}

TEST(SyncPassTest, AHandSetSyncOntoASilentCameraSurvivesABackgroundPass) {
    SyncProject shoot;
    const ClipID silent = shoot.addCamera("SILENT.mov", std::nullopt, 60);
    const ClipID sound = shoot.addCamera("SOUND.mov", burstTrack(30, 5), 30);
    // The silent camera has no sound to match, so a pass could not work this placement out again
    // if it dropped the rows.
    setSync(shoot.studio, sound, silent, 12, 1);
    const std::vector<ClipSync> before = syncsIn(shoot.store, shoot.project);
    ASSERT_EQ(before.size(), 2u);

    shoot.studio.sync.syncStage.enqueue({shoot.project});
    waitUntilIdle(shoot.studio.sync.syncStage);
    ASSERT_TRUE(shoot.studio.sync.syncStage.isIdle());
    EXPECT_EQ(syncsIn(shoot.store, shoot.project), before);
    // Proves that a pass really ran, so the unchanged rows aren't just the result of nothing
    // happening.
    EXPECT_EQ(recentTimings(shoot.store, "index_sync", 5).size(), 1u);
}

TEST(SyncStageTest, BackgroundPassesWaitForTheIndexer) {
    SyncProject shoot;
    // Both are atomic because the stage asks from its own thread. They are declared before the
    // stage, so they outlive it and the lambda's references stay valid until it is destroyed.
    std::atomic<bool> indexing = true;
    std::atomic<int> asked = 0;
    SyncStage stage(
        shoot.studio.store, shoot.studio.adapters.media, shoot.studio.proxy,
        [&] {
            ++asked;
            return indexing.load();
        },
        std::chrono::milliseconds(5));
    stage.enqueue({});
    EXPECT_TRUE(stage.isIdle());
    stage.enqueue({shoot.project, shoot.project});
    // Repeats within one call and across calls collapse into a single queue entry. This can be
    // checked because the indexer is still reported as busy, which keeps the project queued.
    stage.enqueue({shoot.project});
    EXPECT_EQ(stage.snapshot().queue, std::vector<ProjectID>{shoot.project});
    while (asked < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The stage has asked at least three times by now and must still be waiting, with no pass
    // recorded.
    EXPECT_FALSE(stage.isIdle());
    EXPECT_TRUE(recentTimings(shoot.store, "index_sync", 5).empty());
    indexing = false;
    waitUntilIdle(stage);
    EXPECT_TRUE(stage.isIdle());
    // One timing for three requests shows that the repeats didn't lead to further passes.
    EXPECT_EQ(recentTimings(shoot.store, "index_sync", 5).size(), 1u);
}

} // namespace
} // namespace tarnix
