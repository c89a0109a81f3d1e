/*
 * Reads the indexing report from a real studio store and checks that clips, claims, settings and
 * drives reach its rows, its counts and the project summaries. IndexingReportTest writes stage
 * states straight into the store and reads the report back. WaitingForFilesTest instead lets the
 * indexer run on fake media, listening to its events until it is idle, and takes the clip's file
 * away at a chosen moment. FileBackTest builds on it and crosses the stage that misses the file
 * with the way the file returns. In those tests work must be queued inside indexAfter, or the
 * report may be read while stages still run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/footage/add_media.h"
#include "core/footage/reachability.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/progress.h"
#include "core/indexing/reindexing.h"
#include "core/indexing/speaker_stage.h"
#include "core/indexing/work_queues.h"
#include "core/service/resume_indexing.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/speaker_turns.h"
#include "store/studio_store.h"
#include "store/volumes.h"
#include "support/fake_audio_analyzer.h"
#include "support/fake_embedder.h"
#include "support/footage_fixture.h"
#include "support/index_events.h"
#include "support/people_fixture.h"

namespace tarnix {
namespace {

using testing::FootageService;

// Members are initialised in the order they are declared: studio and store refer into footage, and
// the projects are created through store, so footage has to stay first.
struct IndexingReportTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    const Project shoot = createProject(store, "Shoot", {}, true);
    const Project other = createProject(store, "Other", {}, true);

    // A clip whose file exists, so that it is not offline.
    ClipID addReadable(ProjectID project, const std::string& name) {
        const auto file = testing::writeFile(footage.service.dir / "card" / name);
        return addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
    }

    // Leaves the clip as another indexer would have it: under way, claimed by a foreign id, with a
    // heartbeat set back by the given seconds. The age is taken from the real clock and goes on
    // growing until the report is read, so keep slow steps out of the time between.
    void holdElsewhere(ClipID id, double secondsAgo) {
        setIndexState(store, id, IndexState::indexing, std::nullopt);
        ASSERT_TRUE(
            claimClip(store, id, IndexerID{"another-process", 4242}, Date{Date::now().secondsSince1970 - secondsAgo}));
    }

    // The id must be in the report, since the search result is dereferenced as it is. The
    // reference points into report.clips, so the report has to outlive it; that is why the tests
    // keep the report in a variable.
    static const IndexingClip& rowOf(const IndexingReport& report, ClipID id) {
        return *std::find_if(report.clips.begin(), report.clips.end(),
                             [&](const IndexingClip& row) { return row.clip == id; });
    }
};

TEST_F(IndexingReportTest, ClaimsOfOtherProcessesCountWhileTheirHeartbeatIsUnderAMinute) {
    const ClipID live = addReadable(shoot.id, "live.mov");
    const ClipID stale = addReadable(shoot.id, "stale.mov");
    holdElsewhere(live, 59);
    holdElsewhere(stale, 61);

    // Without a project the report covers the whole studio. The two clips differ in nothing but
    // the age of their claim, so 59 against 61 seconds is what puts one in now and the other back
    // in next.
    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, live).group, IndexingGroup::now);
    EXPECT_EQ(rowOf(report, live).claim, IndexingClaim::otherProcess);
    EXPECT_EQ(rowOf(report, stale).group, IndexingGroup::next);
    EXPECT_EQ(rowOf(report, stale).claim, IndexingClaim::unclaimed);
}

TEST_F(IndexingReportTest, AProjectKeepsTheStudiosPositionsAndCountsOnlyItsRows) {
    const ClipID first = addReadable(shoot.id, "a.mov");
    const ClipID theirs = addReadable(other.id, "b.mov");
    // Waiting clips of the current project go first, which gives the clip in "Shoot" position 1
    // and the other project's clip position 2.
    setCurrentProject(store, shoot.id);

    const IndexingReport whole = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(whole, first).position, 1);
    EXPECT_EQ(rowOf(whole, theirs).position, 2);

    // Narrowing to a project happens after numbering, so the one row left keeps position 2. The
    // counts are the reverse: they are taken from the rows that remain, giving 1 and not 2.
    const IndexingReport report = indexing(studio, other.id);
    ASSERT_EQ(report.clips.size(), 1u);
    EXPECT_EQ(report.clips[0].clip, theirs);
    EXPECT_EQ(report.clips[0].position, 2) << "numbered in the whole studio's queue";
    EXPECT_EQ(report.counts.clips, 1);
    EXPECT_EQ(report.counts.queued, 1);

    // A project without clips gives an empty report with zero counts, not an error.
    const Project empty = createProject(store, "Empty", {}, true);
    const IndexingReport none = indexing(studio, empty.id);
    EXPECT_TRUE(none.clips.empty());
    EXPECT_EQ(none.counts, IndexingCounts{});
}

TEST_F(IndexingReportTest, OfflineFailedAndPausedComeFromTheStore) {
    // No file exists at this path, and that alone puts the clip in the offline group; its stored
    // state is left as it was.
    const ClipID missing =
        addClip(store, shoot.id, "/nowhere/gone.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    const ClipID broken = addReadable(shoot.id, "broken.mov");
    // The store keeps the raw reason. The report turns it into a sentence with the file's name in
    // it, which is the text expected below.
    setIndexState(store, broken, IndexState::failed, "Unsupported codec");
    setFacesEnabled(store, false);
    // This overload takes the store and writes the flag there without telling the indexer. The
    // progress must therefore take its paused value from the store, or it would still say the
    // indexer is running.
    setIndexingPaused(store, true);

    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, missing).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, broken).group, IndexingGroup::failed);
    EXPECT_EQ(rowOf(report, broken).reason, "Tarnix can't read broken.mov. The format isn't supported.");
    EXPECT_EQ(rowOf(report, broken).faces, std::nullopt);
    EXPECT_EQ(rowOf(report, broken).preview, std::nullopt) << "no frame encoder, no preview looked up";
    EXPECT_TRUE(report.paused);
    EXPECT_TRUE(report.progress.paused) << "the stored flag, before the indexer has read it";
    EXPECT_FALSE(report.facesEnabled);
}

// The project list counts each clip in the group the report puts it in,
// a stage failed beside one under way and a clip waiting for its file
// among them.
TEST_F(IndexingReportTest, TheProjectListCountsEachClipAsTheReportGroupsIt) {
    setFacesEnabled(store, true);
    // Finishes the visual and audio stages and leaves the face stage in the given state. Speakers
    // are not touched: this fixture has no speaker model, so that stage does not hold a clip back.
    const auto finish = [&](ClipID id, IndexState faces) {
        setIndexState(store, id, IndexState::indexed, std::nullopt);
        setAudioState(store, id, IndexState::indexed, std::nullopt);
        setFaceState(store, id, faces, std::nullopt);
    };
    finish(addReadable(shoot.id, "done.mov"), IndexState::indexed);
    finish(addReadable(shoot.id, "faces.mov"), IndexState::failed);
    const ClipID held = addReadable(shoot.id, "held.mov");
    // A failed stage beside a live claim: working outranks failed, so this clip must be counted as
    // pending in both places.
    setFaceState(store, held, IndexState::failed, std::nullopt);
    holdElsewhere(held, 5);
    addClip(store, shoot.id, "/nowhere/gone.mov", std::nullopt, MediaKind::video, std::nullopt);
    setIndexState(store, addReadable(other.id, "broken.mov"), IndexState::failed, "Unsupported codec");

    // One call gives the summaries of all projects, while the report is asked for again per
    // project in the loop.
    const std::unordered_map<ProjectID, ProjectSummary> summaries = projectSummaries(studio);
    using Counts = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    // For "Shoot" the numbers are indexed 1 (done.mov), failed 1 (faces.mov) and pending 2
    // (held.mov under way and gone.mov offline). "Other" has its one failed clip.
    for (const auto& [project, expected] :
         {std::pair{shoot.id, Counts{1, 1, 2}}, std::pair{other.id, Counts{0, 1, 0}}}) {
        SCOPED_TRACE(project.raw);
        Counts grouped{0, 0, 0};
        // Groups other than indexed and failed go into the third number, so now, next and offline
        // all count as pending. The conditional yields the tuple element itself, which is why it
        // can be incremented directly.
        for (const IndexingClip& row : indexing(studio, project).clips)
            ++(row.group == IndexingGroup::indexed  ? std::get<0>(grouped)
               : row.group == IndexingGroup::failed ? std::get<1>(grouped)
                                                    : std::get<2>(grouped));
        EXPECT_EQ(grouped, expected);
        const ProjectSummary& summary = summaries.at(project);
        EXPECT_EQ((Counts{summary.indexed, summary.failed, summary.pending}), expected);
    }
}

TEST_F(IndexingReportTest, WithoutASpeakerModelAClipIsIndexedOnceItsOtherStagesAre) {
    // The test depends on this: with a speaker model present, the pending speaker state would be
    // work still to do and the clip could not count as indexed.
    ASSERT_EQ(studio.indexer.speakers, nullptr);
    setFacesEnabled(store, true);
    const ClipID id = addReadable(shoot.id, "talk.mov");
    setIndexState(store, id, IndexState::indexed, std::nullopt);
    setAudioState(store, id, IndexState::indexed, std::nullopt);
    setFaceState(store, id, IndexState::indexed, std::nullopt);

    // Its speaker state stays pending, for a speaker model installed later.
    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, id).speech, StageStatus::done);
    EXPECT_EQ(rowOf(report, id).faces, StageStatus::done);
    EXPECT_EQ(rowOf(report, id).speakers, std::nullopt);
    EXPECT_EQ(rowOf(report, id).group, IndexingGroup::indexed);
    EXPECT_EQ(report.counts.indexed, 1);
    EXPECT_EQ(report.counts.queued, 0);
}

TEST_F(IndexingReportTest, ClipsOnKnownDrivesAreOfflineExactlyWhenTheirDriveIsAway) {
    const auto folder = footage.service.dir / "folder-drive";
    std::filesystem::create_directories(folder);
    // Records a drive, adds a clip with a path below its mount point and ties the two together.
    // Without setClipVolumes the clip would have no known drive and its missing file would decide.
    const auto onDrive = [&](const std::string& uuid, const std::string& mount, const std::string& name) {
        const VolumeID volume = noteVolume(store, VolumeIdentity{uuid, name, mount, std::nullopt, false}, Date{1}).id;
        // The files are never made: clips on a known drive are judged by
        // the drive alone.
        const ClipID id =
            addClip(store, shoot.id, mount + "/" + name + ".mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        setClipVolumes(store, {{id, volume}});
        return id;
    };
    // This is the one drive added to the table of mounted volumes. "gone-uuid" is noted in the
    // store but not listed here, so its clip is offline.
    footage.volumes->table.push_back(testing::volumeAt("/media/me/CARD", "card-uuid"));
    const ClipID mounted = onDrive("card-uuid", "/media/me/CARD", "mounted");
    const ClipID away = onDrive("gone-uuid", "/media/me/GONE", "away");
    // An id that starts with "mount:" is judged by its folder, not by the table. This folder was
    // created above, so the drive counts as connected; the next one names a path that does not
    // exist and counts as away.
    const ClipID byPath = onDrive("mount:" + folder.string(), folder.string(), "bypath");
    const ClipID pathGone = onDrive("mount:/nowhere/at/all", "/nowhere/at/all", "pathgone");

    const IndexingReport report = indexing(studio, std::nullopt);
    EXPECT_EQ(rowOf(report, mounted).group, IndexingGroup::next) << "its file is missing but its drive is here";
    EXPECT_EQ(rowOf(report, mounted).drive->connected, true);
    EXPECT_EQ(rowOf(report, away).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, byPath).group, IndexingGroup::next);
    EXPECT_EQ(rowOf(report, pathGone).group, IndexingGroup::offline);
    EXPECT_EQ(rowOf(report, pathGone).drive->name, "pathgone");
}

TEST_F(IndexingReportTest, PausingStoresTheFlagAndTellsThisIndexer) {
    // Unlike the overload that takes the store, this one must change two places: the stored flag
    // and the running indexer's state. Both are read back here, and again after resuming, so that
    // neither can be left behind.
    setIndexingPaused(studio, true);
    EXPECT_TRUE(indexingPaused(studio));
    EXPECT_TRUE(studio.indexer.withState([](Indexer::State& state) { return state.paused; }));
    EXPECT_TRUE(testing::loggedStartingWith("set_indexing_paused "));
    setIndexingPaused(studio, false);
    EXPECT_FALSE(indexingPaused(studio));
    EXPECT_FALSE(studio.indexer.withState([](Indexer::State& state) { return state.paused; }));
}

TEST_F(IndexingReportTest, ReindexLeavesClipsOfLiveIndexersAloneAndSaysSo) {
    // Remembers how long the command log is, so that the check below looks at later entries only.
    // A project with nothing to reindex must not write a line.
    const std::size_t before = testing::loggedIn("commands").size();
    EXPECT_EQ(reindex(studio, other.id), (Reindexed{0, 0}));
    EXPECT_FALSE(testing::commandLoggedSince(before, "reindex: "));

    const ClipID live = addReadable(shoot.id, "live.mov");
    const ClipID stale = addReadable(shoot.id, "stale.mov");
    const ClipID free = addReadable(shoot.id, "free.mov");
    holdElsewhere(live, 59);
    holdElsewhere(stale, 61);
    setIndexState(store, free, IndexState::indexed, std::nullopt);

    // The stale and the free clip are queued and the live one is busy, hence {2, 1}. A claim 61
    // seconds old no longer protects a clip.
    EXPECT_EQ(reindex(studio, shoot.id), (Reindexed{2, 1}));
    EXPECT_TRUE(testing::logged("reindex: 2 queued, 1 busy"));
    EXPECT_EQ(clip(store, live)->indexState, IndexState::indexing);
    EXPECT_EQ(clip(store, stale)->indexState, IndexState::pending);
    EXPECT_EQ(clip(store, free)->indexState, IndexState::pending);
    // The lambda returns a copy, so the queue is counted outside withState. Expecting exactly 1
    // also catches a clip that was queued twice.
    const auto queued = studio.indexer.withState([](Indexer::State& state) { return state.queue; });
    EXPECT_EQ(std::count(queued.begin(), queued.end(), stale), 1);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), free), 1);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), live), 0);
}

// Movies made by the ffmpeg command, read as two seconds of pictures with a
// sound track; a file that is gone is neither probed, decoded nor heard.
class DiskSource final : public testing::FakeMediaSource {
public:
    DiskSource() : FakeMediaSource({"mp4"}) {}

    // The next clip's file goes once its pictures are decoded.
    mutable std::atomic<bool> vanishAfterPictures = false;

    // The check comes first, so a missing file fails here as a real probe would. The two seconds
    // and the sound track are fixed and do not depend on what the file contains.
    ClipProbe probe(const std::filesystem::path& file) const override {
        requireFile(file);
        ClipProbe probe;
        probe.duration = 2;
        probe.fps = 25;
        probe.width = 16;
        probe.height = 16;
        probe.hasAudio = true;
        return probe;
    }
    // A sink that returns false stops decoding at once, and the file then stays in place even if
    // it was meant to vanish.
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times, std::int64_t,
                                  double, const FrameSink& sink) const override {
        requireFile(file);
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(16, 16, 90, 90, 90)})) return std::nullopt;
        // exchange reads the flag and clears it in one step, so a single decode removes the file
        // and later ones are not affected. By now the frames have been handed over: the visual
        // stage can finish, and the next stage to open the file finds it gone.
        if (vanishAfterPictures.exchange(false)) std::filesystem::remove(file);
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(16, 16, 90, 90, 90);
    }
    // False with the file present means no sound was extracted, and clips still end up indexed. A
    // missing file throws instead, which keeps the two cases apart.
    bool extractAudio(const std::filesystem::path& file, const std::filesystem::path&) const override {
        requireFile(file);
        return false;
    }

private:
    // Throws the error code for a missing file, so the indexer can tell this from a file it cannot
    // read: the clip then waits instead of failing.
    static void requireFile(const std::filesystem::path& file) {
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
    }
};

// A studio that indexes what is added to it, on the startup disk, with a
// picture tower and a listener that hears nothing.
struct WaitingForFilesTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    // Must be declared before service, whose initialiser calls adapters(), and adapters() hands
    // this pointer on. The test keeps its own share so that it can set vanishAfterPictures later.
    std::shared_ptr<DiskSource> media = std::make_shared<DiskSource>();
    testing::StudioService service{adapters()};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const std::filesystem::path card = service.dir / "card";
    // Made while the fixture is constructed, so the movie is on the card before a test body
    // starts.
    const std::filesystem::path movie = testing::makeMovie(card / "A001.mp4");

    // Supplies an adapter for each of the four stages, so none is skipped for want of a model. The
    // one volume is mounted at "/", which keeps the drive connected when the movie is deleted: the
    // file is missing, not the drive.
    StudioAdapters adapters() {
        StudioAdapters made = testing::plainAdapters();
        made.media = media;
        made.embedder = std::make_shared<testing::WordlessEmbedder>(StudioStore::vectorValues);
        made.audio = std::make_shared<testing::QuietAudio>();
        made.faces = std::make_shared<testing::NamedFaceAnalyzer>("faces-v1");
        made.speakers = std::make_shared<testing::NamedSpeakerAnalyzer>();
        auto volumes = std::make_shared<testing::FixedVolumes>();
        volumes->table = {testing::volumeAt("/", "root-uuid")};
        made.volumes = volumes;
        return made;
    }

    // Runs what was queued until the indexer is idle.
    template <typename Queue>
    void indexAfter(Queue queue) {
        // Listening has to start before the work is queued. The other way round, a quick run could
        // reach idle unseen and the wait would last until its 60 seconds are up.
        IndexEventStream stream = events(studio.indexer);
        queue();
        testing::gatherUntilIdle(stream, std::chrono::seconds(60));
    }

    // The card's one clip, added to the project and indexed as far as its
    // stages go. Anything but one clip ends the test.
    ClipID indexCard(ProjectID project) {
        std::vector<Clip> added;
        indexAfter([&] { added = addMedia(studio, {card}, project); });
        // Throws because ASSERT macros need a function that returns void, and front() on an empty
        // vector would be undefined.
        if (added.size() != 1) throw std::runtime_error("the card gave " + std::to_string(added.size()) + " clips");
        return added.front().id;
    }

    // Asks for a new report on every call, so it shows the state of that moment. It returns a copy
    // because the report ends with the function.
    IndexingClip rowOf(ClipID id) {
        const IndexingReport report = indexing(studio, std::nullopt);
        return *std::find_if(report.clips.begin(), report.clips.end(),
                             [&](const IndexingClip& row) { return row.clip == id; });
    }

    // Waiting for its file on a drive that is here, as clips of a drive
    // that is away wait: no place in the queue and no time counted.
    void expectWaiting(ClipID id) {
        // Expects the studio to hold one clip and no more; the counts below would not fit
        // otherwise. A failed ASSERT leaves this helper, not the calling test.
        const IndexingReport report = indexing(studio, std::nullopt);
        ASSERT_EQ(report.clips.size(), 1u);
        const IndexingClip& row = report.clips.front();
        EXPECT_EQ(row.clip, id);
        EXPECT_EQ(row.group, IndexingGroup::offline);
        EXPECT_EQ(row.position, std::nullopt);
        EXPECT_EQ(row.reason, std::nullopt);
        // Guards the drive's optional before the next two lines read it.
        ASSERT_TRUE(row.drive);
        EXPECT_EQ(row.drive->name, "Startup Disk");
        EXPECT_TRUE(row.drive->connected);
        EXPECT_EQ(report.counts.offline, 1);
        EXPECT_EQ(report.counts.queued, 0);
        EXPECT_EQ(report.counts.working, 0);
        EXPECT_EQ(report.counts.failed, 0);
        // The clip's remaining work is real but cannot start, so it must not add to the time left.
        EXPECT_EQ(report.counts.secondsLeft, 0);
        // The project's lists count it alike: not indexed.
        const ProjectSummary summary = projectSummaries(studio).at(row.project);
        EXPECT_EQ(summary.indexed, 0);
        EXPECT_EQ(summary.pending, 1);
    }
};

TEST_F(WaitingForFilesTest, AFileDeletedWhileItIndexesWaitsForItAndIsIndexedOnceRelinked) {
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    // Set before the card is added: the pictures are decoded, the file goes, and the audio stage
    // is the first to miss it.
    media->vanishAfterPictures = true;
    const ClipID id = indexCard(shoot);
    // Makes sure the removal took place; without it the expectations below would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(movie));
    EXPECT_EQ(clip(store, id)->indexState, IndexState::indexed);
    EXPECT_EQ(clip(store, id)->audioState, IndexState::pending) << "not failed: its file may come back";
    EXPECT_EQ(rowOf(id).pictures, StageStatus::done);
    // The stage itself is still queued. It is the clip's group that says offline.
    EXPECT_EQ(rowOf(id).speech, StageStatus::queued);
    expectWaiting(id);

    testing::makeMovie(movie);
    // With the movie back at its old path, relinking has to queue the audio stage that was left
    // pending. The indexed visual state from the first run is still there.
    indexAfter([&] { EXPECT_EQ(relink(studio, card), (Relinked{1, 1, 1})); });
    EXPECT_EQ(clip(store, id)->audioState, IndexState::indexed);
    EXPECT_EQ(rowOf(id).group, IndexingGroup::indexed);
}

TEST_F(WaitingForFilesTest, ARenamedFileReindexedWaitsForItAndIsIndexedWhereItIsAddedAgain) {
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    const ClipID id = indexCard(shoot);
    ASSERT_EQ(rowOf(id).group, IndexingGroup::indexed);

    const std::filesystem::path moved = service.dir / "elsewhere" / "A001.mp4";
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::rename(movie, moved);
    // The clip counts as queued, not refused: that its file is gone comes out when the visual
    // stage runs. It is then left in the indexing state, and the list of failed clips stays empty.
    indexAfter([&] { EXPECT_EQ(reindex(studio, shoot), (Reindexed{1, 0})); });
    EXPECT_EQ(clip(store, id)->indexState, IndexState::indexing) << "left as it is, to resume";
    EXPECT_TRUE(failedClips(store, std::nullopt).empty());
    expectWaiting(id);

    // Opening the folder it now lies in finds it there.
    indexAfter([&] { addMedia(studio, {moved.parent_path()}, shoot); });
    // The clip keeps its id and takes on the new path, so the work left open is finished on the
    // clip already there.
    EXPECT_EQ(clip(store, id)->path, moved.string());
    EXPECT_EQ(clip(store, id)->indexState, IndexState::indexed);
    EXPECT_EQ(rowOf(id).group, IndexingGroup::indexed);
}

// The stage that finds the clip's file gone, and the way the file comes
// back.
enum class StageLeft { pictures, speech, faces, speakers };
enum class Road { relink, driveBack, addedAgain, relaunch };

// Takes the stage and the road from the test parameter and adds nothing to the fixture's state.
// The helpers below turn each value into calls on the studio.
struct FileBackTest : WaitingForFilesTest, ::testing::WithParamInterface<std::tuple<StageLeft, Road>> {
    // Sets the stage to run again and queues it, as a reindex, a language
    // change or faces switched on do.
    void runAgain(StageLeft stage, ProjectID project, ClipID id) {
        switch (stage) {
        case StageLeft::pictures:
            EXPECT_EQ(reindex(studio, project), (Reindexed{1, 0}));
            return;
        case StageLeft::speech:
            // The speech stage applies to clips with sound, and the first run's extractAudio
            // returned false, so the flag is set to true before the stage is made pending. The
            // state is stored before the clip is queued, so the indexer does not pick it up as
            // already done.
            setHasAudio(store, id, true);
            setAudioState(store, id, IndexState::pending, std::nullopt);
            enqueueAudio(studio.indexer, {id});
            return;
        case StageLeft::faces:
            // Faces need no sound, so the state and the queue are enough here.
            setFaceState(store, id, IndexState::pending, std::nullopt);
            enqueueFaces(studio.indexer, {id});
            return;
        case StageLeft::speakers:
            setHasAudio(store, id, true);
            updateSpeakerState(store, id, IndexState::pending);
            enqueueSpeakers(studio.indexer, {id});
            return;
        }
    }

    // Picks the row's field for the stage under test. The return after the switch is there for
    // values outside the enumerators, which the language allows.
    std::optional<StageStatus> statusOf(const IndexingClip& row, StageLeft stage) {
        switch (stage) {
        case StageLeft::pictures:
            return row.pictures;
        case StageLeft::speech:
            return row.speech;
        case StageLeft::faces:
            return row.faces;
        case StageLeft::speakers:
            return row.speakers;
        }
        return std::nullopt;
    }

    // Must be called inside indexAfter, as each road starts work. Whichever is taken, the test
    // expects the same end: no stage left open.
    void bringBack(Road road, ProjectID project) {
        switch (road) {
        case Road::relink:
            EXPECT_EQ(relink(studio, card), (Relinked{1, 1, 1}));
            return;
        case Road::driveBack:
            // The table of volumes has not changed, since the startup disk was there all along.
            // The notice alone must make the studio look again for files it was waiting for.
            volumesChanged(studio);
            return;
        case Road::addedAgain: {
            // Passing an optional gives the MediaImport form of the result, whereas indexCard
            // passes the plain id and gets the clips. The path is already known, so nothing is
            // added and one clip is already there, yet its open stage must still be queued.
            const MediaImport again = addMedia(studio, {card}, std::optional(project));
            EXPECT_TRUE(again.added.empty());
            EXPECT_EQ(again.alreadyThere, 1);
            return;
        }
        case Road::relaunch:
            // A new process remembers nothing of which files read.
            forgetReachability(studio);
            resumeIndexing(studio);
            return;
        }
    }
};

TEST_P(FileBackTest, EveryStageTheClipLacksRunsWhicheverWayItsFileComesBack) {
    // Named, not bound: a lambda takes no structured binding in clang 14.
    const StageLeft stage = std::get<0>(GetParam());
    const Road road = std::get<1>(GetParam());
    // Faces have to be on from the start, or that stage would be absent from the row and could be
    // neither finished nor left waiting.
    setFacesEnabled(store, true);
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    const ClipID id = indexCard(shoot);
    // Everything must be finished first, so that the work open later is what runAgain sets back.
    ASSERT_EQ(rowOf(id).group, IndexingGroup::indexed);

    // The file goes before the stage is queued, so the stage is certain to find it missing.
    std::filesystem::remove(movie);
    indexAfter([&] { runAgain(stage, shoot, id); });
    EXPECT_EQ(statusOf(rowOf(id), stage), StageStatus::queued);
    expectWaiting(id);
    // The run the stage opened does not count the clip as done; voices keep
    // no count.
    const IndexProgress run = progress(studio.indexer);
    if (stage != StageLeft::speakers) {
        EXPECT_EQ(run.clipsDone + run.audioDone + run.facesDone, 0);
    }

    // The offline list has to agree with the report, both now and after the file is back. The clip
    // is read from the store again each time, because its states have changed in between.
    EXPECT_EQ(offlineClips(studio, {*clip(store, id)}).size(), 1u);

    testing::makeMovie(movie);
    indexAfter([&] { bringBack(road, shoot); });
    EXPECT_EQ(rowOf(id).group, IndexingGroup::indexed) << "no stage left queued, working or failed";
    EXPECT_TRUE(offlineClips(studio, {*clip(store, id)}).empty());
}

// Four stages times four roads give 16 runs of the test, each with a studio of its own.
INSTANTIATE_TEST_SUITE_P(
    EachStageAndRoad, FileBackTest,
    ::testing::Combine(::testing::Values(StageLeft::pictures, StageLeft::speech, StageLeft::faces, StageLeft::speakers),
                       ::testing::Values(Road::relink, Road::driveBack, Road::addedAgain, Road::relaunch)));

} // namespace
} // namespace tarnix
