/*
 * Exercises moving a studio's package on disk, undoing a move that was cut short, and working out
 * default folders and names. The move tests build a closed studio in a temporary folder, run the
 * move, then judge it by the clip count in the database and by which files remain at the source
 * and the target. Failures are injected by swapping entries in the table of file operations handed
 * to the move, while two tests use a real second file system instead. The remaining tests check
 * how names and environment settings become paths.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
#include "core/studio/volume_identity.h"
#include "store/clips.h"
#include "store/files.h"
#include "store/studio_move_error.h"
#include "store/studio_store.h"
#include "support/scoped_variable.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A closed studio with two clips, a proxy folder and a migration copy.
struct ClosedStudio {
    // Declared first because the two paths below are built from it, and members are initialised in
    // declaration order.
    TempDir dir;
    fs::path package = dir / "Shoot.tarnixstudio";
    fs::path database = package / "Studio.sqlite";

    // The store and its guard are locals, so both are released when the constructor ends, guard
    // first, and the fixture holds no connection while a test moves the files.
    ClosedStudio() {
        StudioStore store(database);
        StudioStore::Guard conn = store.connection();
        conn->run("INSERT INTO project (name, created_at) VALUES ('Day 1', 0)");
        // Read straight after the insert, before adding clips inserts further rows.
        const ProjectID project(conn->lastInsertRowId());
        for (const char* file : {"/footage/A001.mov", "/footage/A002.mov"})
            addClip(store, project, file, std::nullopt, MediaKind::video, std::nullopt);
        fs::create_directories(package / "Proxy" / "1");
        std::ofstream(package / "Proxy" / "1" / "0.jpgs") << "frames";
        std::ofstream(package / "Studio.pre-v35.sqlite") << "old";
    }

    // Lists one level only, hidden names included, and sorts because directory iteration has no
    // fixed order. It throws if the folder is missing, so a caller expecting an empty list also
    // requires the folder to exist.
    std::vector<std::string> namesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file system's own operations, except that the database cannot be
    // renamed, as across file systems, and so is copied.
    StudioLocation::MoveOperations databaseAcrossFileSystems() const {
        StudioLocation::MoveOperations operations = StudioLocation::fileSystemOperations();
        // The captures copy the path and the original rename before the assignment replaces it, so
        // the lambda neither calls itself nor depends on the fixture.
        operations.moveItem = [database = database, rename = operations.moveItem](const fs::path& from,
                                                                                  const fs::path& to) {
            if (from == database)
                throw fs::filesystem_error("rename", from, to, std::make_error_code(std::errc::cross_device_link));
            rename(from, to);
        };
        return operations;
    }
};

// Turns whatever is thrown into the sentence a user would read. A call that succeeds yields "no
// error", so a missing refusal shows up as a plain text mismatch.
std::string refusal(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (...) {
        return userMessage(std::current_exception());
    }
    return "no error";
}

TEST(StudioLocation, AStudioMovesWithEverythingItOwns) {
    ClosedStudio studio;
    const fs::path target = studio.dir / "Elsewhere" / "Shoot.tarnixstudio";
    const fs::path moved = StudioLocation::move(studio.database, target);

    EXPECT_EQ(moved, target / "Studio.sqlite");
    EXPECT_EQ(clipCount(moved), 2);
    EXPECT_TRUE(fs::exists(target / "Proxy" / "1" / "0.jpgs"));
    EXPECT_TRUE(fs::exists(target / "Studio.pre-v35.sqlite"));
    // The source folder stays, emptied of what was carried, and no staging
    // folder is left beside the new package.
    EXPECT_TRUE(studio.namesIn(studio.package).empty());
    // A leftover staging folder would be listed here even with a leading dot in its name.
    EXPECT_EQ(studio.namesIn(studio.dir / "Elsewhere"), (std::vector<std::string>{"Shoot.tarnixstudio"}));
}

TEST(StudioLocation, RefusalsComeBeforeAnythingMoves) {
    ClosedStudio studio;
    // The target is the studio's own package, which exists, and the sentence names it without its
    // extension.
    EXPECT_EQ(refusal([&] { StudioLocation::move(studio.database, studio.package); }),
              "There's already a studio called Shoot there.");
    // Here the target is free, so the refusal can only come from the missing source.
    EXPECT_EQ(refusal([&] { StudioLocation::move(studio.package / "Gone.sqlite", studio.dir / "New.tarnixstudio"); }),
              "Gone.sqlite isn't there anymore.");
    EXPECT_EQ(clipCount(studio.database), 2);
}

TEST(StudioLocation, AnIncompleteCopyRollsEverythingBack) {
    ClosedStudio studio;
    // The database's copy comes out without the clips.
    StudioLocation::MoveOperations operations = studio.databaseAcrossFileSystems();
    // Ignores the source and creates a fresh studio at the destination, which gives 0 clips found
    // against the 2 expected.
    operations.copyItem = [](const fs::path&, const fs::path& to) { StudioStore empty(to); };

    const fs::path target = studio.dir / "Elsewhere" / "Shoot.tarnixstudio";
    try {
        StudioLocation::move(studio.database, target, operations);
        FAIL() << "an incomplete copy was accepted";
    } catch (const StudioMoveError& error) {
        EXPECT_EQ(error.which(), StudioMoveError::Case::incomplete);
        EXPECT_EQ(error.expected(), 2);
        EXPECT_EQ(error.found(), 0);
    }
    EXPECT_TRUE(fs::exists(studio.package / "Proxy" / "1" / "0.jpgs"));
    EXPECT_TRUE(fs::exists(studio.package / "Studio.pre-v35.sqlite"));
    EXPECT_EQ(clipCount(studio.database), 2);
    // The parent folder itself has to remain, but with neither a package nor a staging folder in
    // it.
    EXPECT_TRUE(studio.namesIn(studio.dir / "Elsewhere").empty());
}

TEST(StudioLocation, ACopiedDatabaseIsCheckedAndItsSourceRemoved) {
    ClosedStudio studio;
    const fs::path moved =
        StudioLocation::move(studio.database, studio.dir / "Copy.tarnixstudio", studio.databaseAcrossFileSystems());
    EXPECT_EQ(clipCount(moved), 2);
    EXPECT_FALSE(fs::exists(studio.database));
}

TEST(StudioLocation, AStudioCopiedToAnotherDriveKeepsItsBackupsTimes) {
    ClosedStudio studio;
    const fs::path backup = studio.package / "Backups" / "Studio 2026-12-01 09.00.sqlite";
    fs::create_directories(backup.parent_path());
    std::ofstream(backup) << "backup";
    // Set 30 hours back so that a copy stamped with the present time cannot pass by chance.
    const fs::file_time_type then = fs::last_write_time(backup) - std::chrono::hours(30);
    fs::last_write_time(backup, then);
    // Shared memory is another file system on every Linux machine.
    TempDir memory("/dev/shm");
    const fs::path moved = StudioLocation::move(studio.database, memory / "Shoot.tarnixstudio");
    EXPECT_EQ(clipCount(moved), 2);
    EXPECT_EQ(fs::last_write_time(moved.parent_path() / "Backups" / backup.filename()), then);
    EXPECT_FALSE(fs::exists(backup));
}

TEST(StudioLocation, AMoveCutShortOnAnotherDriveIsUndoneWithAllItsCopies) {
    ClosedStudio studio;
    TempDir memory("/dev/shm");
    // The staging folder sits beside the target as a hidden sibling. It holds a full copy of the
    // database, while the source still has its own.
    const fs::path staging = memory / ".Shoot.tarnixstudio.moving-0A1B2C3D";
    fs::create_directories(staging / "Proxy");
    fs::copy_file(studio.database, staging / "Studio.sqlite");
    // The copy of a log the database engine has removed since.
    std::ofstream(staging / "Studio.sqlite-wal") << "";
    // An empty result means the move was undone rather than completed, so the studio is still at
    // its old path.
    EXPECT_EQ(StudioLocation::resumeMove(studio.database, memory / "Shoot.tarnixstudio", staging), std::nullopt);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(clipCount(studio.database), 2);
    EXPECT_TRUE(fs::exists(studio.package / "Proxy" / "1" / "0.jpgs"));
}

TEST(StudioLocation, NamesNeverLeaveTheirFolder) {
    struct Case {
        std::string name;
        std::string component;
    };
    // Slashes become dashes and other dots stay, so "../../etc/cron.d/x" turns into
    // "..-..-etc-cron.d-x". An empty name, "." and ".." become "-", since none of them can name a
    // file of its own.
    for (const Case& c : {Case{"Wedding", "Wedding"}, Case{"../../etc/cron.d/x", "..-..-etc-cron.d-x"}, Case{"..", "-"},
                          Case{".", "-"}, Case{"", "-"}, Case{"a/b", "a-b"}})
        EXPECT_EQ(StudioLocation::oneComponent(c.name), c.component) << c.name;
    const fs::path folder = "/home/ana/Videos/Tarnix";
    EXPECT_EQ(StudioLocation::packageURL("../../x", folder).parent_path(), folder);
    // With the extension added, ".." is an ordinary file name: its two dots plus the extension's
    // dot give "...tarnixstudio".
    EXPECT_EQ(StudioLocation::packageURL("..", folder), folder / "...tarnixstudio");
}

TEST(StudioLocation, TheDefaultStudioLivesInTheVideosFolder) {
    TempDir config;
    testing::ScopedVariable home{"HOME", config.path().string()};
    ::unsetenv("XDG_VIDEOS_DIR");
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    EXPECT_EQ(StudioLocation::home(), config.path());
    // No user-dirs.dirs exists yet, so the path falls back to Videos under HOME.
    EXPECT_EQ(StudioLocation::defaultStudio(), config / "Videos" / "Tarnix" / "Default.tarnixstudio" / "Studio.sqlite");

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next lookup. That lookup must skip the comment line, expand $HOME and not reuse the earlier
    // answer.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(StudioLocation::root(), StudioLocation::home() / "Filme" / "Tarnix");

    ::setenv("XDG_VIDEOS_DIR", "/srv/video", 1);
    // The variable wins over the file, which still says Filme.
    EXPECT_EQ(StudioLocation::root(), fs::path("/srv/video/Tarnix"));
    ::unsetenv("XDG_VIDEOS_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(StudioLocation, TheServiceKnowsItsFolderAndName) {
    testing::StudioService service;
    // The folder is the package, not the database inside it, and the name is the package's without
    // its extension.
    EXPECT_EQ(folder(service.studio), service.dir / "Test.tarnixstudio");
    EXPECT_EQ(studioName(service.studio), "Test");
}

TEST(StudioLocation, ALocalFolderIsNoNetworkDrive) {
    TempDir dir;
    // None of these nested folders exists, so the question has to be answerable for a path before
    // it is created.
    EXPECT_FALSE(isExternalVolume(SystemVolumes().volumes(), dir / "not" / "made" / "yet"));
}

} // namespace
} // namespace tarnix
