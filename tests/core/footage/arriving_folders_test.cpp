#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/footage/add_media.h"
#include "core/footage/footage_state.h"
#include "core/footage/move_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/service/resume_indexing.h"
#include "core/studio/project_commands.h"
#include "store/arrivals.h"
#include "store/clips.h"
#include "store/projects.h"
#include "support/deadline.h"
#include "support/footage_fixture.h"
#include "support/length_first_movies.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::LengthFirstMovies;

void writeMovie(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "IDX2\n" << std::string(2000, 'x');
}

// How a copy tool lands a file: written in place, or into a hidden
// temporary renamed once it is whole, as rsync does.
enum class Landing { inPlace, renamedWhole };

// Writes a two-second movie in bursts a little apart, well within the
// settle time, as a card reader copies; the whole copy takes longer than
// the settle time, as a long take's does.
class BurstCopy {
public:
    BurstCopy(fs::path file, Landing landing)
        : file_(std::move(file)),
          writing_(landing == Landing::inPlace ? file_
                                               : file_.parent_path() / ("." + file_.filename().string() + ".Xq3d")),
          writer_([this](std::stop_token stop) { write(stop); }) {}

    // Once the first burst is on disk, before the folder is added.
    void awaitStart(std::stop_token deadline) const {
        while (!started_ && !deadline.stop_requested()) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(started_) << "the copy never began";
    }

private:
    void write(const std::stop_token& stop) {
        std::ofstream(writing_, std::ios::binary) << "IDX2\n";
        for (int burst = 0; burst < 10 && !stop.stop_requested(); ++burst) {
            std::ofstream(writing_, std::ios::app | std::ios::binary) << std::string(200, 'x');
            started_ = true;
            std::this_thread::sleep_for(400ms);
        }
        if (writing_ != file_) fs::rename(writing_, file_);
    }

    const fs::path file_;
    const fs::path writing_;
    std::atomic<bool> started_ = false;
    std::jthread writer_;
};

std::vector<std::string> sortedNames(const std::vector<Clip>& clips) {
    std::vector<std::string> names;
    for (const Clip& clip : clips) names.push_back(clip.filename);
    std::sort(names.begin(), names.end());
    return names;
}

// The folders are looked at for `span` seconds after they last changed.
IndexerOptions settlingIn(double seconds, double span) {
    IndexerOptions options;
    options.copies = {.settleTime = seconds, .lookInterval = 0.5, .arrivalSpan = span};
    return options;
}

// Lands whole files one batch after another, pausing before each batch as
// an offload tool that checks every file it copied pauses between them.
class PausingCopy {
public:
    PausingCopy(fs::path card, std::vector<std::vector<std::string>> batches, std::chrono::milliseconds pause)
        : writer_([card = std::move(card), batches = std::move(batches), pause, this](std::stop_token stop) {
              for (const std::vector<std::string>& batch : batches) {
                  std::this_thread::sleep_for(pause);
                  if (stop.stop_requested()) return;
                  for (const std::string& name : batch) writeMovie(card / name);
              }
              done_ = true;
          }) {}

    bool done() const { return done_; }

private:
    std::atomic<bool> done_ = false;
    std::jthread writer_;
};

bool allIndexed(StudioStore& store, ProjectID project) {
    const std::vector<Clip> clips = clipsIn(store, project);
    return std::all_of(clips.begin(), clips.end(),
                       [](const Clip& clip) { return clip.indexState == IndexState::indexed; });
}

// A card added while its copy still runs: what lands later is added once
// the card has stood still for the settle time (two and a half seconds
// here, far more than the copy's pauses), and the look ends once it has
// stood still for three.
struct ArrivingFoldersTest : ::testing::TestWithParam<Landing> {
    void SetUp() override {
        testing::quietLogs();
        studio.onImportGrown = [this](const MediaImport& import) { grown = import; };
    }

    std::shared_ptr<LengthFirstMovies> media = std::make_shared<LengthFirstMovies>();
    testing::StudioService service{testing::indexingAdapters(media), settlingIn(2.5, 3)};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const fs::path card = service.dir / "card";
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    std::optional<MediaImport> grown;
};

TEST_P(ArrivingFoldersTest, FilesLandingAfterTheCardWasAddedJoinItsImportOnce) {
    writeMovie(card / "A001.mov");
    const testing::Deadline deadline(60s);
    const BurstCopy copy(card / "B001.mov", GetParam());
    copy.awaitStart(deadline.token());

    const MediaImport first = addMedia(studio, {card}, std::optional(shoot));
    EXPECT_TRUE(first.stillArriving);
    EXPECT_NE(first.arrivals, 0);
    EXPECT_EQ(sortedNames(first.added), GetParam() == Landing::inPlace
                                            ? (std::vector<std::string>{"A001.mov", "B001.mov"})
                                            : std::vector<std::string>{"A001.mov"});
    EXPECT_EQ(studio.footage.arrivalsAwaited, 1);

    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return grown && !grown->stillArriving; }));
    EXPECT_EQ(grown->arrivals, first.arrivals);
    EXPECT_EQ(grown->project->id, shoot);
    EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov", "B001.mov"}));
    EXPECT_EQ(studio.footage.arrivalsAwaited, 0);
    // The hidden temporary never became a clip, and nothing came twice.
    EXPECT_EQ(sortedNames(clipsIn(store, shoot)), (std::vector<std::string>{"A001.mov", "B001.mov"}));

    // Idle too: every stage is done with the card before the studio goes.
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return allIndexed(store, shoot) && isIdle(studio.indexer); }));
    for (const Clip& clip : clipsIn(store, shoot)) EXPECT_EQ(clip.duration, 2) << clip.filename;
}

INSTANTIATE_TEST_SUITE_P(EachLanding, ArrivingFoldersTest, ::testing::Values(Landing::inPlace, Landing::renamedWhole),
                         [](const ::testing::TestParamInfo<Landing>& landing) {
                             return landing.param == Landing::inPlace ? "inPlace" : "renamedWhole";
                         });

// What happens to the card between the walks: its first clip moved to a
// project of its own takes the late file with it and is not added back; a
// card gone, or its project deleted, ends the look with the import as it
// was, and nothing of it is kept for the next launch.
TEST(ArrivingFolders, TheLookKeepsWhatTheUserDidMeanwhile) {
    enum class Meanwhile { movedToNewProject, cardRemoved, projectDeleted };
    for (const Meanwhile meanwhile :
         {Meanwhile::movedToNewProject, Meanwhile::cardRemoved, Meanwhile::projectDeleted}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        testing::quietLogs();
        testing::FootageService footage(settlingIn(1, 2));
        Studio& studio = footage.studio();
        std::optional<MediaImport> grown;
        studio.onImportGrown = [&](const MediaImport& import) { grown = import; };
        const fs::path card = footage.service.dir / "card";
        const ProjectID shoot = createProject(footage.store(), "Shoot", {}, true).id;
        writeMovie(card / "A001.mov");

        const MediaImport first = addMedia(studio, {card}, std::optional(shoot));
        ASSERT_TRUE(first.stillArriving);
        ASSERT_EQ(first.added.size(), 1u);
        EXPECT_EQ(arrivingImports(footage.store()).size(), 1u);
        std::optional<ProjectID> moved;
        switch (meanwhile) {
        case Meanwhile::movedToNewProject:
            moved = moveClipsToNewProject(studio, {first.added[0].id}, "Moved").id;
            writeMovie(card / "B001.mov");
            break;
        case Meanwhile::cardRemoved:
            fs::remove_all(card);
            break;
        case Meanwhile::projectDeleted:
            deleteProject(studio, shoot);
            writeMovie(card / "B001.mov");
            break;
        }

        ASSERT_TRUE(testing::drainUntil(footage.service.queue, [&] { return grown && !grown->stillArriving; }));
        EXPECT_EQ(studio.footage.arrivalsAwaited, 0);
        EXPECT_TRUE(arrivingImports(footage.store()).empty());
        switch (meanwhile) {
        case Meanwhile::movedToNewProject:
            EXPECT_TRUE(clipsIn(footage.store(), shoot).empty()) << "the moved clip came back";
            EXPECT_EQ(sortedNames(clipsIn(footage.store(), *moved)),
                      (std::vector<std::string>{"A001.mov", "B001.mov"}));
            EXPECT_EQ(grown->project->id, *moved);
            EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov", "B001.mov"}));
            break;
        case Meanwhile::cardRemoved:
            EXPECT_EQ(sortedNames(clipsIn(footage.store(), shoot)), (std::vector<std::string>{"A001.mov"}));
            EXPECT_EQ(grown->project->id, shoot);
            EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov"}));
            break;
        case Meanwhile::projectDeleted:
            EXPECT_TRUE(clipsAt(footage.store(), (card / "B001.mov").string()).empty());
            EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov"}));
            break;
        }
    }
}

// The copier pauses longer than the settle time after the first file and
// again after the second: each pause's walk adds what came, the look goes
// on through the pauses and ends once the card has stood still for the
// span, every file a clip once and read once.
TEST(ArrivingFolders, ACardWhoseCopierPausesBetweenFilesEndsWithEveryFileAddedOnce) {
    testing::quietLogs();
    auto media = std::make_shared<LengthFirstMovies>();
    testing::StudioService service{testing::indexingAdapters(media), settlingIn(1, 5)};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    std::vector<MediaImport> grown;
    std::vector<std::int64_t> awaited;
    studio.onImportGrown = [&](const MediaImport& import) {
        grown.push_back(import);
        awaited.push_back(studio.footage.arrivalsAwaited);
    };
    const fs::path card = service.dir / "card";
    const ProjectID shoot = createProject(store, "Shoot", {}, true).id;
    writeMovie(card / "A001.mov");

    const MediaImport first = addMedia(studio, {card}, std::optional(shoot));
    ASSERT_TRUE(first.stillArriving);
    const PausingCopy copy(card, {{"B001.mov"}, {"C001.mov", "D001.mov"}}, 2000ms);
    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return !grown.empty() && !grown.back().stillArriving; }));

    const std::vector<std::string> all{"A001.mov", "B001.mov", "C001.mov", "D001.mov"};
    EXPECT_TRUE(copy.done());
    EXPECT_EQ(sortedNames(grown.back().added), all);
    EXPECT_EQ(sortedNames(clipsIn(store, shoot)), all);
    // Until the look ended, the line and status said more was coming.
    for (std::size_t i = 0; i + 1 < grown.size(); ++i) {
        EXPECT_TRUE(grown[i].stillArriving) << i;
        EXPECT_EQ(awaited[i], 1) << i;
    }
    EXPECT_EQ(studio.footage.arrivalsAwaited, 0);
    EXPECT_TRUE(arrivingImports(store).empty());

    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return allIndexed(store, shoot) && isIdle(studio.indexer); }));
    // The first file, read before anything arrived, was read once.
    for (const std::string& name : all) EXPECT_EQ(media->reads(name), media->reads("A001.mov")) << name;
}

// A studio open on a folder of its own, closed by going out of scope as a
// quit closes it.
struct OpenStudio {
    OpenStudio(const fs::path& file, std::shared_ptr<MediaSource> media, IndexerOptions options)
        : store(std::make_shared<StudioStore>(file)), studio{store, testing::indexingAdapters(std::move(media)), queue,
                                                             std::move(options)} {}

    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store;
    Studio studio;
};

// A quit while the copier pauses, a launch after the copy: the files that
// landed meanwhile, and one that had landed before the quit, are added into
// the import's project (the one its first clip moved to, if it moved), and
// none twice.
TEST(ArrivingFolders, ALookAtArrivingFilesOutlastsAQuit) {
    enum class BeforeQuit { secondFileUnwalked, secondFileWalked, firstClipMoved };
    for (const BeforeQuit before :
         {BeforeQuit::secondFileUnwalked, BeforeQuit::secondFileWalked, BeforeQuit::firstClipMoved}) {
        SCOPED_TRACE(static_cast<int>(before));
        testing::quietLogs();
        const testing::TempDir dir;
        const fs::path file = dir / "Test.tarnixstudio" / "Studio.sqlite";
        const fs::path card = dir / "card";
        auto media = std::make_shared<LengthFirstMovies>();
        ProjectID shoot;
        std::optional<ProjectID> moved;
        int once = 0;
        {
            OpenStudio open(file, media, settlingIn(1, 60));
            std::optional<MediaImport> grown;
            open.studio.onImportGrown = [&](const MediaImport& import) { grown = import; };
            shoot = createProject(*open.store, "Shoot", {}, true).id;
            writeMovie(card / "A001.mov");
            const MediaImport first = addMedia(open.studio, {card}, std::optional(shoot));
            ASSERT_TRUE(first.stillArriving);
            // What was added is read before the quit, as a card's first
            // clips are while the copier pauses.
            const auto read = [&] { return allIndexed(*open.store, shoot) && isIdle(open.studio.indexer); };
            ASSERT_TRUE(testing::drainUntil(open.queue, read));
            once = media->reads("A001.mov");
            writeMovie(card / "B001.mov");
            if (before == BeforeQuit::secondFileWalked) {
                ASSERT_TRUE(testing::drainUntil(open.queue, [&] { return grown && grown->added.size() == 2; }));
                ASSERT_TRUE(testing::drainUntil(open.queue, read));
            }
            if (before == BeforeQuit::firstClipMoved)
                moved = moveClipsToNewProject(open.studio, {first.added[0].id}, "Moved").id;
        }
        writeMovie(card / "C001.mov");
        writeMovie(card / "D001.mov");

        OpenStudio open(file, media, settlingIn(1, 2));
        std::optional<MediaImport> grown;
        open.studio.onImportGrown = [&](const MediaImport& import) { grown = import; };
        resumeIndexing(open.studio);
        takeUpArrivals(open.studio);
        EXPECT_EQ(open.studio.footage.arrivalsAwaited, 1);
        ASSERT_TRUE(testing::drainUntil(open.queue, [&] { return grown && !grown->stillArriving; }));

        const ProjectID into = moved.value_or(shoot);
        const std::vector<std::string> all{"A001.mov", "B001.mov", "C001.mov", "D001.mov"};
        EXPECT_EQ(sortedNames(clipsIn(*open.store, into)), all);
        if (moved) {
            EXPECT_TRUE(clipsIn(*open.store, shoot).empty()) << "the moved clip came back";
        }
        EXPECT_EQ(grown->project->id, into);
        EXPECT_EQ(open.studio.footage.arrivalsAwaited, 0);
        EXPECT_TRUE(arrivingImports(*open.store).empty());
        EXPECT_TRUE(testing::drainUntil(open.queue,
                                        [&] { return allIndexed(*open.store, into) && isIdle(open.studio.indexer); }));
        for (const std::string& name : all) EXPECT_EQ(media->reads(name), once) << name;
    }
}

// Written long ago by the studio's clock, a folder is taken as whole: no
// second walk, and nothing says more is coming.
TEST(ArrivingFolders, AFolderThatHasStoodStillIsWalkedOnce) {
    testing::quietLogs();
    IndexerOptions options = settlingIn(1, 1);
    options.clock.wall = [] { return Date{Date::now().secondsSince1970 + 3600}; };
    testing::FootageService footage(options);
    const fs::path card = footage.service.dir / "card";
    writeMovie(card / "A001.mov");
    const ProjectID shoot = createProject(footage.store(), "Shoot", {}, true).id;

    const MediaImport added = addMedia(footage.studio(), {card}, std::optional(shoot));
    EXPECT_EQ(added.added.size(), 1u);
    EXPECT_FALSE(added.stillArriving);
    EXPECT_EQ(added.arrivals, 0);
    EXPECT_EQ(footage.studio().footage.arrivalsAwaited, 0);
    EXPECT_TRUE(arrivingImports(footage.store()).empty());
}

} // namespace
} // namespace tarnix
