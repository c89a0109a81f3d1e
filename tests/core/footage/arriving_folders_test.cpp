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
#include "store/clips.h"
#include "store/projects.h"
#include "support/deadline.h"
#include "support/footage_fixture.h"
#include "support/length_first_movies.h"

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

IndexerOptions settlingIn(double seconds) {
    IndexerOptions options;
    options.copies = {.settleTime = seconds, .lookInterval = 0.5};
    return options;
}

// A card added while its copy still runs: what lands later is added once
// the card has stood still for the settle time (two and a half seconds
// here, far more than the copy's pauses).
struct ArrivingFoldersTest : ::testing::TestWithParam<Landing> {
    void SetUp() override {
        testing::quietLogs();
        studio.onImportGrown = [this](const MediaImport& import) { grown = import; };
    }

    std::shared_ptr<LengthFirstMovies> media = std::make_shared<LengthFirstMovies>();
    testing::StudioService service{testing::indexingAdapters(media), settlingIn(2.5)};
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

    ASSERT_TRUE(testing::drainUntil(service.queue, [&] { return grown.has_value(); }));
    EXPECT_FALSE(grown->stillArriving);
    EXPECT_EQ(grown->arrivals, first.arrivals);
    EXPECT_EQ(grown->project->id, shoot);
    EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov", "B001.mov"}));
    EXPECT_EQ(studio.footage.arrivalsAwaited, 0);
    // The hidden temporary never became a clip, and nothing came twice.
    EXPECT_EQ(sortedNames(clipsIn(store, shoot)), (std::vector<std::string>{"A001.mov", "B001.mov"}));

    const auto indexed = [&] {
        const std::vector<Clip> clips = clipsIn(store, shoot);
        return std::all_of(clips.begin(), clips.end(),
                           [](const Clip& clip) { return clip.indexState == IndexState::indexed; });
    };
    // Idle too: every stage is done with the card before the studio goes.
    EXPECT_TRUE(testing::drainUntil(service.queue, [&] { return indexed() && isIdle(studio.indexer); }));
    for (const Clip& clip : clipsIn(store, shoot)) EXPECT_EQ(clip.duration, 2) << clip.filename;
}

INSTANTIATE_TEST_SUITE_P(EachLanding, ArrivingFoldersTest, ::testing::Values(Landing::inPlace, Landing::renamedWhole),
                         [](const ::testing::TestParamInfo<Landing>& landing) {
                             return landing.param == Landing::inPlace ? "inPlace" : "renamedWhole";
                         });

// What happens to the card between the two walks: its first clip moved to
// a project of its own takes the late file with it and is not added back;
// a card gone ends the wait with the import as it was.
TEST(ArrivingFolders, TheWalkOnceSettledKeepsWhatTheUserDidMeanwhile) {
    enum class Meanwhile { movedToNewProject, cardRemoved };
    for (const Meanwhile meanwhile : {Meanwhile::movedToNewProject, Meanwhile::cardRemoved}) {
        SCOPED_TRACE(meanwhile == Meanwhile::movedToNewProject ? "moved" : "removed");
        testing::quietLogs();
        testing::FootageService footage(settlingIn(2));
        Studio& studio = footage.studio();
        std::optional<MediaImport> grown;
        studio.onImportGrown = [&](const MediaImport& import) { grown = import; };
        const fs::path card = footage.service.dir / "card";
        const ProjectID shoot = createProject(footage.store(), "Shoot", {}, true).id;
        writeMovie(card / "A001.mov");

        const MediaImport first = addMedia(studio, {card}, std::optional(shoot));
        ASSERT_TRUE(first.stillArriving);
        ASSERT_EQ(first.added.size(), 1u);
        std::optional<ProjectID> moved;
        if (meanwhile == Meanwhile::movedToNewProject) {
            moved = moveClipsToNewProject(studio, {first.added[0].id}, "Moved").id;
            writeMovie(card / "B001.mov");
        } else {
            fs::remove_all(card);
        }

        ASSERT_TRUE(testing::drainUntil(footage.service.queue, [&] { return grown.has_value(); }));
        EXPECT_FALSE(grown->stillArriving);
        EXPECT_EQ(studio.footage.arrivalsAwaited, 0);
        if (moved) {
            EXPECT_TRUE(clipsIn(footage.store(), shoot).empty()) << "the moved clip came back";
            EXPECT_EQ(sortedNames(clipsIn(footage.store(), *moved)),
                      (std::vector<std::string>{"A001.mov", "B001.mov"}));
            EXPECT_EQ(grown->project->id, *moved);
            EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov", "B001.mov"}));
        } else {
            EXPECT_EQ(sortedNames(clipsIn(footage.store(), shoot)), (std::vector<std::string>{"A001.mov"}));
            EXPECT_EQ(grown->project->id, shoot);
            EXPECT_EQ(sortedNames(grown->added), (std::vector<std::string>{"A001.mov"}));
        }
    }
}

// Written long ago by the studio's clock, a folder is taken as whole: no
// second walk, and nothing says more is coming.
TEST(ArrivingFolders, AFolderThatHasStoodStillIsWalkedOnce) {
    testing::quietLogs();
    IndexerOptions options = settlingIn(1);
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
}

} // namespace
} // namespace tarnix
