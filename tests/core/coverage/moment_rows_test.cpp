/*
 * Checks the commands that add, edit and remove a project's moments, together with their undo,
 * redo and refusals. Each test runs a command on the studio, then compares two views: the rows in
 * the store, which hold only the project's own moments and its edits, and the listed moments,
 * which combine those rows with the shipped ones. A refused command must leave no row behind, and
 * undo must bring both views back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/coverage/moment_rows.h"
#include "core/coverage/project_moments.h"
#include "core/studio/studio_error.h"
#include "domain/coverage/moment_pack.h"
#include "store/moments.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// The order of the members matters: the references bind to the service, and the project is created
// through the store, so the service has to come first.
struct MomentRowsTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // The project's moment under `key`, as the Coverage lists it now.
    std::optional<Moment> listed(const std::string& key) {
        for (Moment& moment : moments(studio, project))
            if (moment.key == key) return std::move(moment);
        return std::nullopt;
    }

    // Passes only if the command throws a StudioError with the message of this case. A command
    // that returns is a failure, and an exception of another type is not caught here, so it fails
    // the test as well.
    void expectRefused(StudioError::Case which, const std::function<void()>& command) {
        try {
            command();
            ADD_FAILURE() << "not refused";
        } catch (const StudioError& error) {
            EXPECT_STREQ(error.what(), std::string(StudioError::message(which)).c_str());
        }
    }
};

TEST_F(MomentRowsTest, AddingAnOwnMomentOnceAndUndoingIt) {
    // The blanks and the line break around the name are trimmed, and with no query given the name
    // serves as the query too.
    const Moment added = addMoment(studio, project, "  First look\n", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> rows = moments(store, project);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].position, 0);
    EXPECT_EQ(added,
              (Moment{MomentPack::ownID(rows[0].id), "First look", "First look", std::nullopt, {}, std::nullopt}));
    // The same moment again, in other case, is the one already there.
    EXPECT_EQ(addMoment(studio, project, "first LOOK", "First look", std::nullopt, {}).key, added.key);
    EXPECT_EQ(moments(store, project).size(), 1u);

    // Read before the undo, so the check at the end covers the undo and the redo together: it asks
    // only that the number has grown by then.
    const std::int64_t generation = studio.stacksGeneration;
    studio.undoManager.undo();
    EXPECT_TRUE(moments(store, project).empty());
    studio.undoManager.redo();
    EXPECT_EQ(moments(store, project), rows);
    EXPECT_GT(studio.stacksGeneration, generation);
}

TEST_F(MomentRowsTest, NamesOfBlanksOrLineBreaksAreRefusedBeforeRunning) {
    expectRefused(StudioError::Case::momentNeedsName,
                  [&] { addMoment(studio, project, " \t\n", std::nullopt, std::nullopt, {}); });
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    for (const std::string name : {"", " \t", "\n", "\r\n"}) {
        Moment renamed = own;
        renamed.name = name;
        expectRefused(StudioError::Case::momentNeedsName, [&] { setMoment(studio, project, renamed); });
    }
    // An empty list of timings shows that the refusal comes before the command is run and timed.
    // Without the drain, a timing still in the queue would go unseen.
    service.queue.drain();
    EXPECT_TRUE(recentTimings(store, "set_moment", 10).empty());
}

TEST_F(MomentRowsTest, UnknownKeysAreRefused) {
    // Own keys and pack keys are both tried, with setMoment and with removeMoment. An unknown key
    // must not turn an edit into an insert, so the store has to stay empty.
    Moment stranger{"own/999", "Toast", "toast", std::nullopt, {}, std::nullopt};
    expectRefused(StudioError::Case::unknownMoment, [&] { setMoment(studio, project, stranger); });
    stranger.key = "wedding/nothing";
    expectRefused(StudioError::Case::unknownMoment, [&] { setMoment(studio, project, stranger); });
    expectRefused(StudioError::Case::unknownMoment, [&] { removeMoment(studio, project, "own/999"); });
    expectRefused(StudioError::Case::unknownMoment, [&] { removeMoment(studio, project, "core/nothing"); });
    EXPECT_TRUE(moments(store, project).empty());
}

TEST_F(MomentRowsTest, RemovingAnOwnMomentIsUndoneUnderItsOldId) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    removeMoment(studio, project, own.key);
    EXPECT_FALSE(listed(own.key));
    // Read before undoing, because the undo takes this action off the stack.
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Moment");
    studio.undoManager.undo();
    const std::optional<Moment> back = listed(own.key);
    ASSERT_TRUE(back);
    // The comparison includes the key, which is made from the row's id, so the undo has to restore
    // the old id and not insert a new row.
    EXPECT_EQ(*back, own);
}

TEST_F(MomentRowsTest, ShippedMomentsAreHiddenAndEditedForTheProjectOnly) {
    const std::vector<Moment> before = moments(studio, project);
    ASSERT_FALSE(before.empty());
    const Moment shipped = before.front();
    removeMoment(studio, project, shipped.key);
    EXPECT_FALSE(listed(shipped.key));
    // A hidden moment counts as unknown to a second removal, while setMoment below still accepts
    // its key.
    expectRefused(StudioError::Case::unknownMoment, [&] { removeMoment(studio, project, shipped.key); });

    // Editing the hidden moment brings it back under its own key.
    Moment edited = shipped;
    edited.name = "Arrivals";
    edited.policy.limit = 3;
    setMoment(studio, project, edited);
    const std::optional<Moment> shown = listed(shipped.key);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "Arrivals");
    EXPECT_EQ(shown->policy.limit, 3);
    // Hiding and editing share one row for the key: the edit takes over the row that hid the
    // moment and adds no second one.
    EXPECT_EQ(moments(store, project).size(), 1u);

    // The first undo takes back the edit, the second the hiding. After both, the row itself is
    // gone, not merely shown again.
    studio.undoManager.undo();
    studio.undoManager.undo();
    EXPECT_EQ(moments(studio, project), before);
    EXPECT_TRUE(moments(store, project).empty());
}

} // namespace
} // namespace tarnix
