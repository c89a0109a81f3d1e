/*
 * Seeds a studio with raw SQL and checks what the diagnostic readers make of it: counts per stage,
 * timings, setting counts and the texts to redact. Rows go in through `studio.sql`, results come
 * back through `store`, and the assertions compare them exactly, order included. The project
 * "Wedding" is present from the start, so its name shows up among the expected redaction texts.
 */
#include <gtest/gtest.h>

#include "domain/base/text.h"
#include "store/diagnostics.h"
#include "store/usage.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// `studio` has to stay the first member: `store` and `project` are initialised from it, and
// members are built in the order they are declared.
struct DiagnosticsTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("Wedding");

    // Overwrites the filename after adding the clip, so the expected texts rest on the given name
    // and not on what addClip derives from the path.
    ClipID clipAt(const std::string& path, const std::string& filename) {
        const ClipID id = studio.addClip(project, path);
        studio.sql->run("UPDATE clip SET filename = ? WHERE id = ?", {filename, id});
        return id;
    }

    // The duration is fixed at 5 ms, which is the 5 in the expected records, so rows differ by
    // action, detail and time alone.
    void timing(const std::string& action, double at, const std::optional<std::string>& detail) {
        studio.sql->run("INSERT INTO timing (action, ms, detail, at) VALUES (?, 5, ?, ?)", {action, detail, at});
    }
};

TEST_F(DiagnosticsTest, SchemaVersionAndStageCounts) {
    // Pinned to the current schema: raising the schema version means changing this number too.
    EXPECT_EQ(schemaVersion(store), 42);
    EXPECT_TRUE(stageCounts(store).empty());

    const ClipID a = studio.addClip(project, "/a.mov");
    const ClipID b = studio.addClip(project, "/b.mov");
    const ClipID c = studio.addClip(project, "/c.mov");
    // Two clips indexed and one failed give the "visual" counts. The audio state is left alone, so
    // it reports its default, pending, for the three clips.
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id IN (?, ?)", {a, b});
    studio.sql->run("UPDATE clip SET index_state = 'failed', sync_state = 'user' WHERE id = ?", {c});
    const auto counts = stageCounts(store);
    EXPECT_EQ(counts.at("visual"), (std::map<std::string, std::int64_t>{{"indexed", 2}, {"failed", 1}}));
    EXPECT_EQ(counts.at("audio"), (std::map<std::string, std::int64_t>{{"pending", 3}}));
    EXPECT_EQ(counts.at("sync"), (std::map<std::string, std::int64_t>{{"pending", 2}, {"user", 1}}));
    // Two stages are not checked by content; the size still catches a stage that is added or
    // dropped.
    EXPECT_EQ(counts.size(), 5u);
}

TEST_F(DiagnosticsTest, TimingsCarryOnlyIndexDetails) {
    timing("search", 100, "private words");
    timing("index_clip", 200, "mov 4k");
    timing("index_clip", 300, std::nullopt);
    timing("export_stack", 400, "also private");
    // The cut at 200 is inclusive: the run at 200 stays and the search at 100 goes. The export at
    // 400 is listed, but its detail is withheld because it is not an index run.
    const auto timings = diagnosticTimings(store, Date{200});
    EXPECT_EQ(timings,
              (std::vector<TimingRecord>{
                  {"index_clip", 5, "mov 4k"}, {"index_clip", 5, std::nullopt}, {"export_stack", 5, std::nullopt}}));
    // With a limit of 1 the newest index run wins, the one at 300 without a detail, not the one at
    // 200 with "mov 4k". The later export does not take its place.
    EXPECT_EQ(recentIndexRuns(store, 1), (std::vector<RecentTiming>{{5, std::nullopt}}));
}

TEST_F(DiagnosticsTest, SettingCounts) {
    const ProjectID other = studio.addProject("Other");
    studio.sql->run("UPDATE project SET speech_language = 'fr-FR' WHERE id = ?", {other});
    for (const char* pack : {"wedding", "sport"})
        studio.sql->run("INSERT INTO label_pack (project_id, pack) VALUES (?, ?)", {project, pack});
    // Three pack rows now exist, two for one project and one with no project, yet no expected
    // number is above 1, so the result is not a plain row count of this table.
    studio.sql->run("INSERT INTO label_pack (project_id, pack) VALUES (NULL, 'commercial')");
    studio.sql->run("INSERT INTO label (attribute, value, created_at) VALUES ('subject', 'dog', 0)");
    studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann', 'ann', 0)");
    EXPECT_EQ(diagnosticSettingCounts(store), (DiagnosticSettingCounts{1, 1, 0, 1, 1}));
}

TEST_F(DiagnosticsTest, RedactionStringsNameTheFilesAndLastThreeFolders) {
    struct Case {
        std::string path, filename;
        std::vector<std::string> texts;
    };
    // Expected order is the filename, the name without its extension, then at most three folders
    // in path order, which is why "Volumes" is missing from the first case. Backslashes separate
    // folders too, and "C:" counts as one. ".hidden" has no extension to drop, so it appears
    // twice.
    const Case cases[] = {
        {"/Volumes/Drive/Shoot/Day1/A001.mov", "A001.mov", {"A001.mov", "A001", "Drive", "Shoot", "Day1"}},
        {"/A001.mov", "A001.mov", {"A001.mov", "A001"}},
        {"C:\\Shoot\\Day 2\\B002.MXF", "B002.MXF", {"B002.MXF", "B002", "C:", "Shoot", "Day 2"}},
        {"/Users/me/.hidden", ".hidden", {".hidden", ".hidden", "Users", "me"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        studio.sql->run("DELETE FROM clip");
        clipAt(c.path, c.filename);
        std::vector<std::string> expected = c.texts;
        expected.push_back("Wedding");
        EXPECT_EQ(redactionStrings(store, 1000), expected);
    }
}

TEST_F(DiagnosticsTest, RedactionStringsExpandTagListsAndKeepEveryUserText) {
    studio.sql->run("UPDATE project SET tags = '[\"bride\",\"groom\"]' WHERE id = ?", {project});
    // A name that merely starts with a bracket must come through whole, while a real tag list is
    // split into its members and the empty list adds nothing.
    const ProjectID bracketed = studio.addProject("[draft]");
    studio.sql->run("UPDATE project SET tags = '[]' WHERE id = ?", {bracketed});
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 'Selects', 0)", {project});
    studio.sql->run(
        "INSERT INTO saved_search (name, query, position, created_at) VALUES ('Kiss', 'kiss at altar', 0, 0)");
    studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'tag', 'B-cam', 0)");
    // These share one time, so the later insert counts as newer: "rings", the blank, then "cake"
    // once despite its two rows.
    for (const char* query : {"cake", "cake", "  ", "rings"}) timing("search", 1, std::string(query));
    // The newest search has no text but still uses up a place: with a limit of 3 it leaves room
    // for "rings" and the blank, and "cake" falls out.
    timing("search", 2, std::nullopt);

    EXPECT_EQ(redactionStrings(store, 1000),
              (std::vector<std::string>{"Wedding", "[draft]", "Selects", "bride", "groom", "Kiss", "kiss at altar",
                                        "B-cam", "rings", "  ", "cake"}));
    // Only the latest searches count: here the blank and "rings".
    const auto latest = redactionStrings(store, 3);
    EXPECT_EQ(std::vector<std::string>(latest.end() - 2, latest.end()), (std::vector<std::string>{"rings", "  "}));
}

} // namespace
} // namespace tarnix
