/*
 * Exercises the moment functions of the store against the SQLite database of a studio fixture,
 * which GoogleTest builds anew for each test. A test fills a MomentRow in memory, inserts it and
 * compares the row returned by the insert with what moments() reads back, so whole-row equality
 * carries most checks. Raw SQL stands in where the typed functions would not produce the state,
 * such as malformed policy text. The last test goes through stacks and ranges, since a range can
 * carry the key of a moment.
 */
#include <gtest/gtest.h>

#include "store/moments.h"
#include "store/stacks.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct MomentsTest : ::testing::Test {
    // Must stay above project: members are initialised in declaration order, and addProject needs
    // the finished studio.
    StudioFixture studio;
    ProjectID project = studio.addProject();

    // Leaves the id, chapter, policy and hidden flag at their defaults. Tests take the id from the
    // row that insertMoment returns.
    MomentRow row(const std::optional<std::string>& packKey, const std::string& name, std::int64_t position = 0) {
        MomentRow moment;
        moment.project = project;
        moment.packKey = packKey;
        moment.name = name;
        moment.query = name + " speech:yes";
        moment.position = position;
        return moment;
    }
};

TEST_F(MomentsTest, PolicyIsStoredAsSortedJsonAndReadBackEqual) {
    MomentRow vows = row("wedding/vows", "Vows");
    vows.chapter = "ceremony";
    vows.policy = MomentPolicy{2, MomentPolicy::Pick::all, MomentPolicy::Pick::best, true, false};
    vows.hidden = true;
    // With false the store assigns the id, so later checks compare against the returned row and
    // not against vows.
    const MomentRow written = insertMoment(*studio.store, vows, false);
    // The keys come out in alphabetical order, not in the order the policy was filled in, so equal
    // policies give equal text.
    EXPECT_EQ(studio.text("SELECT policy FROM moment WHERE id = ?", {written.id}),
              R"({"angles":"best","limit":2,"perSpeaker":false,"takes":"all","utterance":true})");
    EXPECT_EQ(moments(*studio.store, project), std::vector<MomentRow>{written});
    EXPECT_NE(written.id, 0);
}

TEST_F(MomentsTest, UnreadablePoliciesReadAsTheDefault) {
    const MomentPolicy fallback;
    MomentPolicy three;
    three.limit = 3;
    // Unknown keys are ignored and a null counts as absent, so both leave a limit of 3. One bad
    // value discards the whole policy: "takes":"some" beside a limit of 3 gives the plain default,
    // and numbers in quotes or with a fraction are not converted.
    const struct {
        const char* stored;
        MomentPolicy expected;
    } cases[] = {
        {"{}", fallback},
        {R"({"limit":3,"extra":[1]})", three},
        {R"({"limit":3,"angles":null})", three},
        {R"({"takes":"some","limit":3})", fallback},
        {R"({"takes":"every"})", fallback},
        {R"({"limit":"3"})", fallback},
        {R"({"limit":3.5})", fallback},
        {R"({"utterance":1})", fallback},
        {"[1]", fallback},
        {"not json", fallback},
    };
    for (const auto& c : cases) {
        // Empties the table so that rows[0] below is the row of this case.
        studio.sql->run("DELETE FROM moment");
        studio.sql->run("INSERT INTO moment (project_id, name, query, policy) VALUES (?, 'n', 'q', ?)",
                        {project, c.stored});
        const std::vector<MomentRow> rows = moments(*studio.store, project);
        ASSERT_EQ(rows.size(), 1u) << c.stored;
        EXPECT_EQ(rows[0].policy, c.expected) << c.stored;
    }
    // The column default, written by SQLite itself.
    studio.sql->run("DELETE FROM moment");
    studio.sql->run("INSERT INTO moment (project_id, name, query) VALUES (?, 'n', 'q')", {project});
    EXPECT_EQ(moments(*studio.store, project)[0].policy, fallback);
}

TEST_F(MomentsTest, PackKeysAreUniquePerProject) {
    // SQLite treats NULLs in a unique index as distinct, so moments without a pack key can share a
    // project.
    insertMoment(*studio.store, row(std::nullopt, "Own one"), false);
    insertMoment(*studio.store, row(std::nullopt, "Own two"), false);
    insertMoment(*studio.store, row("core/arrival", "Arrival"), false);
    EXPECT_THROW(insertMoment(*studio.store, row("core/arrival", "Again"), false), SQLiteError);
    MomentRow orphan = row(std::nullopt, "Orphan");
    // No project has this id, so the insert is refused and no orphan row is left behind.
    orphan.project = ProjectID(999);
    EXPECT_THROW(insertMoment(*studio.store, orphan, false), SQLiteError);
    EXPECT_EQ(moments(*studio.store, project).size(), 3u);
}

TEST_F(MomentsTest, RowsComeBackUnderTheirOldIdsInPositionOrder) {
    // Inserted last position first, so id order and position order differ. First and Tie share
    // position 1, and the one inserted earlier leads.
    const MomentRow late = insertMoment(*studio.store, row(std::nullopt, "Late", 4), false);
    const MomentRow first = insertMoment(*studio.store, row(std::nullopt, "First", 1), false);
    const MomentRow tie = insertMoment(*studio.store, row(std::nullopt, "Tie", 1), false);
    // The next position is the highest one plus one, 4 + 1 = 5, not the row count of 3. A project
    // without moments starts at 0.
    EXPECT_EQ(nextMomentPosition(*studio.store, project), 5);
    EXPECT_EQ(nextMomentPosition(*studio.store, studio.addProject("Empty")), 0);
    EXPECT_EQ(moments(*studio.store, project), (std::vector<MomentRow>{first, tie, late}));

    deleteMoment(*studio.store, first.id);
    // Deleting an id that is already gone must do nothing.
    deleteMoment(*studio.store, first.id);
    EXPECT_EQ(moments(*studio.store, project), (std::vector<MomentRow>{tie, late}));
    // With true the row goes back under the id it carries. That id is lower than Tie's, so First
    // leads again although it was written last.
    EXPECT_EQ(insertMoment(*studio.store, first, true), first);
    // The id is taken now, so a second restore fails instead of overwriting.
    EXPECT_THROW(insertMoment(*studio.store, first, true), SQLiteError);
    EXPECT_EQ(moments(*studio.store, project), (std::vector<MomentRow>{first, tie, late}));
}

TEST_F(MomentsTest, UpdateKeepsProjectAndPackKey) {
    const MomentRow stored = insertMoment(*studio.store, row("core/toast", "Toast"), false);
    MomentRow changed = stored;
    // The other project exists, so no foreign key can refuse the change; the update has to leave
    // the column alone by itself.
    changed.project = studio.addProject("Other");
    changed.packKey = "core/other";
    changed.name = "Toasts";
    changed.query = "toast";
    changed.chapter = "dinner";
    changed.policy.perSpeaker = true;
    changed.hidden = true;
    changed.position = 7;
    updateMoment(*studio.store, changed);
    // The update finds the row by id and writes the changed fields, while project and pack key
    // stay as first stored.
    MomentRow expected = changed;
    expected.project = stored.project;
    expected.packKey = stored.packKey;
    EXPECT_EQ(moments(*studio.store, project), std::vector<MomentRow>{expected});
}

TEST_F(MomentsTest, MomentRangesAreTheMarkedRangesOfTheProject) {
    const std::vector<ShotID> shots = studio.addShots(studio.addClip(project, "/m/a.mov"), 2);
    const Stack first = insertStack(*studio.store, project, "A", std::nullopt);
    const Stack second = insertStack(*studio.store, project, "B", std::nullopt);
    // Goes into the second stack before the first stack has any range, so the order expected below
    // follows the stacks and not the order of insertion.
    const Range marked = insertRange(*studio.store, second.id, shots[0], {0, 1}, std::nullopt, "core/arrival", "wide");
    // Carries no moment key, so it must be missing from the result.
    insertRange(*studio.store, second.id, shots[1], {1, 2}, std::nullopt, std::nullopt, std::nullopt);
    const Range early =
        insertRange(*studio.store, first.id, shots[1], {1, 2}, std::nullopt, "core/toast", std::nullopt);

    // The same key in another project must not leak into this one's ranges.
    const ProjectID other = studio.addProject("Other");
    const Stack elsewhere = insertStack(*studio.store, other, "C", std::nullopt);
    insertRange(*studio.store, elsewhere.id, studio.addShots(studio.addClip(other, "/m/b.mov"), 1)[0], {0, 1},
                std::nullopt, "core/arrival", std::nullopt);

    EXPECT_EQ(momentRanges(*studio.store, project), (std::vector<Range>{early, marked}));
}

} // namespace
} // namespace tarnix
