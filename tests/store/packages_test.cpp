/*
 * Publishes a project from one studio into a package database with fill, then copies that package
 * into a second studio with copyPackage. The first tests check what publishing changes or leaves
 * out, and the next ones how ids, paths and links are rewritten on arrival. The rest hand over
 * altered packages, which must be refused without a trace, or older and write-ahead-log packages,
 * which must still copy. Nearly all of them start from publish(), so the package file has to be
 * written and closed before it is altered or copied.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "domain/base/text.h"
#include "domain/projects/package_error.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/packages.h"
#include "store/unsafe_package_error.h"
#include "store/upkeep.h"
#include "store/volumes.h"
#include "studio_fixture.h"
#include "support/file_bytes.h"
#include "support/logs.h"

namespace tarnix {
namespace {

using testing::firstText;
using testing::StudioFixture;

// A published project of 12 clips: 11 under /Volumes/Shoot/Day1 and one on
// another drive, each with a shot whose text is indexed; the first clip has
// a face of Ann, a tag set by a rule and a drive; the second is synced to
// the first; one stack holds a range of the first shot.
struct PackagesTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("Shoot");
    // The apostrophe in the folder name matters: a path pasted into SQL without quoting would end
    // the string early.
    std::filesystem::path package = studio.dir / "Editor's Shoot.tarnixproject" / "Project.sqlite";

    void SetUp() override {
        // In a new database the clips get ids 1 to 12 in loop order. The SQL below and the
        // expected values in the tests rely on those ids, and on clip 12 being the one on the
        // other drive.
        for (int i = 1; i <= 12; ++i) {
            const std::string path = i < 12 ? format("/Volumes/Shoot/Day1/A%03d.mov", i) : "/Volumes/Other/B001.mov";
            const ClipID clip = studio.addClip(project, path);
            studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')",
                            {clip});
            // lastInsertRowId must be read straight after the shot is inserted, as another insert
            // would change it.
            studio.sql->run("INSERT INTO shot_attr (shot_id, key, text) VALUES (?, 'text', 'harbour at dawn')",
                            {studio.sql->lastInsertRowId()});
        }
        studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann', 'ann', 0)");
        studio.sql->run("INSERT INTO face (clip_id, time, x, y, w, h, quality, model, embedding, person_id, assigned) "
                        "VALUES (1, 0, 0, 0, 1, 1, 1, 'm', x'', 1, 'user')");
        studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'tag', 'b-roll', 0)");
        studio.sql->run("INSERT INTO clip_tag (clip_id, tag, rule_id) VALUES (1, 'b-roll', 1)");
        // Clip 1 now refers to rule 1 twice, through its tag and through camera_rule. Rules stay
        // out of a package, so publishing has to clear both links.
        studio.sql->run("UPDATE clip SET camera_rule = 1 WHERE id = 1");
        // The volume has to be noted first, because its id is what the clip stores.
        setClipVolumes(
            store,
            {{ClipID(1), noteVolume(store, VolumeIdentity{"u", "Shoot", "/Volumes/Shoot", {}, false}, Date{}).id}});
        studio.sql->run("INSERT INTO clip_sync (clip_id, ref_clip_id, offset) VALUES (2, 1, 1.5)");
        studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 'Selects', 0)", {project});
        studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, 1, 0, 1, 0)");
        studio.sql->run("INSERT INTO label (project_id, attribute, value, created_at) VALUES (?, 'subject', 'boat', 0)",
                        {project});
        studio.sql->run(
            "INSERT INTO vector_model (family, model, dimension) VALUES ('frame', 'ViT-B-16-SigLIP-256', 768)");
        // Gives the project an opening date, a trace of this computer's use that the published
        // copy must not carry.
        setCurrentProject(store, project);
        markOpened(store, project, Date{5});
    }

    // Returns the number of clips written. The package store closes on return, so callers can
    // open, alter or copy the file afterwards.
    std::int64_t publish(bool withPeople) {
        StudioStore packageStore(package);
        return fill(packageStore, studio.path, project, "/Volumes/Shoot", withPeople);
    }
};

// A second studio, whose largest clip id is 40, that copies packages in.
struct Receiver {
    StudioFixture studio;
    ProjectID project = studio.addProject("Own");

    Receiver() {
        // Takes clip ids 1 to 40, which collide with the package's 1 to 12 and force the copy to
        // renumber.
        for (int i = 1; i <= 40; ++i) studio.addClip(project, "/own/" + std::to_string(i) + ".mov");
    }

    std::string text(const std::string& query, const std::vector<Value>& values = {}) {
        return studio.text(query, values);
    }
};

TEST_F(PackagesTest, PublishingMakesPathsRelativeAndDropsLocalLinks) {
    // Counts all 12 clips, including the one outside the published folder, which keeps its
    // absolute path.
    EXPECT_EQ(publish(true), 12);
    Connection view(package.string());
    EXPECT_EQ(firstText(view, "SELECT path FROM clip WHERE id = 1"), "./Day1/A001.mov");
    EXPECT_EQ(firstText(view, "SELECT path FROM clip WHERE id = 12"), "/Volumes/Other/B001.mov");
    // quote() turns NULL into the word NULL. Without it, joining a NULL with || would make the
    // whole result NULL.
    EXPECT_EQ(firstText(view, "SELECT quote(volume_id) || quote(camera_rule) FROM clip WHERE id = 1"), "NULLNULL");
    EXPECT_EQ(firstText(view, "SELECT quote(rule_id) FROM clip_tag"), "NULL");
    EXPECT_EQ(firstText(view, "SELECT in_search || quote(opened_at) FROM project"), "1NULL");
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM person"), "1");
    // The text index must be filled in the package too, not just the rows it is built from.
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM shot_text_fts WHERE shot_text_fts MATCH 'harbour'"), "12");
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM rule"), "0");

    StudioStore packageStore(package);
    const auto held = packageProject(packageStore).value();
    EXPECT_EQ(held.project.name, "Shoot");
    EXPECT_EQ(held.frameModel, (VectorModel{"ViT-B-16-SigLIP-256", 768}));
}

TEST_F(PackagesTest, PublishingWithoutPeopleLeavesFaceWorkPending) {
    // Sets both states to indexed first, so that finding them pending afterwards proves a reset.
    studio.sql->run("UPDATE clip SET face_state = 'indexed', speaker_state = 'indexed'");
    publish(false);
    Connection view(package.string());
    for (const char* table : {"person", "face", "speaker_turn"})
        EXPECT_EQ(firstText(view, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    // DISTINCT leaves a single value, so all clips have both states pending. With the faces gone,
    // a state of indexed would claim results that the package doesn't hold.
    EXPECT_EQ(firstText(view, "SELECT group_concat(DISTINCT face_state || speaker_state) FROM clip"), "pendingpending");
}

TEST_F(PackagesTest, PublishingMatchesTheFolderExactly) {
    struct Case {
        const char* path;
        const char* stored;
    };
    // The folder holds % and _, which are wildcards in LIKE. As a pattern, A_1% would also match
    // AB1x, with B for the _ and x for the %. LIKE also ignores ASCII case, which would let the
    // third path through, and a plain prefix test without the slash would take the fourth.
    const Case cases[] = {
        {"/Volumes/A_1%/x.mov", "./x.mov"},
        {"/Volumes/AB1x/y.mov", "/Volumes/AB1x/y.mov"},
        {"/volumes/a_1%/z.mov", "/volumes/a_1%/z.mov"},
        {"/Volumes/A_1%x/w.mov", "/Volumes/A_1%x/w.mov"},
    };
    const ProjectID odd = studio.addProject("Odd");
    for (const Case& c : cases) studio.addClip(odd, c.path);
    StudioStore packageStore(package);
    // The folder is given with a trailing slash here and without one in publish(); both must give
    // paths that start with a single "./".
    EXPECT_EQ(fill(packageStore, studio.path, odd, "/Volumes/A_1%/", false), 4);
    for (const Case& c : cases) EXPECT_TRUE(clipID(packageStore, odd, c.stored).has_value()) << c.path;
}

TEST_F(PackagesTest, PackageOfNoProjectHoldsNothing) {
    StudioStore packageStore(package);
    // A database with the right tables but no project row is an empty answer, not an error.
    EXPECT_EQ(packageProject(packageStore), std::nullopt);
}

TEST_F(PackagesTest, CopyingInShiftsIdsAboveEveryIdInUse) {
    publish(true);
    Receiver receiver;
    // The flag after the project asks for a new project, so the copy must not land in the
    // receiver's own.
    const PackageCopy copy =
        copyPackage(*receiver.studio.store, package, receiver.project, true, "/Users/me/Footage", true);
    EXPECT_NE(copy.project, receiver.project);
    EXPECT_EQ(copy.skipped, 0);
    ASSERT_EQ(copy.clips.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(copy.clips[i].from, ClipID(static_cast<std::int64_t>(i) + 1));
        // The receiver's largest clip id is 40, so clip 1 becomes 41 and clip 12 becomes 52.
        EXPECT_EQ(copy.clips[i].to, ClipID(static_cast<std::int64_t>(i) + 41));
    }
    // The "./" of a stored path is replaced by the folder given to the copy, while an absolute
    // path arrives unchanged.
    EXPECT_EQ(copy.clips[0].path, "/Users/me/Footage/Day1/A001.mov");
    EXPECT_EQ(copy.clips[11].path, "/Volumes/Other/B001.mov");
    EXPECT_EQ(clip(*receiver.studio.store, ClipID(41))->path, "/Users/me/Footage/Day1/A001.mov");
    EXPECT_EQ(clip(*receiver.studio.store, ClipID(41))->projectID, copy.project);

    // The package holds in_search as 1, yet the copied project arrives with 0.
    EXPECT_EQ(receiver.text("SELECT name || in_search FROM project WHERE id = ?", {copy.project}), "Shoot0");
    EXPECT_EQ(receiver.text("SELECT MIN(clip_id) || '-' || MAX(clip_id) FROM shot"), "41-52");
    // Both ends of the link move by the same 40, so 2>1 becomes 42>41.
    EXPECT_EQ(receiver.text("SELECT clip_id || '>' || ref_clip_id FROM clip_sync"), "42>41");
    // The receiver adds no shots, yet shot 1 becomes 13 and person 1 becomes 2. That fits a shift
    // by the larger of the two largest ids: 12 for shots, 1 for persons, and 40 for clips.
    EXPECT_EQ(receiver.text("SELECT shot_id FROM range"), "13");
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM shot_text_fts WHERE shot_text_fts MATCH 'harbour'"), "12");
    EXPECT_EQ(receiver.text("SELECT person_id FROM face"), "2");
    EXPECT_EQ(receiver.text("SELECT project_id FROM label"), std::to_string(copy.project.raw));
}

TEST_F(PackagesTest, CopyingAgainIntoTheSameProjectSkipsEveryClip) {
    publish(false);
    Receiver receiver;
    StudioStore& into = *receiver.studio.store;
    // Given with a trailing slash here and without one in the second copy. Both must yield the
    // same clip paths, or the second copy would not recognise its clips.
    const ProjectID copied = copyPackage(into, package, receiver.project, true, "/Users/me/Footage/", false).project;
    const auto before = contents(into, {});
    const PackageCopy again = copyPackage(into, package, copied, false, "/Users/me/Footage", false);
    EXPECT_EQ(again.project, copied);
    EXPECT_TRUE(again.clips.empty());
    EXPECT_EQ(again.skipped, 12);
    // Skipping clips must also skip what hangs on them, so a second copy leaves no doubled shots,
    // links or ranges.
    EXPECT_EQ(contents(into, {}), before);
}

TEST_F(PackagesTest, AKnownPersonKeepsTheFacesOfTheCopy) {
    publish(true);
    Receiver receiver;
    // Same key as the package's Ann but another display name: people are matched by key, so the
    // face must point to this row and no second person appears.
    receiver.studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann B.', 'ann', 0)");
    copyPackage(*receiver.studio.store, package, receiver.project, true, "/Users/me/Footage", true);
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM person"), "1");
    EXPECT_EQ(receiver.text("SELECT person_id || assigned FROM face"), "1user");
}

// What a failed copy must leave as it was: every row of every table, the
// row counts of the full-text engine's own tables, and a sound file.
struct StudioState {
    std::map<std::string, std::vector<std::string>> rows;
    std::map<std::string, std::int64_t> counts;
    std::string integrity;

    explicit StudioState(Receiver& receiver) : rows(contents(*receiver.studio.store, {})) {
        Connection& sql = *receiver.studio.sql;
        // Leaves out the virtual tables themselves. The tables a full-text index keeps its data in
        // are created as ordinary ones, so they pass the filter and are counted.
        for (const std::string& table : sql.rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND sql NOT LIKE "
                                                 "'CREATE VIRTUAL%'",
                                                 {}, [](const Statement& row) { return row.text(0); }))
            counts[table] = sql.int64Column("SELECT COUNT(*) FROM " + quotedName(table)).at(0);
        integrity = firstText(sql, "PRAGMA integrity_check");
    }

    bool operator==(const StudioState&) const = default;
};

using testing::fileBytes;

// Captures the SQL by value, because the function runs long after the argument is gone. The
// connection is a temporary that closes at the end of the statement, before the test reads the
// file's bytes.
std::function<void(const std::filesystem::path&)> changedBy(const std::string& sql) {
    return [sql](const std::filesystem::path& file) { Connection(file.string()).exec(sql); };
}

TEST_F(PackagesTest, AHostilePackageIsRefusedInOneSentenceAndChangesNothing) {
    testing::quietLogs();
    publish(true);
    const char* damaged = "This package's database is damaged or was not made by Tarnix. Nothing was copied.";
    const char* outside = "This package points to footage outside its folder. Nothing was copied.";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        const char* sentence; // nullptr: a database error
        // When set, the copy goes into this existing project instead of a new one; see the call
        // below.
        std::optional<ProjectID> into = std::nullopt;
    };
    // Most cases alter a valid package by one step. Turning foreign keys off lets a change leave
    // links dangling or drop a table that others refer to. The NUL cases store text that looks
    // shorter to code that stops at the first NUL. The id 9223372036854775800 is 7 below the
    // largest 64-bit integer, so shifting it by the receiver's 40 would overflow.
    const Case cases[] = {
        {"no project", changedBy("DELETE FROM project"), "This package has no project in it."},
        {"no project table", changedBy("PRAGMA foreign_keys = OFF; DROP TABLE project"), damaged},
        {"escaping path", changedBy("UPDATE clip SET path = './../../etc/x.mov' WHERE id = 3"), outside},
        {"bare relative path", changedBy("UPDATE clip SET path = 'A001.mov' WHERE id = 3"), outside},
        // Any file of this computer, shown under the clip's harmless name.
        {"path to a file of another name", changedBy("UPDATE clip SET path = '/etc/passwd' WHERE id = 3"), damaged},
        {"path as bytes", changedBy("UPDATE clip SET path = CAST('./x.mov' AS BLOB) WHERE id = 3"), damaged},
        {"step hidden behind a NUL", changedBy("UPDATE clip SET path = './..' || char(0) || '/x.mov' WHERE id = 3"),
         damaged},
        {"extension hidden behind a NUL",
         changedBy("UPDATE clip SET path = '/etc/passwd' || char(0) || '.mov' WHERE id = 3"), damaged},
        {"path not UTF-8", changedBy("UPDATE clip SET path = CAST(x'2e2fc0af782e6d6f76' AS TEXT) WHERE id = 3"),
         damaged},
        {"clip id below 1",
         changedBy("PRAGMA foreign_keys = OFF; UPDATE clip SET id = -5 WHERE id = 3; "
                   "UPDATE shot SET clip_id = -5 WHERE clip_id = 3"),
         damaged},
        {"clip id 0", changedBy("PRAGMA foreign_keys = OFF; UPDATE clip SET id = 0 WHERE id = 3"), damaged},
        {"link below 1", changedBy("PRAGMA foreign_keys = OFF; UPDATE face SET shot_id = -5"), damaged},
        {"id past the largest",
         changedBy("PRAGMA foreign_keys = OFF; UPDATE clip SET id = 9223372036854775800 WHERE id = 3"), damaged},
        {"rows that collide in the studio",
         changedBy("DROP INDEX label_key; INSERT INTO label (project_id, attribute, value, created_at) "
                   "SELECT id, 'subject', 'boat', 0 FROM project"),
         damaged},
        {"version 0", changedBy("PRAGMA user_version = 0"), damaged},
        {"version 999", changedBy("PRAGMA user_version = 999"),
         "This package was made by a newer version of Tarnix. Install the latest version to copy it."},
        {"cut short",
         [](const std::filesystem::path& file) {
             // The header at the start survives, but pages that the database refers to are gone.
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         },
         damaged},
        {"missing project", nullptr, nullptr, ProjectID(99)},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy in a folder named after it, so the changes don't add up
        // and the good package stays usable.
        const std::filesystem::path changed = studio.dir / c.name / "Project.sqlite";
        std::filesystem::create_directories(changed.parent_path());
        std::filesystem::copy_file(package, changed);
        if (c.change) c.change(changed);
        // Read after the change, since this is the file that the copy must leave untouched.
        const std::string packageBytes = fileBytes(changed);
        Receiver receiver;
        StudioStore& into = *receiver.studio.store;
        // Taken before the attempt from a receiver made for this case, so any difference later
        // comes from the failed copy.
        const StudioState before(receiver);
        try {
            // A case with a project of its own passes false and copies into it. Project 99 does
            // not exist, which must surface as a database error and not as a fault of the package.
            copyPackage(into, changed, c.into.value_or(receiver.project), !c.into, "/Users/me/Footage", true);
            ADD_FAILURE() << c.name << " was copied";
        } catch (const SQLiteError& error) {
            // A case that expects a sentence fails here if a bare database error gets through
            // instead.
            EXPECT_EQ(c.sentence, nullptr) << c.name << ": " << error.what();
        } catch (const std::exception& error) {
            ASSERT_NE(c.sentence, nullptr) << c.name;
            EXPECT_STREQ(error.what(), c.sentence) << c.name;
        }
        // Compared inside EXPECT_TRUE, so a failure prints the case name and not every row of two
        // studios.
        EXPECT_TRUE(StudioState(receiver) == before) << c.name;
        EXPECT_TRUE(fileBytes(changed) == packageBytes) << c.name;
        // Attaching again works only when the failed copy detached its package.
        EXPECT_EQ(copyPackage(into, package, receiver.project, true, "/f", true).clips.size(), 12u) << c.name;
    }
    // The sentence names no clip; the log says which and why.
    EXPECT_TRUE(testing::logged("package refused: clip 3 has a \"..\" step in its path"));
    EXPECT_TRUE(testing::logged("package refused: clip 3 is shown under another name than its file's"));
}

TEST_F(PackagesTest, APackageOfAnOlderVersionGetsTheDefaultsOfWhatItLacks) {
    publish(true);
    // Removes two columns and a table and lowers the version to 30, so the copy must fill the gaps
    // instead of refusing the file.
    Connection(package.string())
        .exec("ALTER TABLE clip DROP COLUMN sync_state; ALTER TABLE clip_sync DROP COLUMN basis; "
              "DROP TABLE speaker_turn; PRAGMA user_version = 30;");
    Receiver receiver;
    ASSERT_EQ(copyPackage(*receiver.studio.store, package, receiver.project, true, "/f", true).clips.size(), 12u);
    // The receiver's own clips have ids up to 40, so the filter leaves just the copied ones.
    EXPECT_EQ(receiver.text("SELECT group_concat(DISTINCT sync_state) FROM clip WHERE id > 40"), "pending");
    EXPECT_EQ(receiver.text("SELECT clip_id || '>' || ref_clip_id || ' ' || basis FROM clip_sync"), "42>41 audio");
}

TEST_F(PackagesTest, AClipOfARateNoCameraWritesArrivesWithoutItsTimecode) {
    // Gives all clips a rate of 2^60 frames per second; the next statement then puts clip 2 back
    // to 25 as the control.
    studio.sql->run("UPDATE clip SET tc_start_frames = 86400, tc_rate_num = ?, tc_rate_den = 1, tc_drop = 0",
                    {std::int64_t{1} << 60});
    studio.sql->run("UPDATE clip SET tc_rate_num = 25 WHERE id = 2");
    publish(false);
    Receiver receiver;
    StudioStore& into = *receiver.studio.store;
    copyPackage(into, package, receiver.project, true, "/f", false);
    // The clip itself still arrives, as 41, but with no timecode and not marked as read. Clip 42
    // shows that a usable rate passes unchanged.
    EXPECT_EQ(clip(into, ClipID(41))->timecode, std::nullopt);
    EXPECT_FALSE(clip(into, ClipID(41))->timecodeRead);
    EXPECT_EQ(clip(into, ClipID(42))->timecode, SourceTimecode(86400, 25, 1, false, SourceTimecode::Origin::container));
}

TEST_F(PackagesTest, ACopyLeavesAPackageInWalModeAsItWas) {
    publish(false);
    // A package whose last change is still in its write-ahead log, as a
    // publisher's open copy of Tarnix leaves it.
    const std::filesystem::path held = studio.dir / "held" / "Project.sqlite";
    std::filesystem::create_directories(held.parent_path());
    {
        // This connection must stay open while both files are copied. Closing the last connection
        // would move the log into the database file and delete the log.
        Connection open(package.string());
        // Automatic checkpoints are off, so the new name exists in the log alone and the main file
        // still says "Shoot".
        open.exec("PRAGMA wal_autocheckpoint = 0; UPDATE project SET name = 'Shoot, graded'");
        std::filesystem::copy_file(package, held);
        std::filesystem::copy_file(package.string() + "-wal", held.string() + "-wal");
    }
    const std::string packageBytes = fileBytes(held);
    const std::string logBytes = fileBytes(held.string() + "-wal");
    Receiver receiver;
    const PackageCopy copy = copyPackage(*receiver.studio.store, held, receiver.project, true, "/f", false);
    // The new name proves that the log was read along with the database; without it the project
    // would be called "Shoot".
    EXPECT_EQ(receiver.text("SELECT name FROM project WHERE id = ?", {copy.project}), "Shoot, graded");
    EXPECT_TRUE(fileBytes(held) == packageBytes);
    // Reading must not move the log into the database either, so both files are compared byte for
    // byte.
    EXPECT_TRUE(fileBytes(held.string() + "-wal") == logBytes);
}

// A named pipe in place of the package or beside it would block the copy
// for good while it holds the studio's lock. The copy runs in a child so
// that a hang fails this test instead of stalling the run.
TEST_F(PackagesTest, ANamedPipeIsRefusedAtOnce) {
    publish(false);
    // SQLite connections must not be carried across a fork, so the parent's studio closes before
    // the first child starts.
    studio.close();
    for (const std::string pipe : {"Project.sqlite", "Project.sqlite-wal"}) {
        const std::filesystem::path folder = studio.dir / ("pipe " + pipe);
        std::filesystem::create_directories(folder);
        // For the second name a valid package lies beside the pipe, so the refusal must come from
        // the log file's type alone.
        if (pipe != "Project.sqlite") std::filesystem::copy_file(package, folder / "Project.sqlite");
        // Opening a pipe for reading waits until something opens it for writing, which nothing
        // here does.
        ASSERT_EQ(mkfifo((folder / pipe).c_str(), 0600), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Tells the parent what happened: 0 for the expected refusal, 1 if the copy went
            // through, 2 for a refusal of another kind, 3 for any other exception.
            int code = 1;
            try {
                StudioStore into(folder / "Studio.sqlite");
                copyPackage(into, folder / "Project.sqlite", ProjectID(1), true, "/f", false);
            } catch (const UnsafePackageError& error) {
                code = error.which() == UnsafePackageError::Case::unreadable ? 0 : 2;
            } catch (...) {
                code = 3;
            }
            // Ends the child without running destructors or exit handlers, which belong to the
            // parent's test run and its temporary files.
            _exit(code);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With WNOHANG, waitpid returns 0 while the child is still running, so the loop can watch
        // the deadline as well.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                // Collects the killed child so that it doesn't linger as a zombie.
                waitpid(child, &status, 0);
                FAIL() << pipe << ": the copy hung";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The exit code means something only after a normal exit; a child ended by a signal fails
        // here.
        ASSERT_TRUE(WIFEXITED(status)) << pipe;
        EXPECT_EQ(WEXITSTATUS(status), 0) << pipe;
    }
}

TEST_F(PackagesTest, APackageWhoseRowsAreNotPlainTablesIsRefused) {
    publish(true);
    const std::filesystem::path viewed = studio.dir / "viewed.sqlite";
    std::filesystem::copy_file(package, viewed);
    // The view has the table's name and the columns a reader would ask for, but its text comes
    // from clip paths. A check by name alone would take it for the real table.
    Connection(viewed.string())
        .exec("PRAGMA foreign_keys = OFF; DROP TABLE shot_attr;"
              "CREATE VIEW shot_attr AS SELECT id AS shot_id, 'text' AS key, NULL AS num, path AS text FROM clip;");
    const std::filesystem::path generated = studio.dir / "generated.sqlite";
    std::filesystem::copy_file(package, generated);
    // The values of a generated column are computed by an expression in the package's own schema,
    // so such a table counts as unreadable too.
    Connection(generated.string())
        .exec("ALTER TABLE sound_event ADD COLUMN loud TEXT GENERATED ALWAYS AS (upper(label))");
    const std::filesystem::path garbage = studio.dir / "garbage.sqlite";
    // Not a database at all, though longer than SQLite's largest page of 65536 bytes. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // copy.
    std::ofstream(garbage) << std::string(70000, 'x');
    Receiver receiver;
    for (const auto& file : {viewed, generated, garbage}) {
        try {
            copyPackage(*receiver.studio.store, file, receiver.project, true, "/f", true);
            ADD_FAILURE() << file << " was copied";
        } catch (const UnsafePackageError& error) {
            EXPECT_EQ(error.which(), UnsafePackageError::Case::unreadable) << file;
        }
    }
    // One receiver serves all three files, so its own project being the only one shows that none
    // of the attempts left a row there.
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM project"), "1");
}

} // namespace
} // namespace tarnix
