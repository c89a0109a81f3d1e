/*
 * Checks how a written brief becomes moments of a project: lines naming known moments are folded
 * into them, the others are added, and the whole brief is one undo step. The tests compare the
 * complete moment rows before and after, so a stray write shows up as well as a missing one. The
 * fixture supplies the studio, its store and the means to make a write fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/coverage/briefs.h"
#include "core/coverage/moment_rows.h"
#include "domain/coverage/moment_pack.h"
#include "moment_edits_fixture.h"

namespace tarnix::testing {
namespace {

using BriefsTest = MomentEditsTest;

TEST_F(BriefsTest, ABriefFoldsRepeatsAddsTheRestAndIsUndoneAsOneStep) {
    const Moment toast = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> before = moments(store, project);

    // Five lines give four moments, in the order of the brief: the heading gives none, Aerials is
    // a shipped moment, Toast is the one added above, and the other two are new.
    const std::vector<Moment> answer =
        addBrief(studio, project, "Shot list:\n- Aerials x2\n- Grandma laughing\n- Toast x3\n- [ ] Ring box\n");
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[0].key, "core/aerials");
    EXPECT_EQ(answer[0].policy.limit, 2);
    EXPECT_EQ(answer[2].key, toast.key);
    EXPECT_EQ(answer[2].policy.limit, 3);

    // A shipped moment given a count gets an override row at position 0
    // without a part of the day; new rows take the next positions in turn.
    const MomentRow aerials = *row("core/aerials");
    EXPECT_EQ(aerials.position, 0);
    EXPECT_EQ(aerials.chapter, std::nullopt);
    EXPECT_EQ(aerials.policy.limit, 2);
    std::vector<std::int64_t> positions;
    for (const Moment& moment : {answer[1], answer[3]}) {
        ASSERT_TRUE(moment.isOwn());
        EXPECT_EQ(listed(moment.key), moment);
        for (const MomentRow& row : moments(store, project))
            if (MomentPack::ownID(row.id) == moment.key) positions.push_back(row.position);
    }
    EXPECT_EQ(positions, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(listed(toast.key)->policy.limit, 3);

    const std::vector<MomentRow> after = moments(store, project);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Brief");
    studio.undoManager.undo();
    EXPECT_EQ(moments(store, project), before);
    studio.undoManager.redo();
    EXPECT_EQ(moments(store, project), after);
}

// Removing a shipped moment hides it, and the brief must clear that mark as well as set the count.
TEST_F(BriefsTest, ABriefNamingAHiddenShippedMomentBringsItBack) {
    removeMoment(studio, project, "core/aerials");
    addBrief(studio, project, "- Aerials x2");
    const MomentRow aerials = *row("core/aerials");
    EXPECT_FALSE(aerials.hidden);
    EXPECT_EQ(aerials.policy.limit, 2);
    EXPECT_EQ(listed("core/aerials")->policy.limit, 2);
}

TEST_F(BriefsTest, RepeatsWithoutCountsWriteNothingButStillMakeAStep) {
    const Moment toast = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> before = moments(store, project);
    // A count doesn't by itself cause a write: "x6" leaves Toast equal to the moment as it was
    // added.
    const std::vector<Moment> answer = addBrief(studio, project, "- Aerials\n- Toast x6");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0], *listed("core/aerials"));
    EXPECT_EQ(answer[1], toast);
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Brief");

    studio.undoManager.undo();
    // With the brief's step undone, a blank brief must add none of its own, so the next step to
    // undo is still the adding of Toast.
    EXPECT_TRUE(addBrief(studio, project, " \n\n").empty());
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
}

TEST_F(BriefsTest, AStoreFailurePartWayWritesNothing) {
    const std::vector<MomentRow> before = moments(store, project);
    // The failing line comes after two good ones, so the unchanged rows show that nothing of those
    // is left behind either.
    failWritesNamed("Ring box");
    EXPECT_THAT(refusal([&] { addBrief(studio, project, "- Aerials x2\n- Grandma laughing\n- Ring box"); }),
                ::testing::HasSubstr("disk full"));
    EXPECT_EQ(moments(store, project), before);
    EXPECT_FALSE(studio.undoManager.canUndo());
}

} // namespace
} // namespace tarnix::testing
