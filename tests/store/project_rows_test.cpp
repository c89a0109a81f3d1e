/*
 * Covers the project rows of the store: creating, listing, renaming, tags, per-project summaries
 * and deletion. Tests create projects through the store, then use raw SQL to force states such as
 * an older date, damaged tags or finished clips. The store's read functions must then report those
 * states correctly.
 */
#include <gtest/gtest.h>

#include "store/projects.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct ProjectRowsTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
};

TEST_F(ProjectRowsTest, ProjectsListOldestFirstWithTheirTags) {
    const Project first = createProject(store, "Day one", {"a", "b"}, true);
    const Project second = createProject(store, "Day two", {}, false);
    EXPECT_EQ(studio.text("SELECT tags FROM project WHERE id = ?", {first.id}), "[\"a\",\"b\"]");
    EXPECT_EQ(projects(store), (std::vector<Project>{first, second}));
    EXPECT_EQ(project(store, second.id), second);
    EXPECT_EQ(project(store, ProjectID(99)), std::nullopt);

    // Makes the second project 10 seconds older than the first, so that order by date and order by
    // id disagree.
    studio.sql->run("UPDATE project SET created_at = ? WHERE id = ?",
                    {first.createdAt.secondsSince1970 - 10, second.id});
    EXPECT_EQ(projects(store).front().id, second.id);

    renameProject(store, first.id, "Renamed");
    setProjectInSearch(store, first.id, false);
    // Renaming an unknown id does nothing and does not throw.
    renameProject(store, ProjectID(99), "Nobody");
    const Project changed = project(store, first.id).value();
    EXPECT_EQ(changed.name, "Renamed");
    EXPECT_FALSE(changed.inSearch);
    EXPECT_EQ(changed.openedAt, std::nullopt);
}

TEST_F(ProjectRowsTest, TagsThatAreNotATextArrayReadAsNone) {
    const ProjectID project = createProject(store, "Shoot", {"keep"}, true).id;
    // An empty array, broken JSON, an object and a mixed array. The last shows that one element of
    // the wrong type discards the whole list: "a" is not kept.
    for (const char* tags : {"[]", "not json", "{\"a\":1}", "[\"a\",2]"}) {
        studio.sql->run("UPDATE project SET tags = ?", {tags});
        EXPECT_TRUE(tarnix::project(store, project)->tags.empty()) << tags;
    }
}

TEST_F(ProjectRowsTest, SummariesCountClipsStatesSecondsAndShots) {
    const ProjectID empty = createProject(store, "Empty", {}, true).id;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    struct Row {
        const char* index;
        const char* audio;
        double duration;
        int shots;
    };
    // Two clips share a duration of 10 but differ in state, which keeps the paths built below
    // distinct.
    const Row rows[] = {{"indexed", "indexed", 20, 4},
                        {"indexed", "indexed", 10, 3},
                        {"indexing", "pending", 10, 0},
                        {"failed", "indexed", 5, 0}};
    for (const Row& row : rows) {
        const ClipID clip = studio.addClip(project, "/m/" + std::to_string(row.duration) + row.index + ".mov");
        studio.sql->run("UPDATE clip SET index_state = ?, audio_state = ?, duration = ? WHERE id = ?",
                        {row.index, row.audio, row.duration, clip});
        // Shots are added per clip in different numbers. A query that joined shots to clips before
        // summing would count the first clip's 20 seconds four times.
        for (int shot = 0; shot < row.shots; ++shot)
            studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')",
                            {clip});
    }
    const auto summaries = projectSummaries(store);
    // A project without clips still has an entry, with all values at their defaults.
    EXPECT_EQ(summaries.at(empty), ProjectSummary{});
    // From the rows above: shots are 4 + 3 = 7, seconds are 20 + 10 + 10 + 5 = 45, and audio is
    // done for 3 of 4 clips. The clip in state "indexing" counts as pending. Failed and unfinished
    // clips still add their seconds.
    const ProjectSummary expected{
        .clips = 4, .indexed = 2, .failed = 1, .pending = 1, .shots = 7, .seconds = 45, .audioDone = 3};
    EXPECT_EQ(summaries.at(project), expected);
}

TEST_F(ProjectRowsTest, DeletingAProjectCascadesButKeepsSelectOutcomes) {
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    const ClipID clip = studio.addClip(project, "/m/a.mov");
    studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')", {clip});
    studio.sql->run("INSERT INTO transcript (clip_id, start, end, text) VALUES (?, 0, 1, 'hello')", {clip});
    studio.sql->run("INSERT INTO face (clip_id, time, x, y, w, h, quality, model, embedding) "
                    "VALUES (?, 0, 0, 0, 1, 1, 1, 'm', x'')",
                    {clip});
    // An outcome refers to a range by number; this test creates no such range, and the row must
    // outlive the project all the same.
    studio.sql->run("INSERT INTO select_outcome (range_id, outcome, at) VALUES (1, 'made', 0)");
    deleteProject(store, project);
    for (const char* table : {"clip", "shot", "transcript", "face"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM select_outcome"), "1");
    // With the last project gone the map is empty, rather than holding a zero entry for the old
    // id.
    EXPECT_TRUE(projectSummaries(store).empty());
}

} // namespace
} // namespace tarnix
