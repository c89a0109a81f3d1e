/*
 * Runs the indexer's sound, speaker, face and proxy stages against scripted analysers, an encoder
 * and a media source, then checks rows, events, timings and files. AudioBench ties these fakes to
 * a store in a temporary folder; a test either calls a stage directly or queues clips and follows
 * the event stream until idle. Sound is decoded once to a file that the speech, speaker and proxy
 * steps share, so several tests check when it is kept and when it goes. Later tests cover clips
 * heard side by side, clips heard alone, holds for a locked store or full disk, and the speech
 * language setting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/footage/clip_access.h"
#include "core/indexing/audio_stage.h"
#include "core/indexing/face_stage.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/proxy_stage.h"
#include "core/indexing/speaker_stage.h"
#include "core/indexing/speech_language_setting.h"
#include "core/indexing/stage_support.h"
#include "core/indexing/work_queues.h"
#include "domain/base/reading_now.h"
#include "domain/base/stopping.h"
#include "media/caf_writer.h"
#include "media/media_source.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/faces.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"
#include "store/transcripts.h"
#include "support/deadline.h"
#include "support/fake_frame_encoder.h"
#include "support/fake_media_source.h"
#include "support/index_events.h"
#include "support/small_disk.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Footage whose sound decodes to two seconds of a quiet hum at the chosen
// rate, or to nothing for a file without a sound track.
class HummingSource final : public testing::FakeMediaSource {
public:
    // Without a value the file counts as having no sound track. A rate other than 16000 still
    // decodes, which lets a test feed the speaker stage sound it can't use.
    std::optional<double> rate = 16000;
    // Atomic because several lanes may decode at once, and mutable because decoding is a const
    // call.
    mutable std::atomic<int> extractions = 0;

    std::optional<DataEnd> frames(const std::filesystem::path&, const std::vector<double>& times, std::int64_t, double,
                                  const FrameSink& sink) const override {
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(64, 36, 10, 20, 30)})) break;
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(64, 36, 0, 0, 0);
    }
    // The missing file is checked before the rate, so a vanished file throws while an existing one
    // without sound returns false; the stages treat the two differently. At 16000 Hz the hum is
    // 32000 samples of the value 1000.
    bool extractAudio(const std::filesystem::path& file, const std::filesystem::path& destination) const override {
        ++extractions;
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        if (!rate) return false;
        CAFWriter writer(destination, *rate);
        const std::vector<std::int16_t> hum(static_cast<std::size_t>(*rate * 2), 1000);
        writer.append(hum);
        writer.finish();
        return true;
    }
};

// Holds each clip being heard until `expected` clips have come in, or ten
// seconds pass, and remembers the most heard at once and what the queues
// showed then.
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}

    // Arrivals only ever grow, while the number inside falls again as clips leave. With two
    // expected, the first clip waits for the second, and any later one passes straight through
    // because the condition already holds.
    void attend() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        ++inside_;
        if (inside_ > most_) {
            most_ = inside_;
            // Called only when a new maximum is reached, so with two clips it runs at one and
            // again at two. The lock is held meanwhile, so the callback must not call most(),
            // which would wait for the same mutex.
            if (onFullest) onFullest();
        }
        everyone_.notify_all();
        // The wait has an end, so a clip that never gets company makes the test fail on its counts
        // instead of hanging it.
        everyone_.wait_for(lock, 60s, [&] { return arrived_ >= expected_; });
        --inside_;
    }

    int most() const {
        std::lock_guard lock(mutex_);
        return most_;
    }

    std::function<void()> onFullest;

private:
    const int expected_;
    mutable std::mutex mutex_;
    std::condition_variable everyone_;
    int arrived_ = 0;
    int inside_ = 0;
    int most_ = 0;
};

class ScriptedAudio final : public AudioAnalyzer {
public:
    // The flags are plain values read on the indexer's threads, so tests set them before any work
    // is queued or after a run has ended.
    bool failSpeech = false;
    std::unordered_set<ClipID> failSpeechOf;
    // Not owned: the test's own Meeting has to live until the last clip has been heard.
    Meeting* meeting = nullptr;
    bool failSounds = false;
    // Hears until the stop comes, as a long clip keeps the recogniser busy.
    bool hearUntilStopped = false;

    // False when no hearing began within a minute.
    bool waitUntilHearing() const {
        std::unique_lock lock(languageLock_);
        // The flag is set under the same lock and never cleared, so a hearing that began before
        // this call is noticed too, and only the first one can be waited for.
        return hearingBegun_.wait_for(lock, 60s, [&] { return hearing_; });
    }
    // The language the last transcription was asked in (lanes hear at once).
    std::string language() const {
        const std::lock_guard lock(languageLock_);
        return language_;
    }

    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, ClipID clip) const override {
        return transcribeIn(audio, clip, std::nullopt, {});
    }
    // Notes the language and the start first, then waits for a stop or for other clips, and fails
    // only after that. A clip scripted to fail has therefore already been counted as heard beside
    // the others.
    std::vector<TranscriptSegment> transcribeIn(const std::filesystem::path& audio, ClipID clip,
                                                const std::optional<std::string>& wanted,
                                                std::stop_token stop) const override {
        EXPECT_TRUE(std::filesystem::exists(audio));
        {
            const std::lock_guard lock(languageLock_);
            // Keeps the wanted language apart from a call that named none, which would otherwise
            // look like an empty string.
            language_ = wanted.value_or("none");
            hearing_ = true;
        }
        hearingBegun_.notify_all();
        if (hearUntilStopped) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            // The condition is always false, so only the stop request ends this wait. The mutex is
            // local because nothing is shared; it is there only because the wait needs one.
            stopped.wait(lock, stop, [] { return false; });
            throwStopped();
        }
        if (meeting) meeting->attend();
        if (failSpeech || failSpeechOf.contains(clip)) throw std::runtime_error("recogniser gave up");
        // The text has three words but only two carry times, so a test can tell whether words are
        // counted from the text or from the timed list.
        TranscriptSegment segment{clip, {0.2, 1.6}, "hello there world", {}};
        segment.words = {{{0.2, 0.6}, "hello"}, {{0.7, 1.0}, "there"}};
        return {segment};
    }
    // The single offered language; the setting tests rely on anything else, such as fr-FR, not
    // being on offer.
    std::vector<SpeechLanguageOption> speechLanguages() const override {
        return {{"en-US", "English (United States)", SpeechLanguageOption::Status::installed}};
    }
    void prepareLanguage(const std::string&, const std::set<std::string>&) const override {}
    std::vector<SoundEvent> classifySounds(const std::filesystem::path&, ClipID clip) const override {
        if (failSounds) throw std::runtime_error("no ears");
        return {{clip, {0, 2}, "speech", 0.9}};
    }
    std::vector<double> levels(const std::filesystem::path&, const std::vector<TimeRange>& ranges) const override {
        // One value per range that was asked for, so the number of stored loudness values shows
        // how many shots were measured.
        return std::vector<double>(ranges.size(), -30);
    }

private:
    mutable std::mutex languageLock_;
    mutable std::string language_;
    mutable bool hearing_ = false;
    mutable std::condition_variable hearingBegun_;
};

// Copies the audio as the proxy, unless told the media has none, and
// counts the pictures of every sequence file (ten bytes each).
class CopyingEncoder final : public testing::FakeFrameEncoder {
public:
    bool soundless = false;

    std::map<std::string, std::size_t> sequences() const {
        std::lock_guard lock(mutex_);
        return sequences_;
    }

    std::int64_t writeSequence(const std::vector<Picture>& pictures, const std::filesystem::path& file,
                               double) const override {
        // Writes no file, only notes the picture count under the file's name. The ten bytes per
        // picture let a test add up the size the stage reports.
        std::lock_guard lock(mutex_);
        sequences_[file.filename().string()] = pictures.size();
        return static_cast<std::int64_t>(pictures.size() * 10);
    }
    bool writeAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                         std::stop_token) const override {
        if (soundless) return false;
        // Whole or not at all, as the real encoder writes it.
        const std::filesystem::path partial = ProxyLayout::partialURL(destination, "m4a");
        // The copy goes to a partial name and is renamed into place at the end. If the copy fails,
        // on a full disk for example, nothing stands at the destination, so a look for the
        // finished proxy can't be fooled by half a file.
        std::filesystem::copy_file(media, partial, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(partial, destination);
        return true;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::size_t> sequences_;
};

// One voice throughout: every frame is local speaker 0.
class OneVoice final : public SpeakerAnalyzer {
public:
    // Called as each window is segmented.
    std::function<void()> segmenting;

    std::string name() const override { return "one-voice"; }
    std::int64_t windowSamples() const override { return 16000; }
    std::int64_t frames() const override { return 59; }
    std::int64_t classes() const override { return 7; }
    std::int64_t embeddingFrames() const override { return 98; }
    std::vector<float> segment(const std::vector<float>&) const override {
        if (segmenting) segmenting();
        // The scores lie frame after frame, seven classes each, 59 × 7 = 413 values. Index f * 7 +
        // 1 sets class 1 of each frame, so for frame 2 it is 15, and the other classes stay at 0.
        std::vector<float> scores(static_cast<std::size_t>(frames() * classes()), 0.0f);
        for (std::int64_t f = 0; f < frames(); ++f) scores[f * classes() + 1] = 1;
        return scores;
    }
    std::vector<float> embedSpeaker(const std::vector<float>&, const std::vector<float>&) const override {
        // The same vector whatever is heard, so all windows fall to one voice and the clip gets a
        // single turn.
        return {1, 0};
    }
    std::optional<SpeakerPLDA> plda() const override { return std::nullopt; }
};

// One face in the middle of every picture.
class CentreFaces final : public FaceAnalyzer {
public:
    std::string name() const override { return "centre"; }
    double minimumHeight() const override { return 0.05; }
    double minimumQuality() const override { return 0; }
    // The face is 0.2 high and so clears the minimum of 0.05. With one face per picture, the
    // number of faces equals the number of pictures looked at.
    std::vector<DetectedFace> faces(const Picture&) const override { return {{0.4, 0.4, 0.2, 0.2, 0.8, {1, 0}}}; }
    void warmUp() const override {}
};

// Everything a stage needs, with the fakes reachable so that a test can script them after
// construction. One visual lane is fixed, and the number of cores can be given, because it decides
// how many clips are heard at once.
struct AudioBench {
    // The studio and its proxies live in `home`, the bench's own folder
    // unless another is given; the footage always lives in the bench's.
    explicit AudioBench(bool withSpeakers = false, std::optional<std::int64_t> cores = std::nullopt,
                        IndexerClock clock = IndexerClock::system(),
                        std::optional<std::filesystem::path> home = std::nullopt)
        : home(home.value_or(dir.path())),
          indexer(store, adapters(withSpeakers), ProxyLayout(this->home, "seq", 30, 0.5),
                  std::make_shared<ClipAccess>(), InferenceSettings{},
                  IndexerOptions{.lanesOverride = 1, .cores = cores, .clock = std::move(clock)}) {
        testing::quietLogs();
    }

    // The order of the members matters: home falls back to dir, the store lies in home, and the
    // indexer is built from the store and the four fakes. Moving the indexer above any of them
    // would hand it members that don't exist yet.
    testing::TempDir dir;
    const std::filesystem::path home;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(home / "Test.tarnixstudio" / "Studio.sqlite");
    std::shared_ptr<HummingSource> source = std::make_shared<HummingSource>();
    std::shared_ptr<ScriptedAudio> audio = std::make_shared<ScriptedAudio>();
    std::shared_ptr<CopyingEncoder> encoder = std::make_shared<CopyingEncoder>();
    std::shared_ptr<OneVoice> voice = std::make_shared<OneVoice>();
    Indexer indexer;
    const Project project = createProject(*store, "Shoot", {}, true);

    StudioAdapters adapters(bool withSpeakers) {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.media = source;
        chosen.audio = audio;
        chosen.encoder = encoder;
        chosen.faces = std::make_shared<CentreFaces>();
        // Without a speaker analyser there is no speaker stage to feed, which also decides when
        // the decoded sound may be deleted.
        if (withSpeakers) chosen.speakers = voice;
        return chosen;
    }

    // Writes a file of seven bytes, "footage", and stores the clip as if it had been probed,
    // always with sound. A stage that meets a silent file must therefore correct hasAudio itself.
    // The default duration of 2 matches the two seconds of hum.
    ClipID addFile(const std::string& name, MediaKind kind = MediaKind::video, double duration = 2) {
        const std::filesystem::path file = dir / name;
        std::ofstream(file) << "footage";
        const ClipID id = addClip(*store, project.id, file.string(), std::nullopt, kind, std::nullopt)->id;
        updateClipProbe(*store, id, duration, 25, 64, 36, kind, true, std::nullopt, std::nullopt);
        return id;
    }

    Clip row(ClipID id) { return *clip(*store, id); }

    // Null is turned into no value, so a clip without an error is told apart from one with an
    // empty message. The clip must exist, since front() needs a row.
    std::optional<std::string> audioError(ClipID id) {
        StudioStore::Guard conn = store->connection();
        return conn
            ->rows("SELECT audio_error FROM clip WHERE id = ?", {id},
                   [](const Statement& row) {
                       return row.isNull(0) ? std::nullopt : std::optional<std::string>(row.text(0));
                   })
            .front();
    }

    // The "rms" of the clip's shots, in time order.
    std::vector<double> loudness(ClipID id) {
        StudioStore::Guard conn = store->connection();
        return conn->rows("SELECT a.num FROM shot_attr a JOIN shot s ON s.id = a.shot_id\n"
                          " WHERE s.clip_id = ? AND a.key = 'rms' ORDER BY s.start",
                          {id}, [](const Statement& row) { return row.real(0); });
    }

    // Reads which indexer has claimed the clip; no value means the claim has been let go.
    std::optional<std::string> holder(ClipID id) {
        StudioStore::Guard conn = store->connection();
        return conn
            ->rows("SELECT indexer FROM clip WHERE id = ?", {id},
                   [](const Statement& row) {
                       return row.isNull(0) ? std::nullopt : std::optional<std::string>(row.text(0));
                   })
            .front();
    }

    std::vector<std::string> timings(const std::string& action) {
        StudioStore::Guard conn = store->connection();
        // Row order is the order of writing, so the rows can be compared by position.
        return conn->rows("SELECT detail FROM timing WHERE action = ? ORDER BY rowid", {action},
                          [](const Statement& row) { return row.text(0); });
    }

    // The events of one direct run of a stage.
    template <typename Stage>
    std::vector<IndexEvent> run(Stage stage) {
        // Subscribed before the stage runs, so its first event is not missed. The stop is
        // requested in advance: next() then hands over what has gathered and returns nothing once
        // that is used up, where it would otherwise wait for more.
        IndexEventStream stream = events(indexer);
        stage();
        std::vector<IndexEvent> gathered;
        std::stop_source none;
        none.request_stop();
        while (std::optional<IndexEvent> event = stream.next(none.get_token())) gathered.push_back(*event);
        return gathered;
    }

    // Queues the clips for audio and gathers the events until all is idle.
    std::vector<IndexEvent> audioUntilIdle(const std::vector<ClipID>& clips) {
        // Opened before the clips are queued, because a short run could reach idle before a later
        // subscription.
        IndexEventStream stream = events(indexer);
        enqueueAudio(indexer, clips);
        return testing::gatherUntilIdle(stream, 60s);
    }
};

TEST(AudioStage, AFileWithoutSoundEndsIndexedWithNothingHeard) {
    AudioBench bench;
    // The row still claims to have sound, as addFile stores it, so the stage only learns otherwise
    // when decoding yields nothing.
    bench.source->rate.reset();
    const ClipID id = bench.addFile("silent.mov");
    const std::vector<IndexEvent> events = bench.run([&] { indexAudio(bench.indexer, id); });

    const Clip row = bench.row(id);
    EXPECT_EQ(row.audioState, IndexState::indexed);
    EXPECT_FALSE(row.hasAudio);
    EXPECT_TRUE(transcript(*bench.store, id).empty());
    const std::vector<std::string> rows = bench.timings("index_audio");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "dur=2.0 words=0 sounds=0");
    const auto finished = testing::eventsOf<IndexEvent::AudioFinished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].words, 0);
    EXPECT_EQ(finished[0].sounds, 0);
    // A silent clip counts as done all the same; otherwise the progress would never reach its
    // total.
    EXPECT_EQ(bench.indexer.withState([](Indexer::State& state) { return state.run.audioDone; }), 1);
}

TEST(AudioStage, ASoundOnlyClipGetsItsTranscriptShotsLoudnessAndProxy) {
    AudioBench bench;
    // Classifying sounds is the lesser part of the stage: its failure is logged, as the last check
    // shows, but the clip still ends indexed with its transcript.
    bench.audio->failSounds = true;
    setSpeechLanguage(*bench.store, "en-US", bench.project.id);
    const ClipID id = bench.addFile("voice.wav", MediaKind::audio);
    const std::vector<IndexEvent> events = bench.run([&] { indexAudio(bench.indexer, id); });

    EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    EXPECT_EQ(bench.audio->language(), "en-US");
    ASSERT_EQ(transcript(*bench.store, id).size(), 1u);
    // A clip without pictures has its shots made by the audio stage. There is no frame to choose,
    // so the keyframe is the start of the shot, and each shot gets a loudness of -30 from the
    // fake.
    const std::vector<Shot> cut = shots(*bench.store, id);
    ASSERT_FALSE(cut.empty());
    for (const Shot& shot : cut) EXPECT_EQ(shot.keyframe, shot.range.start);
    EXPECT_EQ(bench.loudness(id), std::vector<double>(cut.size(), -30));
    EXPECT_TRUE(std::filesystem::exists(bench.indexer.proxy.audioProxy(id)));
    // With the proxy written and no speaker stage to feed, the decoded audio goes.
    EXPECT_FALSE(std::filesystem::exists(bench.indexer.proxy.audioCAF(id)));
    // Three words: the text's pieces outnumber the timed words.
    const auto finished = testing::eventsOf<IndexEvent::AudioFinished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].words, 3);
    EXPECT_TRUE(testing::loggedStartingWith("audio for clip " + std::to_string(id.raw) + ": sounds: no ears"));
}

TEST(AudioStage, AFailedTranscriptionKeepsTheSoundsAndTheDecodedAudio) {
    AudioBench bench;
    bench.audio->failSpeech = true;
    const ClipID id = bench.addFile("noisy.mov");
    const std::vector<IndexEvent> events = bench.run([&] { indexAudio(bench.indexer, id); });

    EXPECT_EQ(bench.row(id).audioState, IndexState::failed);
    EXPECT_THAT(bench.audioError(id).value_or(""), StartsWith("speech: "));
    // The decoded sound stays after a failure, so another attempt need not decode the clip again.
    // The sounds found before or after the failed speech are stored as well.
    EXPECT_TRUE(std::filesystem::exists(bench.dir / "Audio" / (std::to_string(id.raw) + ".caf")));
    EXPECT_EQ(soundEventsOfClips(*bench.store, {id}).size(), 1u);
    const auto failed = testing::eventsOf<IndexEvent::Failed>(events);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_THAT(failed[0].message, StartsWith("noisy.mov: "));
    EXPECT_TRUE(testing::eventsOf<IndexEvent::AudioFinished>(events).empty());
    // A timing row is written only for a clip that was finished, so failures don't distort the
    // durations.
    EXPECT_TRUE(bench.timings("index_audio").empty());
}

// Closing the studio stops a clip's hearing: the clip is left as a run cut
// short leaves it, its claim let go, for the next run to take up from the
// sound decoded already.
TEST(AudioStage, AStopWhileHearingLeavesTheClipForTheNextRun) {
    AudioBench bench;
    bench.audio->hearUntilStopped = true;
    const ClipID id = bench.addFile("interview.mov");
    std::stop_source closing;
    std::vector<IndexEvent> events;
    // On a thread of its own, because the hearing blocks until the stop that this thread sends.
    std::thread stage([&] { events = bench.run([&] { indexAudio(bench.indexer, id, closing.get_token()); }); });
    // Without this wait the stop could come before any sound was decoded, and the test would check
    // a different path.
    EXPECT_TRUE(bench.audio->waitUntilHearing());
    closing.request_stop();
    stage.join();

    // Neither failed nor pending: the state stays as a crash would leave it, but the claim is
    // gone, so the next run may take the clip at once.
    EXPECT_EQ(bench.row(id).audioState, IndexState::indexing);
    EXPECT_EQ(bench.audioError(id), std::nullopt);
    EXPECT_EQ(bench.holder(id), std::nullopt) << "claim released";
    EXPECT_TRUE(std::filesystem::exists(bench.indexer.proxy.audioCAF(id)));
    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(events).empty());
    EXPECT_TRUE(testing::eventsOf<IndexEvent::AudioFinished>(events).empty());
    EXPECT_EQ(progress(bench.indexer).audioDone, 0);

    bench.audio->hearUntilStopped = false;
    indexAudio(bench.indexer, id);
    EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    // Still one after two runs: the second run used the file the first one had decoded.
    EXPECT_EQ(bench.source->extractions, 1);
}

TEST(AudioStage, AVanishedFileGoesBackToPendingWithoutAFailure) {
    AudioBench bench;
    const ClipID id = bench.addFile("gone.mov");
    // Footage on an unplugged drive looks like this, so a missing file is no fault of the clip: it
    // returns to pending with no error stored and no event sent.
    std::filesystem::remove(bench.dir / "gone.mov");
    const std::vector<IndexEvent> events = bench.run([&] { indexAudio(bench.indexer, id); });
    EXPECT_EQ(bench.row(id).audioState, IndexState::pending);
    EXPECT_EQ(bench.audioError(id), std::nullopt);
    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(events).empty());
}

TEST(AudioStage, AClipHeldElsewhereInThisProcessIsTriedAgainUncounted) {
    AudioBench bench;
    const ClipID id = bench.addFile("synced.mov");
    // The sync stage claims rows under an identity of its own in this process.
    const IndexerID syncStage{"SYNC", bench.indexer.me.pid};
    ASSERT_TRUE(claimClip(*bench.store, id, syncStage, Date::now()));
    enqueueAudio(bench.indexer, {id});
    // Long enough for the indexer to have tried and found the clip taken. It must still be pending
    // and must not have been counted, or the later success would count it twice.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(bench.row(id).audioState, IndexState::pending);
    EXPECT_EQ(progress(bench.indexer).audioDone, 0);

    // Subscribed before the claim is let go, so the idle event of the successful try can't be
    // missed. The deadline ends the loop if that event never comes.
    IndexEventStream stream = events(bench.indexer);
    releaseClip(*bench.store, id, syncStage);
    const testing::Deadline deadline(60s);
    while (std::optional<IndexEvent> event = stream.next(deadline.token()))
        if (std::holds_alternative<IndexEvent::Idle>(event->value)) break;
    EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    EXPECT_EQ(progress(bench.indexer).audioDone, 1);
}

// Speech takes a core for a while per clip, so the stage hears several
// clips at once; what each clip goes through stays as for one at a time.
TEST(AudioLanes, TwoClipsAreHeardAtOnceAndTheIndexerGoesIdleAfterTheLast) {
    // Two cores and no visual work running, so two clips may be heard at once.
    AudioBench bench(false, 2);
    Meeting meeting(2);
    IndexerQueues fullest;
    // Runs at one clip and again at two, and the second snapshot replaces the first, so the queues
    // are seen while both clips are inside.
    meeting.onFullest = [&] { fullest = queues(bench.indexer); };
    bench.audio->meeting = &meeting;
    const ClipID a = bench.addFile("a.mov"), b = bench.addFile("b.mov");
    const std::vector<IndexEvent> events = bench.audioUntilIdle({a, b});

    EXPECT_EQ(meeting.most(), 2);
    EXPECT_EQ(fullest.audioCurrent, a);
    EXPECT_THAT(fullest.audioWorking, ElementsAre(a, b));
    for (ClipID id : {a, b}) {
        EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
        EXPECT_EQ(bench.holder(id), std::nullopt) << "claim released";
        // Started, then finished, for each clip.
        const auto started = std::ranges::find_if(events, [&](const IndexEvent& e) {
            const auto* s = std::get_if<IndexEvent::AudioStarted>(&e.value);
            return s && s->clip.id == id;
        });
        const auto finished = std::ranges::find_if(events, [&](const IndexEvent& e) {
            const auto* f = std::get_if<IndexEvent::AudioFinished>(&e.value);
            return f && f->clip.id == id;
        });
        ASSERT_NE(finished, events.end());
        // If a clip had no started event, the search would return the end of the list, which is
        // not before finished, so this check covers that case too.
        EXPECT_LT(started, finished);
    }
    EXPECT_EQ(testing::eventsOf<IndexEvent::AudioFinished>(events).size(), 2u);
    // Idle is announced once, after the last lane has finished, not once for each lane that runs
    // out of clips.
    EXPECT_EQ(testing::eventsOf<IndexEvent::Idle>(events).size(), 1u);
    EXPECT_EQ(bench.timings("index_audio").size(), 2u);
    EXPECT_EQ(progress(bench.indexer).audioDone, 2);
    const IndexerQueues after = queues(bench.indexer);
    EXPECT_EQ(after.audioCurrent, std::nullopt);
    EXPECT_TRUE(after.audioWorking.empty());
    // The heartbeat runs only while clips are worked on; one left behind would go on after the
    // indexer has become idle.
    EXPECT_FALSE(bench.indexer.withState([](Indexer::State& state) { return state.heartbeat.has_value(); }));
}

TEST(AudioLanes, AFailedClipDoesNotStopTheOneHeardBesideIt) {
    AudioBench bench(false, 2);
    Meeting meeting(2);
    bench.audio->meeting = &meeting;
    const ClipID a = bench.addFile("a.mov"), b = bench.addFile("b.mov");
    // The failure comes after both clips have met, so b is surely under way when a fails.
    bench.audio->failSpeechOf = {a};
    const std::vector<IndexEvent> events = bench.audioUntilIdle({a, b});

    EXPECT_EQ(meeting.most(), 2);
    EXPECT_EQ(bench.row(a).audioState, IndexState::failed);
    EXPECT_THAT(bench.audioError(a).value_or(""), StartsWith("speech: "));
    EXPECT_EQ(bench.row(b).audioState, IndexState::indexed);
    const auto failed = testing::eventsOf<IndexEvent::Failed>(events);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].clip, a);
    const auto finished = testing::eventsOf<IndexEvent::AudioFinished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].clip.id, b);
    EXPECT_EQ(testing::eventsOf<IndexEvent::Idle>(events).size(), 1u);
    // The failed clip counts as done too, since the progress measures clips dealt with and not
    // clips that succeeded.
    EXPECT_EQ(progress(bench.indexer).audioDone, 2);
}

TEST(AudioLanes, NoMoreClipsAreHeardAtOnceThanTheCoresAllow) {
    AudioBench bench(false, 2);
    Meeting meeting(2);
    bench.audio->meeting = &meeting;
    // Twice as many clips as cores. The meeting lets the last two pass without waiting, but a
    // third clip inside at the same time would still raise the maximum to 3.
    const std::vector<ClipID> clips{bench.addFile("a.mov"), bench.addFile("b.mov"), bench.addFile("c.mov"),
                                    bench.addFile("d.mov")};
    const std::vector<IndexEvent> events = bench.audioUntilIdle(clips);
    EXPECT_EQ(meeting.most(), 2);
    for (ClipID id : clips) EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    EXPECT_EQ(testing::eventsOf<IndexEvent::Idle>(events).size(), 1u);
}

TEST(AudioLanes, APauseStartsNoFurtherClipWhileOthersAreHeard) {
    AudioBench bench(false, 2);
    Meeting meeting(2);
    int fuller = 0;
    // Indexing is paused once two clips are heard.
    meeting.onFullest = [&] {
        // The first call comes with one clip inside and the second with two, so the pause falls
        // when both lanes are busy and c is still queued.
        if (++fuller == 2) setIndexingPaused(*bench.store, true);
    };
    bench.audio->meeting = &meeting;
    const ClipID a = bench.addFile("a.mov"), b = bench.addFile("b.mov"), c = bench.addFile("c.mov");
    IndexEventStream stream = events(bench.indexer);
    enqueueAudio(bench.indexer, {a, b, c});
    const testing::Deadline deadline(60s);
    // The clips under way are finished despite the pause. Their rows are watched here, which
    // leaves the event stream unread for the wait for idle further down.
    while (!(bench.row(a).audioState == IndexState::indexed && bench.row(b).audioState == IndexState::indexed) &&
           !deadline.token().stop_requested())
        std::this_thread::sleep_for(20ms);
    // Gives a lane that ignored the pause time to take c before its state is checked.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(bench.row(c).audioState, IndexState::pending);
    EXPECT_THAT(queues(bench.indexer).audio, ElementsAre(c));

    setIndexingPaused(*bench.store, false);
    testing::gatherUntilIdle(stream, 60s);
    EXPECT_EQ(bench.row(c).audioState, IndexState::indexed);
}

TEST(AudioLanes, TheCoresLeftByTheVisualLanes) {
    // The visual side uses the smaller of its lanes and its clips in hand or waiting, and sound
    // gets the rest, at least one. With 4 lanes, 1 clip in flight and 5 queued, that is min(4, 6)
    // = 4, leaving 4 of 8 cores. With 1 in flight and none queued, 7 are left. Six lanes on 4
    // cores would leave -2, which becomes 1. With no visual pump, all cores go to sound.
    const struct {
        const char* name;
        bool visualRunning;
        std::int64_t lanes, inFlight, queued, cores, expected;
    } cases[] = {
        {"no visual pump: every core", false, 4, 0, 0, 8, 8},       {"four busy lanes", true, 4, 4, 3, 8, 4},
        {"lanes about to take waiting clips", true, 4, 1, 5, 8, 4}, {"the last lane finishing", true, 4, 1, 0, 8, 7},
        {"lanes fill the machine: still one", true, 6, 6, 0, 4, 1}, {"one core", false, 2, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        Indexer::State state;
        state.visualRunning = c.visualRunning;
        state.tuner.lanes = c.lanes;
        // The ids start at 1 here and at 100 for the queue, so that no clip is both in flight and
        // waiting.
        for (std::int64_t i = 0; i < c.inFlight; ++i) state.run.inFlight[ClipID{i + 1}] = IndexerLane{};
        for (std::int64_t i = 0; i < c.queued; ++i) state.queue.push_back(ClipID{100 + i});
        EXPECT_EQ(audioLanes(state, c.cores), c.expected) << c.name;
    }
}

// A clip whose sound may have ended a process is heard alone: it waits
// while others are heard, the clips queued behind it going first, side by
// side, and nothing starts beside it,
// so that a next end is counted against it only. Its sound heard, it is
// heard beside others again.
TEST(AudioLanes, ASoundThatMayHaveEndedAProcessIsHeardAlone) {
    // Four cores for three clips, so lack of room can't be what keeps the suspect apart.
    AudioBench bench(false, 4);
    // Expects b and c, which have to meet first. The suspect arrives as the third and is let
    // through at once; were it heard first, alone, it would wait in vain for company.
    Meeting meeting(2);
    bench.audio->meeting = &meeting;
    const ClipID b = bench.addFile("b.mov"), suspect = bench.addFile("suspect.mov"), c = bench.addFile("c.mov");
    bench.indexer.withState([&](Indexer::State& state) { state.hearAlone.insert(suspect); });
    std::vector<ClipID> heard;
    bool suspectHeard = false;
    for (const IndexEvent& event : bench.audioUntilIdle({b, suspect, c})) {
        if (const auto* started = std::get_if<IndexEvent::AudioStarted>(&event.value)) {
            // Looks at both directions: the suspect may start only when nothing is being heard,
            // and another clip may start only when the suspect isn't. The list holds the clips
            // that have started and not yet finished, in the order of the events.
            EXPECT_TRUE(started->clip.id == suspect ? heard.empty() : std::ranges::find(heard, suspect) == heard.end())
                << started->clip.filename << " heard beside another clip";
            suspectHeard = suspectHeard || started->clip.id == suspect;
            heard.push_back(started->clip.id);
        } else if (const auto* finished = std::get_if<IndexEvent::AudioFinished>(&event.value)) {
            std::erase(heard, finished->clip.id);
        }
    }
    EXPECT_TRUE(suspectHeard);
    EXPECT_EQ(meeting.most(), 2) << "the others are heard side by side";
    for (ClipID id : {suspect, b, c}) EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    // Being heard through to the end clears the suspicion, so the clip won't be kept apart next
    // time.
    EXPECT_TRUE(bench.indexer.withState([](Indexer::State& state) { return state.hearAlone.empty(); }));
}

// Suspects of several stages take their turns, the sound's first, then the
// faces', then the pictures', so that none waits for another for good; any
// work under way or waiting that is not a suspect goes first.
TEST(StageSuspects, TakeTurnsWithoutWaitingForEachOther) {
    using Stage = FailedClip::Stage;
    // One suspect for each stage, and a fourth clip that is under no suspicion.
    const ClipID pictures{1}, sound{2}, faces{3}, plain{4};
    struct Case {
        const char* name;
        std::function<void(Indexer::State&)> besides;
        bool visual, audio, face;
    } cases[] = {
        {"nothing else", [](Indexer::State&) {}, true, true, true},
        {"a suspect of each stage waiting",
         [&](Indexer::State& state) {
             state.queue.push_back(pictures);
             state.audioQueue.push_back(sound);
             state.faceQueue.push_back(faces);
         },
         false, true, false},
        {"the faces' and the pictures' suspects waiting",
         [&](Indexer::State& state) {
             state.queue.push_back(pictures);
             state.faceQueue.push_back(faces);
         },
         false, true, true},
        {"a clip's sound queued", [&](Indexer::State& state) { state.audioQueue.push_back(plain); }, false, true,
         false},
        {"a lane taken", [](Indexer::State& state) { state.lanesTaken = 1; }, false, false, false},
        {"speakers queued", [&](Indexer::State& state) { state.speakerQueue.push_back(plain); }, false, false, false},
        {"proxies queued", [&](Indexer::State& state) { state.proxyQueue.push_back(plain); }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, always with the same three suspects; only what else is
        // waiting or running differs. A taken lane or a queued speaker clip holds all three stages
        // back, while queued proxies hold back none. An ordinary clip queued for sound stops the
        // other two, but leaves sound free to get through its own queue.
        Indexer::State state;
        state.runAlone = {pictures};
        state.hearAlone = {sound};
        state.facesAlone = {faces};
        c.besides(state);
        EXPECT_EQ(quietForSuspect(state, Stage::visual), c.visual);
        EXPECT_EQ(quietForSuspect(state, Stage::audio), c.audio);
        EXPECT_EQ(quietForSuspect(state, Stage::faces), c.face);
    }
}

TEST(AudioStage, TheSpeakerStageReadsTheDecodedAudioBeforeItGoes) {
    AudioBench bench(true);
    setFacesEnabled(*bench.store, true);
    const ClipID id = bench.addFile("talk.mov");
    // Its heard sound told as read on the thread that reads it, so that a
    // crash meanwhile counts against it; told no more once it is read.
    std::optional<std::string> noted;
    // Runs on the thread that does the segmenting, whose note is the one of interest. The text is
    // copied into a string at once, because the note is withdrawn when the reading ends.
    bench.voice->segmenting = [&] { noted = std::string(readerNow()) + " " + readingNow(); };
    bench.audioUntilIdle({id});

    EXPECT_EQ(bench.row(id).audioState, IndexState::indexed);
    EXPECT_EQ(speakerState(*bench.store, id), IndexState::indexed);
    EXPECT_EQ(noted, "speakers " + (bench.dir / "talk.mov").string());
    EXPECT_EQ(bench.audioError(id), std::nullopt);
    // Decoded once for both stages, and gone once both are done.
    EXPECT_EQ(bench.source->extractions.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(bench.indexer.proxy.audioCAF(id)));
    const std::vector<SpeakerTurn> turns = speakerTurns(*bench.store, id);
    // One voice throughout gives one turn, though the sound is segmented in windows.
    ASSERT_EQ(turns.size(), 1u);
    const std::vector<std::string> rows = bench.timings("index_speakers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "dur=2.0 turns=1 voices=1");
}

TEST(SpeakerStage, AudioAtAnotherRateFailsTheClip) {
    AudioBench bench(true);
    // Decodes without trouble, so the failure comes from the speaker stage checking the rate and
    // not from the decoder.
    bench.source->rate = 44100;
    const ClipID id = bench.addFile("cd.mov");
    speakerClip(bench.indexer, id);
    EXPECT_EQ(speakerState(*bench.store, id), IndexState::failed);
    EXPECT_TRUE(testing::loggedStartingWith("speakers for clip " + std::to_string(id.raw) + ": "));
    const std::vector<std::string> lines = testing::loggedIn("indexer");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("44100 Hz, expected 16000") != std::string::npos;
    }));
}

TEST(SpeakerStage, SilentClipsAndPhotosClearTheirTurnsWithoutTiming) {
    AudioBench bench(true);
    const ClipID photo = bench.addFile("still.jpg", MediaKind::photo);
    // Changed only after the photo was added and before the silent clip is looked at. The photo
    // needs no such change: it ends indexed while the source still offers sound.
    bench.source->rate.reset();
    const ClipID silent = bench.addFile("mute.mov");
    speakerClip(bench.indexer, photo);
    speakerClip(bench.indexer, silent);
    EXPECT_EQ(speakerState(*bench.store, photo), IndexState::indexed);
    EXPECT_EQ(speakerState(*bench.store, silent), IndexState::indexed);
    EXPECT_FALSE(bench.row(silent).hasAudio);
    // Neither clip had any sound to go through, and a timing of nothing would spoil the figures
    // for real runs.
    EXPECT_TRUE(bench.timings("index_speakers").empty());
}

TEST(SpeakerStage, AVanishedFileWithoutAProxyGoesBackToPending) {
    AudioBench bench(true);
    const ClipID id = bench.addFile("gone.mov");
    std::filesystem::remove(bench.dir / "gone.mov");
    const std::size_t linesBefore = testing::loggedIn("indexer").size();
    speakerClip(bench.indexer, id);
    EXPECT_EQ(speakerState(*bench.store, id), IndexState::pending);
    // Going back to pending is quiet: not even a line in the indexer's log.
    EXPECT_EQ(testing::loggedIn("indexer").size(), linesBefore);
}

TEST(SpeakerStage, NothingIsQueuedWithoutAnAnalyzer) {
    AudioBench bench;
    // These ids belong to no clip, which does no harm because nothing is queued when there is no
    // speaker analyser.
    enqueueSpeakers(bench.indexer, {ClipID{1}, ClipID{2}});
    EXPECT_TRUE(queues(bench.indexer).speakers.empty());
}

// A stage's success clears the clip's failed attempts once no other stage
// of it has failed or is under way: a clip whose faces end the process
// every time still runs out of attempts while its sound succeeds.
TEST(FaceStage, ASuccessClearsTheClipsAttemptsUnlessAnotherStageIsLeft) {
    const struct {
        const char* name;
        bool sound;
        const char* otherStage;
        std::int64_t attemptsAfter;
    } cases[] = {
        {"the sound, its faces done", true, "face_state = 'indexed'", 0},
        {"the sound, its faces under way", true, "face_state = 'indexing'", 2},
        {"the faces, its sound done", false, "audio_state = 'indexed'", 0},
        {"the faces, its sound failed", false, "audio_state = 'failed'", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioBench bench;
        const ClipID id = bench.addFile("clip.wav", MediaKind::audio);
        // Starts with two failed attempts and the pictures indexed, so the other stage named in
        // the case is the one that decides. A success next to a finished stage brings the count to
        // 0; next to a failed or unfinished one it stays at 2.
        bench.store->connection()->run(std::string("UPDATE clip SET index_state = 'indexed', failed_attempts = 2, ") +
                                           c.otherStage + " WHERE id = ?",
                                       {id});
        bench.run([&] {
            if (c.sound)
                indexAudio(bench.indexer, id);
            else
                indexFaces(bench.indexer, id);
        });
        EXPECT_EQ(c.sound ? bench.row(id).audioState : bench.row(id).faceState, IndexState::indexed);
        EXPECT_EQ(bench.store->connection()->int64Column("SELECT failed_attempts FROM clip WHERE id = ?", {id}),
                  std::vector<std::int64_t>{c.attemptsAfter});
    }
}

TEST(FaceStage, PicturesAtKeyframesAndThirdsOfShots) {
    const auto shot = [](double start, double end, double keyframe) {
        return Shot{ShotID{1}, ClipID{1}, {start, end}, keyframe};
    };
    // A shot gives its keyframe and the points at one and two thirds, unless such a point lies too
    // close to the keyframe. For 10 to 13 with keyframe 11 the thirds are 11 and 12, and 11 falls
    // away. For 0 to 3 with keyframe 1.25 they are 1 and 2, and 1 is kept, being 0.25 away. The
    // times come out sorted, without repeats.
    const struct {
        const char* name;
        std::vector<Shot> shots;
        MediaKind kind;
        std::vector<double> times;
    } cases[] = {
        {"a third near the keyframe is skipped", {shot(10, 13, 11)}, MediaKind::video, {11, 12}},
        {"0.25 s away is taken", {shot(0, 3, 1.25)}, MediaKind::video, {1, 1.25, 2}},
        {"equal times once", {shot(5, 5, 5), shot(5, 5, 5)}, MediaKind::video, {5}},
        {"a photo once at 0", {shot(10, 13, 11)}, MediaKind::photo, {0}},
        {"no shots, no pictures", {}, MediaKind::video, {}},
    };
    for (const auto& row : cases) EXPECT_EQ(faceTimes(row.shots, row.kind), row.times) << row.name;
}

TEST(FaceStage, FacesOfEveryPictureAreStoredAndTimed) {
    AudioBench bench;
    const ClipID id = bench.addFile("faces.mov", MediaKind::video, 6);
    // The first shot gives the times 1 and 2, the second 4 and 5, because one third of each falls
    // on its keyframe. Four pictures with one face each make the four faces below.
    replaceShots(*bench.store, id,
                 {{{0, 3}, 1, std::vector<float>(StudioStore::vectorValues, 0.0f)},
                  {{3, 6}, 4, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
    const std::vector<IndexEvent> events = bench.run([&] { indexFaces(bench.indexer, id); });

    EXPECT_EQ(bench.row(id).faceState, IndexState::indexed);
    EXPECT_EQ(faces(*bench.store, id).size(), 4u); // keyframes and the thirds away from them
    const auto finished = testing::eventsOf<IndexEvent::FacesFinished>(events);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].faces, 4);
    EXPECT_EQ(bench.timings("index_faces"), (std::vector<std::string>{"dur=6.0 faces=4"}));
}

TEST(FaceStage, AnAudioClipHasNoPictures) {
    AudioBench bench;
    const ClipID id = bench.addFile("voice.wav", MediaKind::audio);
    const std::vector<IndexEvent> events = bench.run([&] { indexFaces(bench.indexer, id); });
    EXPECT_EQ(bench.row(id).faceState, IndexState::indexed);
    // No start is announced since there is nothing to look at, but the finish still is, so a
    // listener waiting for this clip isn't left waiting.
    EXPECT_TRUE(testing::eventsOf<IndexEvent::FacesStarted>(events).empty());
    EXPECT_EQ(testing::eventsOf<IndexEvent::FacesFinished>(events).size(), 1u);
    EXPECT_TRUE(bench.timings("index_faces").empty());
}

TEST(ProxyStage, PicturesGoIntoOneFilePerSpan) {
    // The layout is built with spans of 30 seconds and a picture every 0.5, so a full file holds
    // 60. A clip of 70 seconds needs 140 pictures: 60, 60 and 20. One of 1.2 seconds gets 2, and
    // one of 0.2 still gets 1, so even the shortest clip has a picture. The first case reports 140
    // × 10 + 7 = 1407 bytes.
    const struct {
        double duration;
        std::map<std::string, std::size_t> files;
    } cases[] = {
        {70, {{"0.seq", 60}, {"1.seq", 60}, {"2.seq", 20}}},
        {1.2, {{"0.seq", 2}}},
        {0.2, {{"0.seq", 1}}},
    };
    for (const auto& row : cases) {
        AudioBench bench;
        const ClipID id = bench.addFile("long.mov", MediaKind::video, row.duration);
        const std::int64_t bytes = writeProxies(bench.indexer, bench.row(id));
        EXPECT_EQ(bench.encoder->sequences(), row.files) << row.duration;
        std::size_t pictures = 0;
        for (const auto& [name, count] : row.files) pictures += count;
        // Without decoded audio the audio proxy comes from the clip's file,
        // whose seven bytes the encoder copies.
        EXPECT_EQ(bytes, static_cast<std::int64_t>(pictures * 10 + 7)) << row.duration;
    }
}

TEST(ProxyStage, TheAudioProxyIsMadeOnceFromTheDecodedAudioWhenThere) {
    AudioBench bench;
    const ClipID id = bench.addFile("voice.wav", MediaKind::audio);
    const std::filesystem::path decoded = bench.indexer.proxy.audioCAF(id);
    std::filesystem::create_directories(decoded.parent_path());
    // Also seven bytes long, like the clip's own file, so the size can't tell which of the two was
    // copied; reading the proxy back does.
    std::ofstream(decoded) << "decoded";

    EXPECT_EQ(writeProxies(bench.indexer, bench.row(id)), 7);
    EXPECT_TRUE(bench.encoder->sequences().empty());
    // Nothing else needs the decoded sound here, as the bench has no speaker stage, so it goes
    // once the proxy is written.
    EXPECT_FALSE(std::filesystem::exists(decoded));
    std::ifstream proxy(bench.indexer.proxy.audioProxy(id));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(proxy), {}), "decoded");
    // Made already: not written again and not counted.
    EXPECT_EQ(writeProxies(bench.indexer, bench.row(id)), 0);

    // The encoder finding no sound corrects the row, which addFile had stored as having some.
    bench.encoder->soundless = true;
    const ClipID mute = bench.addFile("mute.wav", MediaKind::audio);
    writeProxies(bench.indexer, bench.row(mute));
    EXPECT_FALSE(bench.row(mute).hasAudio);
}

TEST(ProxyStage, ThePumpCountsItsClipsAndEndsIdleAtZero) {
    AudioBench bench;
    bench.source->rate.reset();
    std::vector<ClipID> clips;
    for (const char* name : {"a.mov", "b.mov", "c.mov"}) clips.push_back(bench.addFile(name));
    IndexEventStream stream = events(bench.indexer);
    enqueueProxy(bench.indexer, clips);
    std::vector<std::int64_t> done;
    std::stop_source never;
    while (std::optional<IndexEvent> event = stream.next(never.get_token())) {
        if (std::holds_alternative<IndexEvent::ProxyIdle>(event->value)) break;
        if (const auto* progress = std::get_if<IndexEvent::Progress>(&event->value))
            if (progress->progress.proxyDone > 0) {
                done.push_back(progress->progress.proxyDone);
                EXPECT_EQ(progress->progress.proxyTotal, 3);
            }
    }
    EXPECT_THAT(done, ElementsAre(1, 2, 3));
    const IndexProgress after = progress(bench.indexer);
    // Both numbers go back to 0 at idle, so a later batch starts its own count instead of
    // continuing from 3.
    EXPECT_EQ(after.proxyDone, 0);
    EXPECT_EQ(after.proxyTotal, 0);
}

// Waits until the indexer holds its clips back for the studio's sake;
// false when it has not within a minute.
bool waitForHold(Indexer& indexer, StudioHold hold) {
    const testing::Deadline deadline(60s);
    while (!deadline.token().stop_requested()) {
        // The state is read under the indexer's own lock and looked at again every millisecond,
        // because a hold is a state and not something this function listens for in the event
        // stream.
        if (indexer.withState([&](Indexer::State& state) { return state.hold == hold; })) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Asks only that nothing failed and not for a particular state, since a clip held back may be
// waiting or may have been stopped on its way.
void expectNoStageFailed(AudioBench& bench, const std::vector<ClipID>& clips) {
    for (ClipID id : clips) {
        const Clip row = bench.row(id);
        EXPECT_NE(row.audioState, IndexState::failed) << id.raw;
        EXPECT_NE(row.faceState, IndexState::failed) << id.raw;
        EXPECT_NE(speakerState(*bench.store, id), IndexState::failed) << id.raw;
    }
}

// Once the hold is over, with no restart: every clip's speech, faces and
// speakers end indexed, nothing failed, no queue left, nothing shown.
void expectEveryStageDone(AudioBench& bench, const std::vector<ClipID>& clips, const std::vector<IndexEvent>& events) {
    // Checks each stage by its own row state and the proxy by its file, because a stage whose clip
    // was lost from a queue during the hold would not show up as a failure.
    for (ClipID id : clips) {
        const Clip row = bench.row(id);
        EXPECT_EQ(row.audioState, IndexState::indexed) << id.raw;
        EXPECT_EQ(row.faceState, IndexState::indexed) << id.raw;
        EXPECT_EQ(speakerState(*bench.store, id), IndexState::indexed) << id.raw;
        EXPECT_TRUE(std::filesystem::exists(bench.indexer.proxy.audioProxy(id))) << id.raw;
    }
    EXPECT_TRUE(testing::eventsOf<IndexEvent::Failed>(events).empty());
    const IndexerQueues left = queues(bench.indexer);
    EXPECT_TRUE(left.audio.empty());
    EXPECT_TRUE(left.faces.empty());
    EXPECT_TRUE(left.speakers.empty());
    EXPECT_FALSE(progress(bench.indexer).waiting);
}

TEST(StageHolds, AnotherProcesssWriteLockHoldsSpeechFacesAndSpeakersBackUntilItGoes) {
    AudioBench bench(true, std::nullopt, testing::hurriedClock());
    setFacesEnabled(*bench.store, true);
    // Added before the lock is taken, because adding a clip writes to the store and would itself
    // be held up.
    const std::vector<ClipID> clips = {bench.addFile("a.mov"), bench.addFile("b.mov")};
    // The store waits 20 ms for a lock rather than 5 s, so that the lock
    // below outlasts its wait many times over.
    bench.store->connection()->setBusyTimeout(20ms);
    Connection other((bench.home / "Test.tarnixstudio" / "Studio.sqlite").string());
    // Takes SQLite's write lock at once, without waiting for a first write, so the indexer's
    // writes fail as busy until the rollback.
    other.exec("BEGIN IMMEDIATE");

    IndexEventStream stream = events(bench.indexer);
    // All three stages are queued while the lock is held, so each has to cope with it. The stream
    // was opened first, and after the rollback the same stream is read until idle, with nothing
    // queued again.
    enqueueAudio(bench.indexer, clips);
    enqueueFaces(bench.indexer, clips);
    enqueueSpeakers(bench.indexer, clips);
    EXPECT_TRUE(waitForHold(bench.indexer, StudioHold::busy));
    // A lock is no fault of the user's: nothing is shown, and no clip failed.
    EXPECT_FALSE(progress(bench.indexer).waiting);
    expectNoStageFailed(bench, clips);
    other.exec("ROLLBACK");

    expectEveryStageDone(bench, clips, testing::gatherUntilIdle(stream, 60s));
}

TEST(StageHolds, AFullDiskHoldsSpeechFacesAndSpeakersBackWithOneSentenceUntilSpaceIsFreed) {
    const testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a disk of its own is mounted by root only";
    // Only the studio and its proxies live on the small disk. The footage stays in the bench's own
    // folder, so filling the disk stops the writing but not the reading.
    AudioBench bench(true, std::nullopt, testing::hurriedClock(), disk.path());
    setFacesEnabled(*bench.store, true);
    const std::vector<ClipID> clips = {bench.addFile("a.mov"), bench.addFile("b.mov")};
    // After the clips have been added, which needs space for their rows.
    disk.fill();

    IndexEventStream stream = events(bench.indexer);
    enqueueAudio(bench.indexer, clips);
    enqueueFaces(bench.indexer, clips);
    enqueueSpeakers(bench.indexer, clips);
    EXPECT_TRUE(waitForHold(bench.indexer, StudioHold::diskFull));
    // Unlike a lock, a full disk is something the user can put right, so it is shown, in one
    // sentence for the whole indexer and not once per clip.
    EXPECT_EQ(progress(bench.indexer).waiting, "The disk is full. Free some space and try again.");
    expectNoStageFailed(bench, clips);
    disk.free();

    expectEveryStageDone(bench, clips, testing::gatherUntilIdle(stream, 60s));
}

TEST(StageHolds, AFullDiskHoldsAPreviewBackUntilSpaceIsFreed) {
    const testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a disk of its own is mounted by root only";
    AudioBench bench(false, std::nullopt, testing::hurriedClock(), disk.path());
    const ClipID id = bench.addFile("a.mov");
    disk.fill();

    IndexEventStream stream = events(bench.indexer);
    enqueueProxy(bench.indexer, {id});
    EXPECT_TRUE(waitForHold(bench.indexer, StudioHold::diskFull));
    // The copy could not be completed, and the unfinished file goes by another name, so nothing
    // may stand where a finished proxy is expected.
    EXPECT_FALSE(std::filesystem::exists(bench.indexer.proxy.audioProxy(id)));
    disk.free();

    const testing::Deadline deadline(60s);
    // A proxy run ends with its own idle event, so the wait for the general one wouldn't do here.
    while (std::optional<IndexEvent> event = stream.next(deadline.token()))
        if (std::holds_alternative<IndexEvent::ProxyIdle>(event->value)) break;
    EXPECT_TRUE(std::filesystem::exists(bench.indexer.proxy.audioProxy(id)));
    EXPECT_FALSE(progress(bench.indexer).waiting);
}

// A studio service whose indexer stays paused, so that clips sent back to
// the audio stage wait in its queue.
struct LanguageBench {
    // Paused right after construction, before any clip exists, so the queue can be counted without
    // the indexer emptying it.
    LanguageBench() : service(adapters()) { setIndexingPaused(*service.store, true); }

    // Static because it is called while the service is being built, before the members are ready
    // for use.
    static StudioAdapters adapters() {
        StudioAdapters chosen = testing::plainAdapters();
        chosen.audio = std::make_shared<ScriptedAudio>();
        return chosen;
    }

    ClipID addTranscribed(const Project& project, const std::string& name) {
        const ClipID id = addClip(*service.store, project.id, (service.dir / name).string(), std::nullopt,
                                  MediaKind::video, std::nullopt)
                              ->id;
        updateClipProbe(*service.store, id, 2, 25, 64, 36, MediaKind::video, true, std::nullopt, std::nullopt);
        // Marks the clip as already heard without running the stage: only finished clips can count
        // as transcribed in another language.
        setAudioState(*service.store, id, IndexState::indexed, std::nullopt);
        return id;
    }

    // Declared above the reference that is bound to it.
    testing::StudioService service;
    Studio& studio = service.studio;
};

TEST(SpeechLanguage, ReadingShowsTheLevelAndWhatThisComputerOffers) {
    LanguageBench bench;
    const SpeechLanguageSetting studioLevel = speechLanguage(bench.studio, std::nullopt);
    // No project is named, so this is the studio's level. Nothing is stored there, so own is empty
    // while effective falls back to auto.
    EXPECT_EQ(studioLevel.own, std::nullopt);
    EXPECT_EQ(studioLevel.effective, "auto");
    ASSERT_EQ(studioLevel.options.size(), 1u);
    EXPECT_EQ(studioLevel.options[0].id, "en-US");

    const Project project = createProject(*bench.studio.store, "Paris", {}, true);
    // Written through the store, which takes a language this computer doesn't offer. The reading
    // then adds it to the options as unsupported, after the one on offer, so that the current
    // choice can still be shown.
    setSpeechLanguage(*bench.studio.store, std::string("fr-FR"), project.id);
    const SpeechLanguageSetting projectLevel = speechLanguage(bench.studio, project.id);
    EXPECT_EQ(projectLevel.own, "fr-FR");
    EXPECT_EQ(projectLevel.effective, "fr-FR");
    ASSERT_EQ(projectLevel.options.size(), 2u);
    EXPECT_EQ(projectLevel.options[1].id, "fr-FR");
    EXPECT_EQ(projectLevel.options[1].name, SpeechLanguage::displayName("fr-FR"));
    EXPECT_EQ(projectLevel.options[1].status, SpeechLanguageOption::Status::unsupported);
}

TEST(SpeechLanguage, OnlyOfferedLanguagesAndAutoAreStored) {
    LanguageBench bench;
    // The refusal comes before anything is stored, as the next check shows.
    EXPECT_THROW(setSpeechLanguage(bench.studio, std::nullopt, std::string("xx"), false), SpeechLanguageError);
    EXPECT_EQ(speechLanguage(*bench.studio.store), std::nullopt);

    // The last argument asks for affected clips to be heard again; with no clips in the studio
    // both counts are 0.
    EXPECT_EQ(setSpeechLanguage(bench.studio, std::nullopt, std::string("auto"), true), Reindexed{});
    EXPECT_EQ(speechLanguage(*bench.studio.store), "auto");
    setSpeechLanguage(bench.studio, std::nullopt, std::string("en-US"), false);
    EXPECT_EQ(speechLanguage(*bench.studio.store), "en-US");
    setSpeechLanguage(bench.studio, std::nullopt, std::nullopt, false);
    EXPECT_EQ(speechLanguage(*bench.studio.store), std::nullopt);
}

TEST(SpeechLanguage, AStudioChangeTouchesOnlyProjectsFollowingIt) {
    LanguageBench bench;
    const Project following = createProject(*bench.studio.store, "Home", {}, true);
    const Project own = createProject(*bench.studio.store, "Away", {}, true);
    setSpeechLanguage(*bench.studio.store, std::string("de-DE"), own.id);
    const ClipID a = bench.addTranscribed(following, "a.mov");
    bench.addTranscribed(following, "b.mov");
    bench.addTranscribed(own, "c.mov");

    // Home has no language of its own and follows the studio, so its two clips are affected, while
    // Away keeps de-DE. Taking that away moves Away from de-DE to the inherited auto, which
    // affects its one clip. Giving Home auto is what it has already, so the count is 0.
    EXPECT_EQ(clipsTranscribedDifferently(bench.studio, std::nullopt, std::string("en-US")), 2);
    // A project falling back to the studio's "auto" changes nothing.
    EXPECT_EQ(clipsTranscribedDifferently(bench.studio, own.id, std::nullopt), 1);
    EXPECT_EQ(clipsTranscribedDifferently(bench.studio, following.id, std::string("auto")), 0);

    const Reindexed sent = setSpeechLanguage(bench.studio, std::nullopt, std::string("en-US"), true);
    EXPECT_EQ(sent, (Reindexed{2, 0}));
    EXPECT_EQ(clip(*bench.studio.store, a)->audioState, IndexState::pending);
    // Only the two clips of Home are queued, and they stay there because the indexer is paused.
    EXPECT_EQ(queues(bench.studio.indexer).audio.size(), 2u);
}

} // namespace
} // namespace tarnix
