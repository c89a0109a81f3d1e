/*
 * Checks that a project can be captured as a snapshot, deleted and restored with nothing changed.
 * A snapshot holds the project's own row as a record, plus the rows of other tables that belong to
 * it, grouped by table. Tests capture first, then delete and restore through one helper, and
 * compare the database contents before and after. Others cover which tables are picked up, how
 * empty blobs and nulls survive, and a restore that fails midway.
 */
#include <gtest/gtest.h>

#include "store/projects.h"
#include "store/snapshot.h"
#include "store/upkeep.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;
using Snapshot = ProjectSnapshot;

struct ProjectSnapshotTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    // Inserted with plain SQL so that tags, a fractional creation time and an opening time are all
    // set and can be lost if a column is skipped. The row id must be read straight after the
    // insert, before another one changes it.
    ProjectID project = [&] {
        studio.sql->run(
            "INSERT INTO project (name, tags, created_at, opened_at) VALUES ('Wedding', '[\"june\"]', 100.5, 200)");
        return ProjectID(studio.sql->lastInsertRowId());
    }();

    // Deletes the project as undoing its creation does, then puts it back.
    void deleteAndRestore(const Snapshot& snapshot) {
        // Rows that depend on the project go with it through the cascade, so the restore has to
        // bring back those too.
        studio.sql->run("DELETE FROM project WHERE id = ?", {project});
        restore(store, snapshot);
    }

    // Keeps the snapshot's own order, so the tests pin down the order of tables as well as their
    // names.
    std::vector<std::string> tablesIn(const Snapshot& snapshot) {
        std::vector<std::string> tables;
        for (const auto& entry : snapshot.rows) tables.push_back(entry.table);
        return tables;
    }
};

TEST_F(ProjectSnapshotTest, NewProjectComesBackUnderItsOldId) {
    EXPECT_EQ(snapshot(store, ProjectID(999)), std::nullopt);
    // From here on the local variable hides the function of the same name, hence the qualified
    // calls in these tests.
    const Snapshot snapshot = tarnix::snapshot(store, project).value();
    // The project's own row lives in the record; the row groups are for dependent tables and stay
    // empty here.
    EXPECT_TRUE(snapshot.rows.empty());
    EXPECT_EQ(snapshot.id(), project);
    EXPECT_EQ(snapshot.record.at("name"), Value("Wedding"));
    // A null column is recorded as a null value rather than left out.
    EXPECT_EQ(snapshot.record.at("speech_language"), Value(nullptr));

    const auto before = contents(store, {});
    deleteAndRestore(snapshot);
    EXPECT_EQ(contents(store, {}), before);
    EXPECT_EQ(tarnix::snapshot(store, project), snapshot);
}

TEST_F(ProjectSnapshotTest, OwnRowsAreCapturedAndStudioWideOnesLeftAlone) {
    for (const char* pack : {"wedding", "sport"})
        studio.sql->run("INSERT INTO label_pack (project_id, pack) VALUES (?, ?)", {project, pack});
    // Rows with a null project belong to the whole studio. They must not enter the snapshot, and
    // the delete does not remove them, so capturing them would risk duplicates on restore.
    studio.sql->run("INSERT INTO label_pack (project_id, pack) VALUES (NULL, 'commercial')");
    studio.sql->run("INSERT INTO label (project_id, attribute, value, created_at) VALUES (NULL, 'subject', 'dog', 0)");
    for (const char* name : {"First kiss", "Cake"})
        studio.sql->run("INSERT INTO moment (project_id, name, query) VALUES (?, ?, ?)", {project, name, name});
    const ProjectID other = studio.addProject("Other");
    studio.sql->run("INSERT INTO moment (project_id, name, query) VALUES (?, 'Elsewhere', 'x')", {other});

    const Snapshot snapshot = tarnix::snapshot(store, project).value();
    // The label table is absent because its one row is studio-wide; a table with no rows of this
    // project gets no group.
    EXPECT_EQ(tablesIn(snapshot), (std::vector<std::string>{"label_pack", "moment"}));
    EXPECT_EQ(snapshot.rows[0].rows.size(), 2u);
    EXPECT_EQ(snapshot.rows[1].rows.size(), 2u);

    const auto before = contents(store, {});
    deleteAndRestore(snapshot);
    EXPECT_EQ(contents(store, {}), before);
}

TEST_F(ProjectSnapshotTest, ZeroLengthBlobStaysABlob) {
    studio.sql->run("INSERT INTO project_folder (project_id, path, bookmark) VALUES (?, '/Volumes/A', x'')", {project});
    const Snapshot snapshot = tarnix::snapshot(store, project).value();
    ASSERT_EQ(tablesIn(snapshot), std::vector<std::string>{"project_folder"});
    // The empty bookmark and the null scan date must stay different values in the snapshot.
    EXPECT_EQ(snapshot.rows[0].rows[0].at("bookmark"), Value(Bytes{}));
    EXPECT_EQ(snapshot.rows[0].rows[0].at("scanned_at"), Value(nullptr));
    deleteAndRestore(snapshot);
    // Joins type and length, so an empty blob gives "blob0". Empty text would give "text0", and a
    // null would make the whole result null.
    EXPECT_EQ(studio.text("SELECT typeof(bookmark) || length(bookmark) FROM project_folder"), "blob0");
}

TEST_F(ProjectSnapshotTest, TablesAreFoundByTheirForeignKeyToProjects) {
    // Two tables have a project_id that refers to projects and must be found. In other_key the
    // reference sits on a different column, and no_key has the column name without a reference, so
    // both are ignored. The quotes inside the second table's name and column break any SQL that
    // does not escape identifiers.
    studio.sql->exec(R"(
        CREATE TABLE later (id INTEGER PRIMARY KEY, project_id INTEGER REFERENCES project(id) ON DELETE CASCADE, note TEXT);
        CREATE TABLE "odd ""name""" (project_id INTEGER REFERENCES project(id) ON DELETE CASCADE, "a ""b""" REAL);
        CREATE TABLE other_key (owner INTEGER REFERENCES project(id), project_id INTEGER);
        CREATE TABLE no_key (project_id INTEGER);)");
    studio.sql->run("INSERT INTO later (project_id, note) VALUES (?, 'kept')", {project});
    studio.sql->run("INSERT INTO \"odd \"\"name\"\"\" VALUES (?, 2.5)", {project});
    // The owner column is left null, so its reference, which has no cascade, cannot block deleting
    // the project.
    for (const char* table : {"other_key", "no_key"})
        studio.sql->run(std::string("INSERT INTO ") + table + " (project_id) VALUES (?)", {project});

    const Snapshot snapshot = tarnix::snapshot(store, project).value();
    EXPECT_EQ(tablesIn(snapshot), (std::vector<std::string>{"later", "odd \"name\""}));
    deleteAndRestore(snapshot);
    EXPECT_EQ(studio.text("SELECT note FROM later"), "kept");
    EXPECT_EQ(studio.text("SELECT \"a \"\"b\"\"\" FROM \"odd \"\"name\"\"\""), "2.5");
}

TEST_F(ProjectSnapshotTest, FailedRestoreWritesNothing) {
    Snapshot snapshot = tarnix::snapshot(store, project).value();
    // This row lacks a query, so its insert fails after the snapshot was otherwise valid.
    snapshot.rows.push_back({"moment", {{{"project_id", Value(project)}, {"name", Value("no query")}}}});
    studio.sql->run("DELETE FROM project WHERE id = ?", {project});
    EXPECT_THROW(restore(store, snapshot), SQLiteError);
    // The project row must be gone as well: a restore is all or nothing.
    EXPECT_EQ(tarnix::snapshot(store, project), std::nullopt);
}

// A missing id and the text "7" both give 0; text is not converted, and only the integer 7 gives
// 7.
TEST(ProjectSnapshot, IdIsZeroUnlessAnInteger) {
    Snapshot snapshot;
    EXPECT_EQ(snapshot.id(), ProjectID(0));
    snapshot.record["id"] = Value("7");
    EXPECT_EQ(snapshot.id(), ProjectID(0));
    snapshot.record["id"] = Value(std::int64_t{7});
    EXPECT_EQ(snapshot.id(), ProjectID(7));
}

} // namespace
} // namespace tarnix
