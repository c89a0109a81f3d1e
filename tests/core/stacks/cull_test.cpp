/*
 * Works through the keep, reject and skip decisions on shots, and the marking of shots as seen
 * that comes with each of them. A decision covers the shot and its other takes and forms a single
 * undo step. The seen marks live both in the store and in the loaded search index, and the fixture
 * compares the two after a change. Since commands update the index in place, it must never turn
 * stale along the way.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/stacks/cull.h"
#include "core/stacks/range_commands.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio_error.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

struct CullTest : ::testing::Test, testing::StacksStudio {
    CullTest() {
        // The clips are marked as indexed before loading, so that their shots are in the index the
        // tests read.
        for (const Shot& shot : video) setIndexState(store, shot.clipID, IndexState::indexed, std::nullopt);
        loadIndex(studio, std::vector<ProjectID>{project});
    }

    StackID stack = insertStack(store, project, "Keepers", std::nullopt).id;

    std::unordered_set<ShotID> seenInStore() {
        // The guard holds the connection while the rows are read; the set drops their order, which
        // the tests do not care about.
        StudioStore::Guard conn = store.connection();
        const std::vector<ShotID> rows =
            conn->rows("SELECT shot_id FROM shot_seen", {}, [](const Statement& row) { return ShotID(row.int64(0)); });
        return {rows.begin(), rows.end()};
    }
    std::unordered_set<ShotID> seenInIndex() {
        std::unordered_set<ShotID> seen;
        for (std::size_t i = 0; i < searchIndex(studio).size(); ++i)
            if (searchIndex(studio).entry(i).seen) seen.insert(searchIndex(studio).entry(i).shot.id);
        return seen;
    }
    // Reads each shot afresh from the store, because the copies in video keep the flag they were
    // loaded with. The function needs its namespace as the loop variable hides it.
    std::unordered_set<ShotID> rejected() {
        std::unordered_set<ShotID> found;
        for (const Shot& shot : video)
            if (tarnix::shot(store, shot.id)->rejected) found.insert(shot.id);
        return found;
    }
    // The index follows undo and redo by itself, never rebuilt.
    void expectSeen(const std::unordered_set<ShotID>& shots, const std::string& when) {
        EXPECT_EQ(seenInStore(), shots) << when;
        EXPECT_EQ(seenInIndex(), shots) << when;
        EXPECT_FALSE(indexLoader(studio).stale) << when;
    }
};

TEST(CullDecisionTest, OnlyTheThreeLowerCaseWordsAreDecisions) {
    // Each decision must survive the trip to text and back. Reading neither trims nor folds case,
    // so "keep " and "Keep" are both refused.
    for (const CullDecision decision : allCullDecisions) EXPECT_EQ(cullDecisionFromText(toText(decision)), decision);
    for (const char* text : {"Keep", "keep ", "", "maybe"}) EXPECT_EQ(cullDecisionFromText(text), std::nullopt) << text;
}

TEST_F(CullTest, MarkingSeenIsOneStepThatUndoRestoresShotByShot) {
    ASSERT_EQ(searchIndex(studio).size(), 4u);
    setSeen(studio, {video[1].id}, true);
    const std::int64_t generation = indexGeneration(studio);

    // Listed twice, and once already seen: undo leaves exactly video[1] seen.
    setSeen(studio, {video[0].id, video[1].id, video[0].id}, true);
    // However many shots a call lists, it moves the index generation on by one.
    EXPECT_EQ(indexGeneration(studio), generation + 1);
    expectSeen({video[0].id, video[1].id}, "marked");
    EXPECT_EQ(studio.undoManager.undoActionName(), "Mark Seen");
    studio.undoManager.undo();
    expectSeen({video[1].id}, "undone");
    studio.undoManager.redo();
    expectSeen({video[0].id, video[1].id}, "redone");

    // video[2] was not seen to begin with, so undoing this must bring back video[1] alone.
    setSeen(studio, {video[1].id, video[2].id}, false);
    expectSeen({video[0].id}, "unmarked");
    EXPECT_EQ(studio.undoManager.undoActionName(), "Mark Unseen");
    studio.undoManager.undo();
    expectSeen({video[0].id, video[1].id}, "unmarking undone");
    // The detail is the number of shots as listed, repeats included: three for the call that named
    // video[0] twice. Undo and redo add no rows.
    EXPECT_EQ(timings("set_seen"), (std::vector<std::optional<std::string>>{"1", "3", "2"}));
}

TEST_F(CullTest, MarkingWhatIsMarkedAlreadyIsTimedButNoStep) {
    // An empty list returns before the timing, unlike the calls below that find nothing to change.
    setSeen(studio, {}, true);
    EXPECT_TRUE(timings("set_seen").empty());
    setSeen(studio, {video[0].id}, true);
    // Leaves an empty undo stack with one step to redo, so a step wrongly recorded by the next
    // calls would show in both.
    studio.undoManager.undo();
    ASSERT_FALSE(studio.undoManager.canUndo());
    const std::int64_t generation = indexGeneration(studio);

    setSeen(studio, {video[0].id}, false);
    setSeen(studio, {video[1].id, video[2].id}, false);
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_TRUE(studio.undoManager.canRedo()) << "no new step dropped the redo";
    EXPECT_EQ(indexGeneration(studio), generation);
    // The first marking and the two calls without effect; the undo is not among them.
    EXPECT_EQ(timings("set_seen").size(), 3u);

    // A shot with no row writes nothing yet counts as a change.
    setSeen(studio, {ShotID(999)}, true);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Mark Seen");
    EXPECT_TRUE(seenInStore().empty());
}

TEST_F(CullTest, KeepingAddsTheWholeShotAndMarksItAndItsTakesSeenAsOneStep) {
    // With no range given the whole shot is kept. The take is marked as seen but not added to the
    // stack.
    const std::optional<Range> kept =
        cullShot(studio, video[1].id, CullDecision::keep, stack, std::nullopt, {video[2].id});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->range, video[1].range);
    EXPECT_EQ(ranges(store, stack), std::vector<Range>{*kept});
    // The loaded index learns at once that the shot is now in use.
    EXPECT_FALSE(searchIndex(studio).entry(1).unused);
    expectSeen({video[1].id, video[2].id}, "kept");
    EXPECT_EQ(timings("cull_shot"), (std::vector<std::optional<std::string>>{"keep"}));
    // Adding the range is timed under its own name as well, inside the keep.
    EXPECT_EQ(timings("add_range").size(), 1u);

    EXPECT_EQ(studio.undoManager.undoActionName(), "Keep");
    studio.undoManager.undo();
    EXPECT_FALSE(studio.undoManager.canUndo()) << "one step";
    EXPECT_EQ(studio.undoManager.redoActionName(), "Keep");
    EXPECT_TRUE(ranges(store, stack).empty());
    EXPECT_EQ(seenInStore(), std::unordered_set<ShotID>{});
    studio.undoManager.redo();
    // Redo brings back a range equal to the one first returned, not merely another over the same
    // seconds.
    EXPECT_EQ(ranges(store, stack), std::vector<Range>{*kept});
    EXPECT_EQ(seenInStore(), (std::unordered_set<ShotID>{video[1].id, video[2].id}));
    EXPECT_EQ(studio.undoManager.undoActionName(), "Keep");
}

TEST_F(CullTest, ARefusedKeepAddsNothingAndMarksNothing) {
    struct Case {
        const char* name;
        ShotID shot;
        std::optional<StackID> stack;
        std::optional<TimeRange> range;
        StudioError::Case error;
        // The count runs on from case to case, so the order of the cases matters. A missing stack
        // is refused before timing starts and adds no row; the other refusals add one each.
        std::size_t timed; // cull_shot rows
    };
    const Case cases[] = {
        {"no stack", video[0].id, std::nullopt, std::nullopt, StudioError::Case::keepNeedsStack, 0},
        {"no such shot", ShotID(999), stack, std::nullopt, StudioError::Case::unknownShot, 1},
        {"in past the clip's end", video[3].id, stack, TimeRange{11, 12}, StudioError::Case::emptyRange, 2},
        {"in on the out", video[0].id, stack, TimeRange{2, 2}, StudioError::Case::emptyRange, 3},
    };
    for (const Case& c : cases) {
        try {
            cullShot(studio, c.shot, CullDecision::keep, c.stack, c.range, {video[2].id});
            // Reached only if the call did not throw.
            ADD_FAILURE() << c.name;
        } catch (const StudioError& error) {
            EXPECT_EQ(error.which(), c.error) << c.name;
        }
        // The take passed along must stay unseen too: a refusal comes before anything is written.
        EXPECT_TRUE(ranges(store, stack).empty()) << c.name;
        EXPECT_TRUE(seenInStore().empty()) << c.name;
        EXPECT_FALSE(studio.undoManager.canUndo()) << c.name;
        EXPECT_EQ(timings("cull_shot").size(), c.timed) << c.name;
    }
    EXPECT_EQ(StudioError(StudioError::Case::keepNeedsStack).what(),
              std::string("keeping a shot needs a stack to keep it to"));
}

TEST_F(CullTest, AKeptPhotoWithoutALengthGetsFiveSeconds) {
    // The range 3 to 3 is empty, which a video shot is refused for; the photo gets a fresh range
    // from 0 instead.
    const std::optional<Range> kept = cullShot(studio, photo.id, CullDecision::keep, stack, TimeRange{3, 3}, {});
    EXPECT_EQ(kept->range, (TimeRange{0, photoRangeSeconds}));
}

TEST_F(CullTest, RejectingWithTakesIsOneRejectStep) {
    // A stack may be passed but is not used, and since no range is made the result is nullopt.
    EXPECT_EQ(cullShot(studio, video[0].id, CullDecision::reject, stack, std::nullopt, {video[1].id, video[2].id}),
              std::nullopt);
    const std::unordered_set<ShotID> answered{video[0].id, video[1].id, video[2].id};
    EXPECT_EQ(rejected(), answered);
    expectSeen(answered, "rejected");
    // The three shots are rejected in one go, not one by one.
    EXPECT_EQ(timings("reject_shots").size(), 1u);
    EXPECT_TRUE(ranges(store, stack).empty());

    EXPECT_EQ(studio.undoManager.undoActionName(), "Reject");
    studio.undoManager.undo();
    EXPECT_FALSE(studio.undoManager.canUndo()) << "one step";
    // One undo takes back both halves of the step, the rejections and the seen marks.
    EXPECT_EQ(rejected(), std::unordered_set<ShotID>{});
    EXPECT_EQ(seenInStore(), std::unordered_set<ShotID>{});
}

TEST_F(CullTest, SkippingOnlyMarksSeen) {
    // Skipping needs no stack, unlike keeping, and returns no range.
    EXPECT_EQ(cullShot(studio, video[3].id, CullDecision::skip, std::nullopt, std::nullopt, {video[0].id}),
              std::nullopt);
    expectSeen({video[0].id, video[3].id}, "skipped");
    EXPECT_EQ(rejected(), std::unordered_set<ShotID>{});
    EXPECT_EQ(studio.undoManager.undoActionName(), "Skip");
    studio.undoManager.undo();
    EXPECT_EQ(seenInStore(), std::unordered_set<ShotID>{});
    EXPECT_FALSE(studio.undoManager.canUndo());
}

} // namespace
} // namespace tarnix
