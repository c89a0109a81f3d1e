/*
 * Checks that followed folders are scanned for new footage and that their files become clips of
 * the project. The time of a pass is handed in as an argument, and files are given modification
 * dates relative to one start time, so the tests cross the waiting periods without sleeping. A
 * file has to be left unchanged for a while before it is taken, and folders on volumes that are
 * not local are listed less often. Recording a folder as followed scans it right away.
 */
#include <gtest/gtest.h>

#include "core/footage/followed_folders.h"
#include "core/studio/file_dates.h"
#include "footage_fixture.h"
#include "store/clips.h"
#include "store/folders.h"
#include "store/projects.h"

namespace tarnix::testing {
namespace {

struct FollowedFoldersTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    TempDir drive;
    std::filesystem::path folder = drive / "Offload";
    ProjectID project = createProject(store, "Shoot", {}, false).id;
    // Fixed once per test, so file ages and scan times are measured from the same instant however
    // long the test runs.
    const Date start = Date::now();

    // Sets the file's age by its modification date, which is what the scan judges by: 31 means
    // last written 31 seconds before start.
    std::filesystem::path landed(const std::string& name, double secondsAgo) {
        const std::filesystem::path file = writeFile(folder / name);
        setModificationDate(file, Date{start.secondsSince1970 - secondsAgo});
        return file;
    }

    // Sorted, so comparisons don't depend on the order in which a scan met the files.
    std::vector<std::string> held() {
        std::vector<std::string> names;
        for (const Clip& clip : clipsIn(store, project)) names.push_back(clip.filename);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the followed folder straight to the store, so nothing is imported until a test calls
    // the scan itself.
    void follow() {
        std::filesystem::create_directories(folder);
        noteFolder(store, project, folder.string(), std::nullopt);
        setFollowing(store, project, folder.string(), true);
    }
};

TEST_F(FollowedFoldersTest, TakesSettledFilesOnceAndLeavesTheRestForTheNextPass) {
    follow();
    // The limit lies between these two: at start, 31 seconds is old enough and 29 is not. The
    // other three are old enough but must never be taken: one is inside a project bundle, one is
    // not footage and one is hidden.
    landed("settled.mov", 31);
    landed("copying.mov", 29);
    landed("Old.tarnixproject/inside.mov", 600);
    landed("notes.txt", 600);
    landed(".hidden.mov", 600);

    scanFollowedFolders(studio, false, start);
    EXPECT_EQ(held(), std::vector<std::string>{"settled.mov"});
    EXPECT_EQ(projectFolders(studio, project).front().scannedAt, start);

    // The file that was 29 seconds old is now 89 and is taken, while the settled one is not added
    // again.
    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 60});
    EXPECT_EQ(held(), (std::vector<std::string>{"copying.mov", "settled.mov"}));
    EXPECT_EQ(clipsIn(store, project).size(), 2u); // nothing offered twice

    setFollowing(store, project, folder.string(), false);
    landed("later.mov", 600);
    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 120});
    EXPECT_EQ(held().size(), 2u);
    // Still the time of the second pass: a folder that is no longer followed isn't scanned, so its
    // stamp stays.
    EXPECT_EQ(projectFolders(studio, project).front().scannedAt, Date{start.secondsSince1970 + 60});
}

TEST_F(FollowedFoldersTest, FoldersAwayFromThisComputerAreListedEveryFifteenMinutes) {
    follow();
    // The false inside the identity marks the volume as not local. It is mounted at the temporary
    // drive, so the followed folder lies on it.
    footage.volumes->table.push_back(
        MountedVolume{VolumeIdentity{"share", "Share", drive.path().string(), std::nullopt, false}, false});
    // Fifteen minutes are 900 seconds. At start only 899 have passed and the folder is skipped;
    // one second later it is due.
    markScanned(store, project, folder.string(), Date{start.secondsSince1970 - 899});
    landed("a.mov", 600);

    scanFollowedFolders(studio, false, start);
    EXPECT_TRUE(held().empty());
    scanFollowedFolders(studio, false, Date{start.secondsSince1970 + 1});
    EXPECT_EQ(held(), std::vector<std::string>{"a.mov"});

    landed("b.mov", 600);
    // The last listing was a moment ago, so an ordinary pass would still be waiting; this call
    // must not.
    setProjectFolder(studio, project, folder, true); // forced
    EXPECT_EQ(held(), (std::vector<std::string>{"a.mov", "b.mov"}));
}

TEST_F(FollowedFoldersTest, RecordingAFolderImportsWhatItHoldsAndRefusesAnUnknownProject) {
    landed("a.mov", 600);
    // Recorded without being followed, so nothing is imported yet. The same call with true updates
    // that record, as the single folder counted below shows.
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
    // The refused call left no folder row behind.
    EXPECT_EQ(projectFolders(studio, std::nullopt).size(), 1u);
}

TEST_F(FollowedFoldersTest, StartingTheFollowTaskTwiceKeepsOneTask) {
    startFolderFollowing(studio);
    // The thread's id tells whether the second call kept the running task or replaced it.
    const std::thread::id first = studio.followTask->thread.get_id();
    startFolderFollowing(studio);
    EXPECT_EQ(studio.followTask->thread.get_id(), first);
}

} // namespace
} // namespace tarnix::testing
