/*
 * Covers adding selects to a stack and trimming them, from the checks on the in and out points to
 * what undo and redo restore. Points are first held inside the clip and then refused if they leave
 * no length, so a bad pair writes nothing. Adding with a search query also stores a feedback row,
 * and trimming a pick also stores an outcome; each shares its command's undo step. A list of trims
 * is written, announced and undone as a whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/stacks/range_commands.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/studio_error.h"
#include "store/feedback.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

StudioAdapters beachAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    // Swaps in an embedder that knows one word, which the feedback test uses as its query.
    adapters.embedder = std::make_shared<testing::WordEmbedder>(std::vector<std::string>{"beach"});
    return adapters;
}

struct RangeCommandsTest : ::testing::Test, testing::StacksStudio {
    // The base builds the studio, so the adapters have to be passed here; a change in the body
    // would come too late.
    RangeCommandsTest() : StacksStudio(beachAdapters()) {}

    StackID stack = createStack(studio, project, "Cuts").id;

    std::vector<TimeRange> bounds() {
        std::vector<TimeRange> found;
        for (const Range& range : ranges(store, stack)) found.push_back(range.range);
        return found;
    }
};

TEST_F(RangeCommandsTest, InAndOutAreHeldInsideTheClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Shot shot;
        double in, out;
        std::optional<TimeRange> stored; // none: refused
    };
    // The video clip is 10 long, so -2 to 12 is stored as 0 to 10; without a known length the 12
    // stands. An in that is not a number becomes 0, but such an out is refused. Equal points hold
    // no footage and are refused too. A photo has no such refusal: backwards points fall back to
    // the standard photo range.
    const Case cases[] = {
        {"in before the start", video[0], -2, 4, TimeRange{0, 4}},
        {"out past the end", video[0], -2, 12, TimeRange{0, 10}},
        {"no length to hold the out to", lengthless, -2, 12, TimeRange{0, 12}},
        {"an in that is not a number", video[0], nan, 3, TimeRange{0, 3}},
        {"in on the out", video[0], 4, 4, std::nullopt},
        {"backwards", video[0], 5, 3, std::nullopt},
        {"an out that is not a number", video[0], 1, nan, std::nullopt},
        {"a photo backwards", photo, 3, 1, TimeRange{0, photoRangeSeconds}},
        {"a photo in order", photo, 1, 3, TimeRange{1, 3}},
    };
    for (const Case& c : cases) {
        const std::size_t before = ranges(store, stack).size();
        try {
            const Range added = addRange(studio, stack, c.shot.id, c.in, c.out, std::nullopt);
            ASSERT_TRUE(c.stored) << c.name;
            EXPECT_EQ(added.range, *c.stored) << c.name;
            // The returned select must match the stored row, not just carry the right points.
            EXPECT_EQ(range(store, added.id), added) << c.name;
        } catch (const StudioError& error) {
            // Reaching here is right just for cases without a stored range.
            EXPECT_FALSE(c.stored) << c.name;
            EXPECT_STREQ(error.what(), "the out point has to come after the in point, inside the clip");
            EXPECT_EQ(ranges(store, stack).size(), before) << c.name;
        }
    }
}

TEST_F(RangeCommandsTest, AddingCountsAsFeedbackAndUndoTakesBothBack) {
    const Range first = addRange(studio, stack, video[0].id, 0, 1, std::nullopt);
    // The filter and extra spaces are taken out of the query, which leaves "beach" as the stored
    // text.
    const Range added = addRange(studio, stack, video[1].id, 0, 2, "  beach  kind:video ");
    // Nothing but a filter leaves no words, so no feedback row is written; three adds make one
    // row.
    const Range last = addRange(studio, stack, video[2].id, 0, 2, "kind:video");
    const std::vector<FeedbackRow> kept = feedback(store, std::nullopt);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].query, "beach");
    EXPECT_EQ(kept[0].shot, video[1].id);
    EXPECT_EQ(last.position, 2);
    EXPECT_EQ(timings("add_range").size(), 3u);

    // The first undo takes the last add away; the second takes the middle one and its feedback.
    studio.undoManager.undo();
    ASSERT_EQ(studio.undoManager.undoActionName(), "Add to Stack");
    studio.undoManager.undo();
    EXPECT_EQ(order(stack), std::vector<RangeID>{first.id});
    EXPECT_TRUE(feedback(store, std::nullopt).empty());

    studio.undoManager.redo();
    // The select comes back under its old id.
    EXPECT_EQ(range(store, added.id), added);
    EXPECT_EQ(feedback(store, std::nullopt).size(), 1u);
}

TEST_F(RangeCommandsTest, TrimsAreOneStepThatGivesMomentsBack) {
    const Range a = select(stack, "own/1");
    const Range b = select(stack);
    const Range c = select(stack, "found/3");
    // The last id names no select and is skipped: four are logged, three are trimmed.
    setRanges(studio, {{a.id, 0, 3}, {b.id, 1, 4}, {c.id, 2, 5}, {RangeID(999), 0, 1}});
    EXPECT_EQ(bounds(), (std::vector<TimeRange>{{0, 3}, {1, 4}, {2, 5}}));
    EXPECT_EQ(range(store, a.id)->moment, std::nullopt);
    // Of the three trimmed, a and c had moments; b did not, so it leaves no outcome.
    EXPECT_EQ(outcomeEvents(store, std::nullopt).size(), 2u);
    EXPECT_EQ(timings("set_range"), (std::vector<std::optional<std::string>>{"4"}));
    EXPECT_EQ(stackChanges, 2); // the stack's creation and the trim

    ASSERT_EQ(studio.undoManager.undoActionName(), "Trim 3");
    studio.undoManager.undo();
    EXPECT_EQ(ranges(store, stack), (std::vector<Range>{a, b, c}));
    EXPECT_TRUE(outcomeEvents(store, std::nullopt).empty());
    studio.undoManager.redo();
    EXPECT_EQ(bounds(), (std::vector<TimeRange>{{0, 3}, {1, 4}, {2, 5}}));

    setRange(studio, b.id, 1, 2);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Trim");
    // A single trim is logged without a count, and its step name has none either.
    EXPECT_EQ(timings("set_range").back(), std::nullopt);
}

TEST_F(RangeCommandsTest, AListOfTrimsChangesAllOrNothing) {
    const Range a = select(stack, "own/1");
    const Range b = select(stack, "own/2");
    const std::vector<Range> before = ranges(store, stack);
    const int changes = stackChanges;

    // The first trim is valid, but the empty one after it refuses the whole list.
    EXPECT_THROW(setRanges(studio, {{a.id, 0, 3}, {b.id, 4, 4}}), StudioError);
    // From here the points pass the checks and the store itself refuses the second write, so the
    // first must be rolled back.
    failWritesOf(b.id);
    EXPECT_ANY_THROW(setRanges(studio, {{a.id, 0, 3}, {b.id, 0, 4}}));
    // Unchanged points and a select that is gone write nothing.
    setRanges(studio, {{a.id, 1, 2}, {RangeID(999), 0, 1}});
    setRanges(studio, {});

    EXPECT_EQ(ranges(store, stack), before);
    EXPECT_TRUE(outcomeEvents(store, std::nullopt).empty());
    EXPECT_EQ(stackChanges, changes);
    EXPECT_EQ(studio.undoManager.undoActionName(), "New Stack");
    // Four calls leave three entries in the log.
    EXPECT_EQ(timings("set_range").size(), 3u);
}

} // namespace
} // namespace tarnix
