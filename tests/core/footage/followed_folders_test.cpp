/*
 * Checks that followed folders bring in new footage by themselves: which files a pass takes, when
 * a folder is due, and how the background task paces its passes. Most tests call
 * scanFollowedFolders with a time of their own, so a file's age is the distance between its
 * modification date and that time, and nothing has to wait. The task's test steps a held clock and
 * drains the service's queue until the task asks for its next sleep, the sign that a pass is over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/footage/followed_folders.h"
#include "core/footage/footage_state.h"
#include "core/indexing/indexer.h"
#include "core/studio/backups.h"
#include "core/studio/file_dates.h"
#include "core/studio/volume_identity.h"
#include "store/clips.h"
#include "store/folders.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

// All times count from one start taken when the fixture is built, so ages stay exact however
// slowly a test runs.
struct FollowedFoldersTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    TempDir drive;
    std::filesystem::path folder = drive / "Offload";
    ProjectID project = createProject(store, "Shoot", {}, false).id;
    const Date start = Date::now();

    // The date is set after the write, since writing stamps the file with the current time. The
    // age counts from start, not from the pass: a file 29 seconds old here is 89 seconds old for a
    // pass at start + 60.
    std::filesystem::path landed(const std::string& name, double secondsAgo) {
        const std::filesystem::path file = writeFile(folder / name);
        setModificationDate(file, Date{start.secondsSince1970 - secondsAgo});
        return file;
    }

    // Sorted, so that expectations do not depend on the order the store returns clips in.
    std::vector<std::string> held() {
        std::vector<std::string> names;
        for (const Clip& clip : clipsIn(store, project)) names.push_back(clip.filename);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the folder to the store directly, so nothing is imported until the test runs a pass.
    void follow() {
        std::filesystem::create_directories(folder);
        noteFolder(store, project, folder.string(), std::nullopt);
        setFollowing(store, project, folder.string(), true);
    }
};

// The ages of 31 and 29 seconds lie on either side of the settling limit. The other three are old
// enough and are still never taken: one lies inside a project bundle, one is no media file, one is
// hidden.
TEST_F(FollowedFoldersTest, TakesSettledFilesOnceAndLeavesTheRestForTheNextPass) {
    follow();
    landed("settled.mov", 31);
    landed("copying.mov", 29);
    landed("Old.tarnixproject/inside.mov", 600);
    landed("notes.txt", 600);
    landed(".hidden.mov", 600);

    scanFollowedFolders(studio, false, start);
    EXPECT_EQ(held(), std::vector<std::string>{"settled.mov"});
    EXPECT_EQ(projectFolders(studio, project).front().scannedAt, start);

    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 60});
    EXPECT_EQ(held(), (std::vector<std::string>{"copying.mov", "settled.mov"}));
    EXPECT_EQ(clipsIn(store, project).size(), 2u); // nothing offered twice

    // Once following stops, a pass neither takes the new file nor moves the scan time, which stays
    // at start + 60.
    setFollowing(store, project, folder.string(), false);
    landed("later.mov", 600);
    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 120});
    EXPECT_EQ(held().size(), 2u);
    EXPECT_EQ(projectFolders(studio, project).front().scannedAt, Date{start.secondsSince1970 + 60});
}

TEST_F(FollowedFoldersTest, FoldersAwayFromThisComputerAreListedEveryFifteenMinutes) {
    follow();
    // The temporary directory is entered as the mount point of a share, so the followed folder
    // beneath it falls under the longer interval.
    footage.volumes->table.push_back(
        MountedVolume{VolumeIdentity{"share", "Share", drive.path().string(), std::nullopt, false}, false});
    // Last listed 899 seconds before start: the pass at start is one second early and takes
    // nothing, the one at start + 1 makes the full 900.
    markScanned(store, project, folder.string(), Date{start.secondsSince1970 - 899});
    landed("a.mov", 600);

    scanFollowedFolders(studio, false, start);
    EXPECT_TRUE(held().empty());
    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 1});
    EXPECT_EQ(held(), std::vector<std::string>{"a.mov"});

    landed("b.mov", 600);
    // The folder was just listed, so an ordinary pass would leave b.mov for another fifteen
    // minutes; this call lists it regardless.
    setProjectFolder(studio, project, folder, true); // forced
    EXPECT_EQ(held(), (std::vector<std::string>{"a.mov", "b.mov"}));
}

TEST_F(FollowedFoldersTest, RecordingAFolderImportsWhatItHoldsAndRefusesAnUnknownProject) {
    landed("a.mov", 600);
    // With false the folder is recorded and its contents are left alone; the same call with true
    // imports them and keeps the single record, as the count below shows.
    setProjectFolder(studio, project, folder, false);
    EXPECT_TRUE(held().empty());
    setProjectFolder(studio, project, folder, true);
    EXPECT_EQ(held(), std::vector<std::string>{"a.mov"});
    ASSERT_EQ(projectFolders(studio, std::nullopt).size(), 1u);

    try {
        setProjectFolder(studio, ProjectID{9999}, folder, true);
        ADD_FAILURE() << "a folder was set for a project that does not exist";
    } catch (const Error& refused) {
        EXPECT_STREQ(refused.what(), "There is no project 9999.");
    }
    // The refused call left no record behind.
    EXPECT_EQ(projectFolders(studio, std::nullopt).size(), 1u);
}

// The follow task's minutes pass on the studio's clock, which the test
// steps: each minute runs one pass and one backup check at the clock's time.
TEST(FollowTask, EveryMinuteOfTheStudioClockRunsOnePassAndTheBackupCheck) {
    quietLogs();
    // Whole seconds, which file dates keep exactly.
    const Date start{std::floor(Date::now().secondsSince1970)};
    const auto at = [&](double seconds) { return Date{start.secondsSince1970 + seconds}; };
    // Declared before the service that uses its clock, so it is destroyed after it. Each sleep the
    // task asks for is held until the test releases it.
    HeldSleeps minutes(followPeriod, start);
    IndexerOptions options;
    options.clock = minutes.clock();
    FootageService footage(options);
    Studio& studio = footage.studio();
    const ProjectID project = createProject(footage.store(), "Shoot", {}, false).id;
    TempDir drive;
    const std::filesystem::path folder = drive / "Offload";
    const auto landed = [&](const std::string& name, Date modified) {
        setModificationDate(writeFile(folder / name), modified);
    };
    const auto held = [&] {
        std::vector<std::string> names;
        for (const Clip& clip : clipsIn(footage.store(), project)) names.push_back(clip.filename);
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto scanned = [&] { return projectFolders(studio, project).front().scannedAt; };
    landed("a.mov", at(-600));
    // Recorded without an import, so that a.mov is left for the first pass to find.
    setProjectFolder(studio, project, folder, false);
    setFollowing(footage.store(), project, folder.string(), true);

    startFolderFollowing(studio);
    ASSERT_TRUE(drainUntil(footage.service.queue, [&] { return minutes.sleepsAsked() == 1; }));
    // Runs whatever is still queued, so that an early pass would show in the checks below.
    footage.service.queue.drain();
    EXPECT_TRUE(held().empty()) << "the first pass waits a minute";
    EXPECT_TRUE(backups(studio).empty());

    // Settled by the second pass's time, and only by the third's.
    landed("b.mov", at(45));
    // At the second pass, 120, b.mov is 75 seconds old and taken, while c.mov is only 20 and
    // waits; at 180 it is 80 seconds old.
    landed("c.mov", at(100));
    const struct {
        Date passAt;
        std::vector<std::string> held;
    } passes[] = {{at(60), {"a.mov"}}, {at(120), {"a.mov", "b.mov"}}, {at(180), {"a.mov", "b.mov", "c.mov"}}};
    // The task had asked for one sleep before the first pass, so after pass n it has asked for n +
    // 1.
    int minute = 1;
    for (const auto& pass : passes) {
        SCOPED_TRACE(minute);
        minutes.releaseOne();
        // The next minute is asked for once the pass has ended.
        ASSERT_TRUE(drainUntil(footage.service.queue, [&] { return minutes.sleepsAsked() == minute + 1; }));
        // The folder carries the stepped clock's time, not the real one, which shows the pass was
        // given the studio's clock.
        EXPECT_EQ(scanned(), pass.passAt);
        EXPECT_EQ(held(), pass.held);
        ++minute;
    }
    // One backup, dated at the first pass: the later ones come less than a
    // day after it. Its copy ends in the background.
    ASSERT_TRUE(drainUntil(footage.service.queue, [&] { return !studio.backingUp; }));
    const std::vector<Backup> made = backups(studio);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].modified, at(60));
}

TEST_F(FollowedFoldersTest, StartingTheFollowTaskTwiceKeepsOneTask) {
    startFolderFollowing(studio);
    // Copied before the second call, because the task is reached through the studio and a
    // replacement would be read in its place.
    const std::thread::id first = studio.footage.followTask->thread.get_id();
    startFolderFollowing(studio);
    EXPECT_EQ(studio.footage.followTask->thread.get_id(), first);
}

} // namespace
} // namespace tarnix::testing
