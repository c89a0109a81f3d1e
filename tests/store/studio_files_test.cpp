/*
 * Checks the upkeep of the studio file as a whole: counting its contents, copying it to a backup,
 * emptying its write-ahead log and verifying a copy. A backup is built beside its destination
 * under a ".partial" name, so the tests look for that file after success, failure and cancellation
 * alike. Verification is tried on a good copy, one that is short a row and one with a damaged
 * page, which must be told apart.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "store/files.h"
#include "store/studio_move_error.h"
#include "store/upkeep.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct StudioFilesTest : ::testing::Test {
    StudioFixture studio;
    // Declared after studio, because members are initialized in order and this one reads from it.
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();

    void addClips(int count) {
        for (int i = 0; i < count; ++i) studio.addClip(project, "/m/" + std::to_string(i) + ".mov");
    }
};

TEST_F(StudioFilesTest, ContentCountsCountEveryKindOfRow) {
    // The fixture has already added a project, so it is removed to begin from a studio that counts
    // zero of everything.
    studio.sql->run("DELETE FROM project");
    EXPECT_EQ(contentCounts(store), ContentCounts{});
    project = studio.addProject();
    addClips(3);
    // Together with the 5 bytes below, this total doesn't fit in 32 bits and shows that the sum is
    // exact. The third clip gets no size and adds nothing.
    setBytes(store, ClipID(1), 1'000'000'000'000);
    setBytes(store, ClipID(2), 5);
    studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann', 'ann', 0)");
    const ContentCounts counts = contentCounts(store);
    EXPECT_EQ(counts.projects, 1);
    EXPECT_EQ(counts.clips, 3);
    EXPECT_EQ(counts.people, 1);
    EXPECT_EQ(counts.footageBytes, 1'000'000'000'005);
}

TEST_F(StudioFilesTest, BackUpReplacesTheDestinationAndLeavesNoPartialFile) {
    addClips(2);
    // The space and the apostrophe would break a path that was pasted unescaped into an SQL
    // statement.
    const std::filesystem::path destination = studio.dir / "new folder" / "it's here" / "Backup.sqlite";
    std::filesystem::create_directories(destination.parent_path());
    std::ofstream(destination) << "old";
    std::ofstream(destination.string() + ".partial") << "stale";
    backUp(store, destination);
    EXPECT_FALSE(std::filesystem::exists(destination.string() + ".partial"));
    EXPECT_EQ(clipCount(destination), 2);

    // Neither folder exists yet, so backUp has to create the parents itself.
    const std::filesystem::path fresh = studio.dir / "a" / "b" / "Copy.sqlite";
    backUp(store, fresh);
    EXPECT_EQ(clipCount(fresh), 2);

    // A destination that is a folder cannot be replaced: the copy made beside it goes too.
    const std::filesystem::path folder = studio.dir / "folder.sqlite";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_ANY_THROW(backUp(store, folder));
    EXPECT_FALSE(std::filesystem::exists(folder.string() + ".partial"));
}

TEST_F(StudioFilesTest, ABackUpStoppedOnItsWayLeavesNothingBehind) {
    addClips(50);
    const std::filesystem::path destination = studio.dir / "Backups" / "Stopped.sqlite";
    // Asked before the copy begins, and then while it runs.
    for (const int answers : {0, 3}) {
        int asked = 0;
        EXPECT_THROW(backUp(store, destination, [&] { return asked++ < answers; }), SQLiteError) << answers;
        // Proves that the refusing answer was really given, so the exception comes from a stop and
        // not from an earlier failure.
        EXPECT_GT(asked, answers);
        EXPECT_FALSE(std::filesystem::exists(destination)) << answers;
        EXPECT_FALSE(std::filesystem::exists(destination.string() + ".partial")) << answers;
    }
    backUp(store, destination, [] { return true; });
    EXPECT_EQ(clipCount(destination), 50);
}

TEST_F(StudioFilesTest, ACheckpointedCopyVerifiesWithItsSourceCount) {
    addClips(3);
    EXPECT_TRUE(checkpoint(studio.path));
    // The log file must still exist but be empty, which means that everything written so far is in
    // the main file.
    EXPECT_EQ(std::filesystem::file_size(studio.path.string() + "-wal"), 0u);
    const std::int64_t expected = clipCount(studio.path);
    const std::filesystem::path copy = studio.dir / "Moved" / "Studio.sqlite";
    backUp(store, copy);
    EXPECT_NO_THROW(verify(copy, expected));

    // The temporary connection closes at the end of the statement. The copy is now intact but one
    // clip short, so it passes without an expected count and fails with one.
    Connection(copy.string()).run("DELETE FROM clip WHERE id = 3");
    EXPECT_NO_THROW(verify(copy, std::nullopt));
    try {
        verify(copy, expected);
        FAIL() << "a short copy passed";
    } catch (const StudioMoveError& error) {
        EXPECT_EQ(error.which(), StudioMoveError::Case::incomplete);
        EXPECT_EQ(error.expected(), 3);
        EXPECT_EQ(error.found(), 2);
        EXPECT_STREQ(error.what(), "The copy of the studio was incomplete. Nothing was moved.");
    }
}

TEST_F(StudioFilesTest, ADamagedCopyFailsWithTheFirstProblem) {
    addClips(400);
    const std::filesystem::path copy = studio.dir / "Damaged.sqlite";
    backUp(store, copy);
    {
        // Overwrite the clip table's root page with noise: wherever the
        // tables' pages lie, every read of the table meets it.
        const std::int64_t root = Connection(copy.string())
                                      .value<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = 'clip'")
                                      .value();
        // Opening for reading as well as writing keeps the existing contents; writing alone would
        // truncate the file. The enclosing block closes it, so the noise is on disk before verify
        // reads the copy.
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        // Page numbers start at 1, so with pages of 65536 bytes, page 3 begins at byte 131072.
        file.seekp(static_cast<std::streamoff>((root - 1) * 65536));
        for (int i = 0; i < 65536; ++i) file.put(static_cast<char>(i * 37));
    }
    try {
        verify(copy, 400);
        FAIL() << "a damaged copy passed";
    } catch (const StudioMoveError& error) {
        // The expected count of 400 is correct, so the failure has to be reported as damage and
        // not as a short copy.
        EXPECT_EQ(error.which(), StudioMoveError::Case::damaged);
        EXPECT_FALSE(error.problem().empty());
        EXPECT_STREQ(error.what(), "The copy of the studio couldn't be read back. Nothing was moved.");
    }
}

} // namespace
} // namespace tarnix
