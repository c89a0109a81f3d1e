#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/footage/add_media.h"
#include "core/footage/file_settling.h"
#include "core/footage/reachability.h"
#include "core/indexing/copy_wait.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/progress.h"
#include "core/service/resume_indexing.h"
#include "core/sync/syncing_state.h"
#include "store/annotations.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/frames.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/transcripts.h"
#include "support/deadline.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_embedder.h"
#include "support/footage_fixture.h"
#include "support/index_events.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Movies and recorders' sound files in a made-up format that behaves as a
// camera's under a copy: the index ("IDX<seconds>") stands at the start of
// an mp4 and at the end of a mov, and every second of pictures or sound is
// 1000 bytes of 'x'. A probe reads the length from the index, as a demuxer
// does, and fails while there is none; a wav is as long as the sound
// written, as a recorder that writes its header's length with each burst
// leaves it. Pictures decode only as far as the bytes written, silently, as
// a decoder reaching the end of a file does, and the sound decoded is the
// file as it is. Reads of pictures from files whose names hold "broken" fail.
class CopiedSource final : public testing::FakeMediaSource {
public:
    CopiedSource() : FakeMediaSource({"mp4", "mov", "wav"}) {}

    // The next read of a file's pictures appends that many bytes to it, as
    // a copy going on would, and fails.
    mutable std::atomic<int> growDuringRead = 0;

    // Runs once, as the next read of pictures has begun.
    void whileNextRead(std::function<void()> during) {
        std::lock_guard lock(mutex_);
        during_ = std::move(during);
    }

    MediaKind kind(const fs::path& file) const override {
        return file.extension() == ".wav" ? MediaKind::audio : MediaKind::video;
    }
    ClipProbe probe(const fs::path& file) const override {
        noteRead(file);
        ClipProbe probe;
        const std::string bytes = read(file);
        probe.kind = kind(file);
        probe.duration = probe.kind == MediaKind::audio ? seconds(bytes) : indexOf(bytes);
        probe.hasAudio = true;
        if (probe.kind == MediaKind::video) {
            probe.fps = 25;
            probe.width = 16;
            probe.height = 16;
        }
        return probe;
    }
    // A take with a word has sound.
    bool extractAudio(const fs::path& file, const fs::path& destination) const override {
        if (read(file).find("SAY ") == std::string::npos) return false;
        fs::copy_file(file, destination, fs::copy_options::overwrite_existing);
        return true;
    }
    std::optional<DataEnd> frames(const fs::path& file, const std::vector<double>& times, std::int64_t, double,
                                  const FrameSink& sink) const override {
        noteRead(file);
        const std::string bytes = read(file);
        std::function<void()> during;
        {
            std::lock_guard lock(mutex_);
            during = std::exchange(during_, nullptr);
        }
        if (during) during();
        if (const int more = growDuringRead.exchange(0); more > 0) {
            std::ofstream(file, std::ios::app) << std::string(more, 'x');
            throw std::runtime_error("a packet ends early");
        }
        if (file.filename().string().find("broken") != std::string::npos)
            throw std::runtime_error("invalid data found when processing input");
        const double pictures = seconds(bytes);
        for (double time : times) {
            if (time >= pictures) return DataEnd{pictures, pictures};
            if (!sink(SampledFrame{time, Picture(16, 16, 90, 90, 90)})) return std::nullopt;
            std::lock_guard lock(mutex_);
            double& through = readThrough_[file.filename().string()];
            through = std::max(through, time);
        }
        return std::nullopt;
    }
    Picture picture(const fs::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(16, 16, 90, 90, 90);
    }

    // The latest picture time any read of the file reached.
    double readThrough(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = readThrough_.find(name);
        return found == readThrough_.end() ? -1 : found->second;
    }
    // When the file was last probed or its pictures read, if ever.
    std::optional<std::chrono::system_clock::time_point> lastReadAt(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = lastReadAt_.find(name);
        return found == lastReadAt_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    void noteRead(const fs::path& file) const {
        std::lock_guard lock(mutex_);
        lastReadAt_[file.filename().string()] = std::chrono::system_clock::now();
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("no such file");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static double seconds(const std::string& bytes) {
        return static_cast<double>(std::count(bytes.begin(), bytes.end(), 'x')) / 1000;
    }
    static double indexOf(const std::string& bytes) {
        const std::size_t at = bytes.find("IDX");
        if (at == std::string::npos) throw std::runtime_error("moov atom not found");
        return std::stod(bytes.substr(at + 3));
    }

    mutable std::mutex mutex_;
    mutable std::function<void()> during_;
    mutable std::map<std::string, double> readThrough_;
    mutable std::map<std::string, std::chrono::system_clock::time_point> lastReadAt_;
};

// Hears what CopiedSource decodes: a take's word ("SAY <word>" in its
// file) spoken in its last second heard, and an engine through every second.
class HeardAudio final : public testing::QuietAudio {
public:
    std::vector<TranscriptSegment> transcribeIn(const fs::path& audio, ClipID clip, const std::optional<std::string>&,
                                                std::stop_token) const override {
        const auto [word, seconds] = heard(audio);
        {
            std::lock_guard lock(mutex_);
            words_.push_back(word);
        }
        if (word.empty() || seconds < 1) return {};
        const TimeRange said{seconds - 1, seconds};
        return {TranscriptSegment{clip, said, word, {TranscriptWord{said, word}}}};
    }
    std::vector<SoundEvent> classifySounds(const fs::path& audio, ClipID clip) const override {
        std::vector<SoundEvent> sounds;
        for (double second = 0; second + 1 <= heard(audio).second; ++second)
            sounds.push_back(SoundEvent{clip, {second, second + 1}, "engine", 0.9});
        return sounds;
    }

    // The words of every take heard, in order.
    std::vector<std::string> wordsHeard() const {
        std::lock_guard lock(mutex_);
        return words_;
    }

private:
    static std::pair<std::string, double> heard(const fs::path& audio) {
        std::ifstream in(audio, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const std::size_t at = bytes.find("SAY ");
        const std::string word = at == std::string::npos ? "" : bytes.substr(at + 4, bytes.find('\n', at) - at - 4);
        return {word, static_cast<double>(std::count(bytes.begin(), bytes.end(), 'x')) / 1000};
    }

    mutable std::mutex mutex_;
    mutable std::vector<std::string> words_;
};

// How a copy writes: steadily, never pausing as long as the indexer's look
// interval; or in bursts, as a card reader or a muxer that buffers does,
// pausing longer than the real look interval between them, though less than
// the settle time.
enum class Pace { steady, bursts };
constexpr auto burstPause = 2200ms;

// Writes like a copy from a card: now and then a little, at its pace,
// until told to finish; then the rest, and a mov's index last.
class SlowCopy {
public:
    SlowCopy(std::vector<fs::path> files, int seconds, Pace pace = Pace::steady)
        : files_(std::move(files)), seconds_(seconds), pace_(pace) {
        for (const fs::path& file : files_) {
            fs::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary);
            if (file.extension() == ".mp4") out << "IDX" << seconds_ << "\n";
        }
        writer_ = std::jthread([this](std::stop_token stop) { write(stop); });
    }
    ~SlowCopy() { finish(); }

    void finish() {
        finishing_ = true;
        if (writer_.joinable()) writer_.join();
    }

private:
    void append(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::app | std::ios::binary) << bytes;
    }
    void write(std::stop_token stop) {
        std::int64_t written = 0;
        const std::int64_t total = 1000 * static_cast<std::int64_t>(seconds_);
        const std::int64_t burst = pace_ == Pace::bursts ? 300 : 1;
        while (written < total && !stop.stop_requested()) {
            const std::int64_t step = std::min<std::int64_t>(finishing_ ? 200 : burst, total - written);
            for (const fs::path& file : files_) append(file, std::string(static_cast<std::size_t>(step), 'x'));
            written += step;
            const auto pause = pace_ == Pace::bursts ? burstPause : 20ms;
            for (auto slept = 0ms; slept < pause && !finishing_; slept += 20ms) std::this_thread::sleep_for(20ms);
            if (finishing_) std::this_thread::sleep_for(20ms);
        }
        for (const fs::path& file : files_)
            if (file.extension() == ".mov") append(file, "\nIDX" + std::to_string(seconds_));
    }

    const std::vector<fs::path> files_;
    const int seconds_;
    const Pace pace_;
    std::atomic<bool> finishing_ = false;
    std::jthread writer_;
};

// A studio that indexes what is added to it on the startup disk: it reads a
// file once a look a second after the last finds it unchanged, and takes
// what it read as final once the file has stood still for five seconds,
// longer than the writers here pause. Every file a test writes is young for
// that long, as a card's files are while they are copied.
struct CopyWaitTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    static constexpr double settleTime = 5;

    std::shared_ptr<CopiedSource> media = std::make_shared<CopiedSource>();
    std::shared_ptr<HeardAudio> audio = std::make_shared<HeardAudio>();
    testing::StudioService service{adapters(), quickCopies()};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const fs::path card = service.dir / "card";
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;

    StudioAdapters adapters() const {
        StudioAdapters made = testing::indexingAdapters(media);
        made.audio = audio;
        return made;
    }

    static IndexerOptions quickCopies() {
        IndexerOptions options;
        options.copies = {.settleTime = settleTime, .lookInterval = 1};
        return options;
    }

    IndexingClip rowOf(ClipID id) {
        const IndexingReport report = indexing(studio, std::nullopt);
        return *std::find_if(report.clips.begin(), report.clips.end(),
                             [&](const IndexingClip& row) { return row.clip == id; });
    }

    std::vector<ClipID> idsOf(const std::vector<Clip>& clips) {
        std::vector<ClipID> ids;
        for (const Clip& added : clips) ids.push_back(added.id);
        return ids;
    }

    // A movie or sound file of the given length, written now as far as
    // `written` seconds of it; with a word, the take's, a take with sound.
    fs::path writeMovie(const fs::path& file, int seconds, std::optional<int> written = std::nullopt,
                        const std::string& word = "") {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << "IDX" << seconds << "\n"
            << (word.empty() ? "" : "SAY " + word + "\n")
            << std::string(static_cast<std::size_t>(1000 * written.value_or(seconds)), 'x');
        return file;
    }

    // Until the young reads stand and the sync pass, asked for on the main
    // thread once a sound is heard, has read the sounds, which it holds the
    // clips for.
    void awaitQuiet() {
        service.queue.drain();
        ASSERT_TRUE(testing::drainUntil(
            service.queue, [&] { return !watchesYoungReads(studio.indexer) && studio.sync.syncStage.isIdle(); }));
    }

    void awaitSetBack(ClipID id) {
        const testing::Deadline deadline(60s);
        while (clip(store, id)->indexState == IndexState::indexed && !deadline.token().stop_requested())
            std::this_thread::sleep_for(50ms);
        ASSERT_EQ(clip(store, id)->indexState, IndexState::pending) << "set back once its file is written again";
    }
};

struct CopyPaceTest : CopyWaitTest, ::testing::WithParamInterface<Pace> {};

// In bursts, a look finds each file still between them and it is read: the
// mov, its index not yet written, fails to read, and the mp4 reads as far
// as it is written. Neither may stand.
TEST_P(CopyPaceTest, ACardAddedWhileItIsCopiedIsIndexedWholeOnceItsFilesAreWritten) {
    SlowCopy copy({card / "A001.mp4", card / "A002.mov"}, 4, GetParam());
    IndexEventStream stream = events(studio.indexer);
    const std::vector<ClipID> clips = idsOf(addMedia(studio, {card}, shoot));
    ASSERT_EQ(clips.size(), 2u);

    // Both wait while the copy runs, said so on their rows, neither failed;
    // in bursts, once each was read between them.
    const testing::Deadline deadline(60s);
    std::vector<IndexEvent> gathered;
    const auto tried = [&](ClipID id) {
        return std::ranges::any_of(testing::eventsOf<IndexEvent::Started>(gathered),
                                   [&](const IndexEvent::Started& started) { return started.clip.id == id; });
    };
    const auto waiting = [&] {
        return std::all_of(clips.begin(), clips.end(),
                           [&](ClipID id) { return rowOf(id).copying && (GetParam() == Pace::steady || tried(id)); });
    };
    while (!waiting())
        if (std::optional<IndexEvent> event = stream.next(deadline.token()))
            gathered.push_back(*event);
        else
            break;
    for (const ClipID id : clips) {
        const IndexingClip row = rowOf(id);
        EXPECT_TRUE(row.copying);
        EXPECT_EQ(row.group, IndexingGroup::next);
        EXPECT_EQ(row.reason, std::nullopt);
        EXPECT_EQ(clip(store, id)->indexState, IndexState::pending);
    }
    EXPECT_FALSE(isIdle(studio.indexer)) << "a card still being copied is work to come";

    copy.finish();
    for (const IndexEvent& event : testing::gatherUntilIdle(stream, 60s)) gathered.push_back(event);
    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(gathered).empty());
    EXPECT_TRUE(failedClips(store, std::nullopt).empty());
    for (const ClipID id : clips) {
        const Clip indexed = *clip(store, id);
        EXPECT_EQ(indexed.indexState, IndexState::indexed) << indexed.filename;
        EXPECT_EQ(indexed.duration, 4) << indexed.filename;
        EXPECT_GE(media->readThrough(indexed.filename), 3.5) << indexed.filename << ": pictures of the whole file";
        EXPECT_FALSE(rowOf(id).copying);
    }
}

INSTANTIATE_TEST_SUITE_P(EachPace, CopyPaceTest, ::testing::Values(Pace::steady, Pace::bursts),
                         [](const ::testing::TestParamInfo<Pace>& pace) {
                             return pace.param == Pace::steady ? "steady" : "bursts";
                         });

TEST_F(CopyWaitTest, AReadThatFailsAsTheFileGrowsIsTriedAgainOnceItSettles) {
    // Its index first, a third of its pictures still to come.
    writeMovie(card / "A001.mp4", 3, 2);
    media->growDuringRead = 1000;
    IndexEventStream stream = events(studio.indexer);
    const std::vector<ClipID> clips = idsOf(addMedia(studio, {card}, shoot));
    const std::vector<IndexEvent> gathered = testing::gatherUntilIdle(stream, 60s);

    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(gathered).empty());
    EXPECT_TRUE(failedClips(store, std::nullopt).empty());
    const Clip indexed = *clip(store, clips.at(0));
    EXPECT_EQ(indexed.indexState, IndexState::indexed);
    EXPECT_GE(media->readThrough("A001.mp4"), 2.5) << "the pictures the copy added";
}

// A file read young and written again is the same take read further: it is
// read again from the start once it settles, and what the user made on the
// young read's shots, before and after it was set back, moves onto the new
// shots at the same clip times.
TEST_F(CopyWaitTest, AFileThatGrowsAfterItsReadIsReadWholeWithTheUsersWorkOnIt) {
    const fs::path movie = writeMovie(card / "A001.mp4", 3, 2);
    IndexEventStream stream = events(studio.indexer);
    const ClipID added = idsOf(addMedia(studio, {card}, shoot)).at(0);
    testing::gatherUntilIdle(stream, 60s);
    ASSERT_EQ(clip(store, added)->indexState, IndexState::indexed);
    const ShotID young = shots(store, added).at(0).id;
    const Stack stack = insertStack(store, shoot, "Selects", std::nullopt);
    const Range select = insertRange(store, stack.id, young, {0.5, 1.5}, std::nullopt, std::nullopt, std::nullopt);
    const Annotation before = insertAnnotation(store, young, TimeRange{0.2, 0.8}, "the gull");
    setShotsRejected(store, {young}, true);

    std::ofstream(movie, std::ios::app) << std::string(1000, 'x');
    awaitSetBack(added);
    IndexEventStream again = events(studio.indexer);
    const Annotation after = insertAnnotation(store, young, TimeRange{1.0, 1.2}, "the boat");
    testing::gatherUntilIdle(again, 60s);

    const Clip whole = *clip(store, added);
    EXPECT_EQ(whole.indexState, IndexState::indexed);
    EXPECT_FALSE(keptFile(store, added)->changed);
    EXPECT_GE(media->readThrough("A001.mp4"), 2.5) << "the pictures written after the first read";
    const std::vector<Shot> now = shots(store, added);
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(shot(store, young), std::nullopt) << "the young read's shots were replaced";
    const std::vector<Range> selects = ranges(store, stack.id);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].id, select.id);
    EXPECT_EQ(selects[0].range, (TimeRange{0.5, 1.5}));
    EXPECT_EQ(shot(store, selects[0].shotID)->clipID, added);
    for (const Annotation& note : {before, after}) {
        const std::optional<Annotation> kept = annotation(store, note.id);
        ASSERT_TRUE(kept) << note.text;
        EXPECT_EQ(kept->range, note.range);
        EXPECT_EQ(shot(store, kept->shotID)->clipID, added);
    }
    EXPECT_TRUE(now.front().rejected);
}

// A recorder's file is read young too, and its shots are cut from its sound:
// heard whole once it has grown, the note made on the young read's shot
// moves onto shots over its whole length.
TEST_F(CopyWaitTest, ASoundFileThatGrowsAfterItsReadIsHeardWholeWithTheUsersWorkOnIt) {
    const fs::path wav = writeMovie(card / "REC001.wav", 9, 2, "gull");
    IndexEventStream stream = events(studio.indexer);
    const ClipID added = idsOf(addMedia(studio, {card}, shoot)).at(0);
    testing::gatherUntilIdle(stream, 60s);
    ASSERT_EQ(clip(store, added)->audioState, IndexState::indexed);
    const std::vector<Shot> young = shots(store, added);
    ASSERT_FALSE(young.empty());
    ASSERT_LE(young.back().range.end, 2) << "the young read hears what was written";
    const Annotation note = insertAnnotation(store, young.front().id, TimeRange{0.5, 1}, "the gull");

    std::ofstream(wav, std::ios::app) << std::string(7000, 'x');
    awaitSetBack(added);
    IndexEventStream again = events(studio.indexer);
    testing::gatherUntilIdle(again, 60s);

    const Clip whole = *clip(store, added);
    EXPECT_EQ(whole.audioState, IndexState::indexed);
    EXPECT_EQ(whole.duration, 9);
    EXPECT_FALSE(keptFile(store, added)->changed) << "the same take, heard further";
    const std::vector<Shot> now = shots(store, added);
    ASSERT_FALSE(now.empty());
    EXPECT_EQ(now.back().range.end, 9) << "shots over the whole take";
    EXPECT_EQ(shot(store, young.front().id), std::nullopt) << "the young read's shots were replaced";
    const std::optional<Annotation> kept = annotation(store, note.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->range, note.range);
    EXPECT_EQ(shot(store, kept->shotID)->clipID, added);
    const std::vector<TranscriptSegment> words = transcript(store, added);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].range, (TimeRange{8, 9})) << "heard to its end";
}

// The user works on a first read's shots while the read still takes their
// keyframes, and the copy writes on meanwhile: the read that finds the file
// changed is read again whole with that work carried onto its shots, as
// work on a read that stood would be.
TEST_F(CopyWaitTest, WorkOnTheShotsOfAReadThatFindsItsFileWrittenMeanwhileIsCarried) {
    const fs::path movie = writeMovie(card / "A001.mp4", 3, 2);
    const Stack stack = insertStack(store, shoot, "Selects", std::nullopt);
    std::optional<Range> select;
    std::optional<Annotation> note;
    // At the first read of pictures once the shots are written.
    std::function<void()> workOnShots = [&] {
        const std::vector<Clip> added = clipsIn(store, shoot);
        const std::vector<Shot> made = added.empty() ? std::vector<Shot>{} : shots(store, added.front().id);
        if (made.empty()) return media->whileNextRead(workOnShots);
        select = insertRange(store, stack.id, made.front().id, {0.5, 1.5}, std::nullopt, std::nullopt, std::nullopt);
        note = insertAnnotation(store, made.front().id, TimeRange{0.2, 0.8}, "the gull");
        std::ofstream(movie, std::ios::app) << std::string(1000, 'x');
    };
    media->whileNextRead(workOnShots);
    const ClipID added = idsOf(addMedia(studio, {card}, shoot)).at(0);
    const testing::Deadline deadline(60s);
    while (!(clip(store, added)->indexState == IndexState::indexed && media->readThrough("A001.mp4") >= 2.5) &&
           !deadline.token().stop_requested())
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(select) << "the read wrote no shots";
    ASSERT_EQ(clip(store, added)->indexState, IndexState::indexed);
    EXPECT_GE(media->readThrough("A001.mp4"), 2.5) << "read whole";
    const std::vector<Range> selects = ranges(store, stack.id);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].range, (TimeRange{0.5, 1.5}));
    EXPECT_EQ(shot(store, selects[0].shotID)->clipID, added);
    const std::optional<Annotation> kept = annotation(store, note->id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->range, (TimeRange{0.2, 0.8}));
    EXPECT_FALSE(keptFile(store, added)->changed);
}

// Its first read comes once a look finds it still, but a writer may only
// have paused: the read that fails it comes once it has stood still for the
// settle time.
TEST_F(CopyWaitTest, ABrokenFileJustWrittenFailsOnceItHasStoodStillForTheSettleTime) {
    const fs::path movie = writeMovie(card / "broken.mp4", 2);
    IndexEventStream stream = events(studio.indexer);
    const std::vector<ClipID> clips = idsOf(addMedia(studio, {card}, shoot));
    const std::vector<IndexEvent> gathered = testing::gatherUntilIdle(stream, 60s);

    ASSERT_EQ(testing::eventsOf<IndexEvent::Failed>(gathered).size(), 1u);
    EXPECT_EQ(clip(store, clips.at(0))->indexState, IndexState::failed);
    EXPECT_FALSE(rowOf(clips.at(0)).copying);
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(movie));
    EXPECT_GE(std::chrono::duration<double>(media->lastReadAt("broken.mp4").value() - written).count(), settleTime);
}

TEST_F(CopyWaitTest, AChangeSeenWhileTheClipIsHeldIsIndexedOnceItIsFree) {
    const fs::path movie = writeMovie(card / "A001.mp4", 2);
    IndexEventStream stream = events(studio.indexer);
    const ClipID id = idsOf(addMedia(studio, {card}, shoot)).at(0);
    testing::gatherUntilIdle(stream, 60s);

    // Held as a sync pass holds the clips it writes, while the file is
    // copied over by a longer take and the folder relinked.
    const IndexerID pass{"sync-pass", static_cast<std::int32_t>(::getpid())};
    ASSERT_TRUE(claimClip(store, id, pass, Date::now()));
    writeMovie(movie, 3);
    relink(studio, card);
    service.queue.drain();
    EXPECT_EQ(clip(store, id)->duration, 2) << "a held clip is not reset under its holder";

    releaseClip(store, id, pass);
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return studio.background.idle(); }));
    service.queue.drain();
    testing::gatherUntilIdle(stream, 60s);
    const Clip again = *clip(store, id);
    EXPECT_EQ(again.indexState, IndexState::indexed);
    EXPECT_EQ(again.duration, 3);
}

using testing::LookRoad;

struct ChangedFileTest : CopyWaitTest, ::testing::WithParamInterface<LookRoad> {
    void lookAgain(LookRoad road) {
        testing::lookAgainBy(studio, road, card, shoot);
        // What the look hands back to the main thread has run.
        ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return studio.background.idle(); }));
        service.queue.drain();
    }
};

TEST_P(ChangedFileTest, AClipWhoseFileChangedSinceItWasIndexedIsIndexedAgainFromTheNewFile) {
    const fs::path movie = writeMovie(card / "A001.mp4", 2);
    IndexEventStream stream = events(studio.indexer);
    const std::vector<ClipID> clips = idsOf(addMedia(studio, {card}, shoot));
    testing::gatherUntilIdle(stream, 60s);
    const ClipID id = clips.at(0);
    ASSERT_EQ(clip(store, id)->duration, 2);

    lookAgain(GetParam());
    EXPECT_TRUE(isIdle(studio.indexer)) << "an unchanged file is not indexed again";
    EXPECT_EQ(clip(store, id)->indexState, IndexState::indexed);

    // Copied over by a longer take of the same name.
    writeMovie(movie, 3);
    lookAgain(GetParam());
    testing::gatherUntilIdle(stream, 60s);
    const Clip again = *clip(store, id);
    EXPECT_EQ(again.indexState, IndexState::indexed);
    EXPECT_EQ(again.duration, 3);
    EXPECT_GE(media->readThrough("A001.mp4"), 2.5);
}

// The look found no work and set the clip back; the user worked on its old
// shots before the read came: the read finds the work and leaves the clip as
// the look would have, its shots kept and said changed.
TEST_P(ChangedFileTest, AReplacedTakeWorkedOnWhileItWaitsForItsReadKeepsItsShots) {
    const fs::path movie = writeMovie(card / "A001.mp4", 2);
    IndexEventStream stream = events(studio.indexer);
    const ClipID id = idsOf(addMedia(studio, {card}, shoot)).at(0);
    testing::gatherUntilIdle(stream, 60s);
    const std::vector<Shot> read = shots(store, id);
    ASSERT_FALSE(read.empty());

    setIndexingPaused(studio, true);
    writeMovie(movie, 3);
    lookAgain(GetParam());
    ASSERT_EQ(clip(store, id)->indexState, IndexState::pending) << "no work on it when the look came";
    const Annotation note = insertAnnotation(store, read.front().id, TimeRange{0.5, 1}, "the gull");
    setIndexingPaused(studio, false);
    testing::gatherUntilIdle(stream, 60s);

    EXPECT_EQ(clip(store, id)->indexState, IndexState::indexed);
    EXPECT_EQ(shots(store, id), read);
    EXPECT_EQ(annotation(store, note.id), note);
    EXPECT_TRUE(keptFile(store, id)->changed);
    EXPECT_EQ(rowOf(id).changed, "A001.mp4 changed since it was indexed");
    // The next look still finds other content than the shots were cut from.
    lookAgain(GetParam());
    EXPECT_TRUE(isIdle(studio.indexer));
    EXPECT_TRUE(keptFile(store, id)->changed);
    EXPECT_EQ(shots(store, id), read);
}

INSTANTIATE_TEST_SUITE_P(EachRoad, ChangedFileTest,
                         ::testing::Values(LookRoad::relink, LookRoad::driveBack, LookRoad::addedAgain,
                                           LookRoad::relaunch));

// When the user's work on a take's shots came, against the relaunch that
// finds the take replaced by another of its name: before it (the look keeps
// the clip as it is), after it set the clip back (before the read, or while
// the read takes the new take's pictures), or not at all.
enum class WorkMade { beforeTheLook, whileItWaits, duringTheRead, never };

struct ReplacedTake {
    const char* name;
    const char* file;
    WorkMade work;
};

void PrintTo(const ReplacedTake& c, std::ostream* out) { *out << c.name; }

struct ReplacedTakeTest : CopyWaitTest, ::testing::WithParamInterface<ReplacedTake> {};

// Kept for the work on it, a clip keeps everything read from the take its
// shots were cut from, whichever road kept it: its words, its sounds and
// its length stay that take's, and nothing reads the new one until the
// user's own reindex. Without work it becomes the new take in full.
TEST_P(ReplacedTakeTest, AReplacedTakeKeptForTheUsersWorkKeepsAllThatWasReadOfIt) {
    const ReplacedTake& c = GetParam();
    const fs::path file = writeMovie(card / c.file, 2, std::nullopt, "gull");
    IndexEventStream stream = events(studio.indexer);
    const ClipID id = idsOf(addMedia(studio, {card}, shoot)).at(0);
    testing::gatherUntilIdle(stream, 60s);
    const Clip before = *clip(store, id);
    ASSERT_EQ(before.audioState, IndexState::indexed);
    const std::optional<std::string> printed = keptFile(store, id)->fingerprint;
    ASSERT_TRUE(printed);
    const std::vector<Frame> frames = frameSpans(store, id);
    const std::vector<Shot> read = shots(store, id);
    ASSERT_FALSE(read.empty());
    const std::vector<TranscriptSegment> heard = transcript(store, id);
    ASSERT_EQ(heard.size(), 1u);
    // Replaced once the first read stands, not grown while it is watched.
    awaitQuiet();
    std::optional<Annotation> note;
    const auto makeNote = [&] { note = insertAnnotation(store, read.front().id, TimeRange{0.5, 1}, "the gull"); };

    if (c.work == WorkMade::beforeTheLook) makeNote();
    if (c.work == WorkMade::whileItWaits) setIndexingPaused(studio, true);
    if (c.work == WorkMade::duringTheRead) media->whileNextRead(makeNote);
    writeMovie(file, 3, std::nullopt, "boat");
    testing::lookAgainBy(studio, LookRoad::relaunch, card, shoot);
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return studio.background.idle(); }));
    service.queue.drain();
    if (c.work == WorkMade::whileItWaits) {
        ASSERT_EQ(clip(store, id)->indexState, IndexState::pending) << "no work on it when the look came";
        makeNote();
        setIndexingPaused(studio, false);
    }
    if (c.work == WorkMade::beforeTheLook)
        EXPECT_TRUE(isIdle(studio.indexer)) << "the look leaves it as it is";
    else
        testing::gatherUntilIdle(stream, 60s);

    const Clip after = *clip(store, id);
    EXPECT_EQ(after.indexState, IndexState::indexed);
    EXPECT_EQ(after.audioState, IndexState::indexed);
    EXPECT_TRUE(failedClips(store, std::nullopt).empty());
    if (c.work == WorkMade::never) {
        EXPECT_EQ(after.duration, 3);
        EXPECT_FALSE(keptFile(store, id)->changed);
        EXPECT_EQ(keptFile(store, id)->fingerprint, fileFingerprintOf(file)) << "the clip's file is the new take";
        if (after.kind == MediaKind::video) {
            const std::vector<Frame> now = frameSpans(store, id);
            EXPECT_TRUE(std::ranges::any_of(now, [](const Frame& frame) { return frame.time >= 2; }))
                << "pictures of the new take's last second";
        }
        const std::vector<TranscriptSegment> now = transcript(store, id);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].text, "boat");
        return;
    }
    EXPECT_EQ(shots(store, id), read);
    ASSERT_TRUE(note);
    EXPECT_EQ(annotation(store, note->id), note);
    EXPECT_TRUE(keptFile(store, id)->changed);
    EXPECT_EQ(keptFile(store, id)->fingerprint, printed) << "later looks compare with the kept take";
    EXPECT_EQ(rowOf(id).changed, std::string(c.file) + " changed since it was indexed");
    EXPECT_EQ(after.duration, before.duration) << "the length the shots were cut at";
    EXPECT_EQ(transcript(store, id), heard);
    EXPECT_EQ(frameSpans(store, id), frames) << "picture search finds the kept take's pictures";
    EXPECT_TRUE(searchTranscripts(store, "boat").empty()) << "the new take's words are not the kept shots'";
    const std::vector<std::string> words = audio->wordsHeard();
    EXPECT_EQ(std::count(words.begin(), words.end(), "boat"), 0) << "nothing hears the new take";
}

INSTANTIATE_TEST_SUITE_P(EachRoad, ReplacedTakeTest,
                         ::testing::Values(ReplacedTake{"LookFindsTheWork", "A001.mp4", WorkMade::beforeTheLook},
                                           ReplacedTake{"WorkWhileItWaits", "A001.mp4", WorkMade::whileItWaits},
                                           ReplacedTake{"WorkDuringTheRead", "A001.mp4", WorkMade::duringTheRead},
                                           ReplacedTake{"NoWork", "A001.mp4", WorkMade::never},
                                           ReplacedTake{"SoundWorkWhileItWaits", "REC001.wav", WorkMade::whileItWaits},
                                           ReplacedTake{"SoundNoWork", "REC001.wav", WorkMade::never}),
                         [](const ::testing::TestParamInfo<ReplacedTake>& c) { return c.param.name; });

} // namespace
} // namespace tarnix
