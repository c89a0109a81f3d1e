/*
 * Checks that setting or removing several moments in one call works as a unit: one undo step for
 * the whole list, or no change when a key is unknown, a name is blank or a write fails partway.
 * The stored rows are taken before a call and compared after its refusal or its undo. The undo
 * action name shows whether a step was added, since it still reads "Add Moment" when the call was
 * refused or had nothing to do.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/coverage/moment_rows.h"
#include "core/coverage/several_moments.h"
#include "moment_edits_fixture.h"

namespace tarnix::testing {
namespace {

using SeveralMomentsTest = MomentEditsTest;

TEST_F(SeveralMomentsTest, SettingMomentsRewritesTheirRowsAsOneStep) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    // Hidden first, so that setting it again below has to bring it back; the snapshot is taken
    // after, with the row still hidden.
    removeMoment(studio, project, "core/aerials");
    const std::vector<MomentRow> before = moments(store, project);

    Moment toast = own;
    toast.name = "Toasts";
    toast.query = "raising glasses";
    toast.policy.takes = MomentPolicy::Pick::all;
    Moment wide = *listed("core/wide");
    wide.query = "framing:wide";
    wide.policy.limit = 3;
    Moment aerials{"core/aerials", "Drone", "framing:aerial", "reception", {}, "core"};
    setMoments(studio, project, {toast, wide, aerials});

    EXPECT_EQ(listed(own.key), toast);
    // A shipped moment's words change too, and a hidden one comes back.
    EXPECT_EQ(listed("core/wide"), wide);
    EXPECT_EQ(row("core/wide")->position, 0);
    EXPECT_EQ(listed("core/aerials"), aerials);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Edit Moments");
    service.queue.drain();
    // The timing's detail holds the number of moments set.
    EXPECT_EQ(recentTimings(store, "set_moments", 1).at(0).detail, "x3");

    studio.undoManager.undo();
    EXPECT_EQ(moments(store, project), before);
    studio.undoManager.redo();
    EXPECT_EQ(listed("core/wide"), wide);
}

TEST_F(SeveralMomentsTest, RemovingMomentsIsOneStepAndUndoBringsOwnRowsBackUnderTheirIds) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    const Moment other = addMoment(studio, project, "Speech", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> before = moments(store, project);

    // own.key appears twice to show that a repeat is not refused as unknown once its first mention
    // has been dealt with.
    removeMoments(studio, project, {own.key, "core/wide", own.key});
    EXPECT_FALSE(listed(own.key));
    EXPECT_FALSE(listed("core/wide"));
    // A shipped moment is not deleted but kept as a hidden row.
    EXPECT_TRUE(row("core/wide")->hidden);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Moments");

    studio.undoManager.undo();
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(listed(own.key), own);
    EXPECT_TRUE(listed("core/wide"));

    removeMoments(studio, project, {other.key});
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Moment");
    // An already hidden shipped moment is known and stays hidden.
    removeMoments(studio, project, {"core/details"});
    removeMoments(studio, project, {"core/details", "core/closeups"});
    EXPECT_TRUE(row("core/details")->hidden);
    EXPECT_TRUE(row("core/closeups")->hidden);
}

TEST_F(SeveralMomentsTest, AnUnknownKeyAnywhereInTheListChangesNothing) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> before = moments(store, project);
    Moment renamed = own;
    renamed.name = "Toasts";
    // core/nothing has the form of a shipped key but names no shipped moment, and own/999 is an
    // own key with no row, so both kinds of key are tried.
    const Moment stranger{"core/nothing", "Nothing", "nothing", std::nullopt, {}, "core"};
    const Moment gone{"own/999", "Gone", "gone", std::nullopt, {}, std::nullopt};
    const std::string unknown(StudioError::message(StudioError::Case::unknownMoment));

    // The valid moment comes first, so a list written as it is read would leave a change behind.
    EXPECT_EQ(refusal([&] { setMoments(studio, project, {renamed, stranger}); }), unknown);
    EXPECT_EQ(refusal([&] { setMoments(studio, project, {renamed, gone}); }), unknown);
    EXPECT_EQ(refusal([&] { removeMoments(studio, project, {own.key, "core/nothing"}); }), unknown);
    EXPECT_EQ(refusal([&] { removeMoments(studio, project, {"core/wide", "own/999"}); }), unknown);
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
    // The two refused sets still count as runs: unknown keys are found inside the timed step,
    // while blank names are refused before it starts.
    EXPECT_EQ(runs("set_moments"), 2u);
}

TEST_F(SeveralMomentsTest, AStoreFailurePartWayWritesNothing) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    const std::vector<MomentRow> before = moments(store, project);
    // The failure hits the second moment of the list, so a change already made for the first must
    // not stay.
    failWritesNamed("Drone");
    Moment renamed = own;
    renamed.name = "Toasts";
    Moment aerials = *listed("core/aerials");
    aerials.name = "Drone";
    EXPECT_THAT(refusal([&] { setMoments(studio, project, {renamed, aerials}); }), ::testing::HasSubstr("disk full"));
    EXPECT_EQ(moments(store, project), before);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
}

TEST_F(SeveralMomentsTest, BlankNamesAndEmptyListsRunNothing) {
    const Moment own = addMoment(studio, project, "Toast", std::nullopt, std::nullopt, {});
    Moment blank = *listed("core/wide");
    for (const std::string name : {"", " \t", "\n"}) {
        blank.name = name;
        // own comes first and is valid, yet the blank name behind it stops the call before a run
        // is counted.
        EXPECT_EQ(refusal([&] {
                      setMoments(studio, project, {own, blank});
                  }),
                  StudioError::message(StudioError::Case::momentNeedsName));
    }
    setMoments(studio, project, {});
    removeMoments(studio, project, {});
    EXPECT_EQ(runs("set_moments"), 0u);
    EXPECT_EQ(runs("remove_moments"), 0u);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Moment");
}

} // namespace
} // namespace tarnix::testing
