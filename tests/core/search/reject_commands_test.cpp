/*
 * Runs the reject and flag commands on a studio with one clip of three shots, and checks that the
 * store and the loaded index agree after each command, undo and redo. The fixture loads the index
 * up front, so the commands have to update a live index and not just the store. Undo names, the
 * index generation and recorded timings show whether a command counted as a change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/search/reject_commands.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "store/annotations.h"
#include "store/shots.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::along;

struct RejectCommandsTest : ::testing::Test, testing::SearchStudio {
    void SetUp() override {
        testing::quietLogs();
        // The clip has to be in the store before the index is loaded, or the index would hold no
        // entries to mark.
        shots = addClip("a.mov", {along(0), along(0), along(0)});
        loadedIndex(studio, {project});
    }

    // The marks of the three shots in the store and in the index.
    std::vector<bool> storedMarks() {
        std::vector<bool> marks;
        // The namespace is spelled out because the loop variable hides the function of the same
        // name.
        for (const ShotID shot : shots) marks.push_back(tarnix::shot(store, shot)->rejected);
        return marks;
    }
    // Lists marks in entry order. Comparing with storedMarks works because the index holds this
    // one clip, with its shots in the order they were added.
    std::vector<bool> indexMarks() {
        std::vector<bool> marks;
        for (std::size_t i = 0; i < studio.search.index->size(); ++i)
            marks.push_back(studio.search.index->entry(i).shot.rejected);
        return marks;
    }

    std::vector<ShotID> shots;
};

TEST_F(RejectCommandsTest, UndoRestoresEachShotsOwnMark) {
    rejectShots(studio, {shots[0]}, true);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Reject");
    const std::int64_t generation = studio.search.indexGeneration;
    // One shot is already rejected, one is new and one does not exist. The undo name counts all
    // three ids given, yet the index generation moves by one for the whole command.
    rejectShots(studio, {shots[0], shots[1], ShotID{999}}, true);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Reject 3 Shots");
    EXPECT_EQ(studio.search.indexGeneration, generation + 1);
    EXPECT_EQ(storedMarks(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(indexMarks(), storedMarks());

    // The first shot was rejected before this command, so undo must leave it rejected: {true,
    // true, false} goes back to {true, false, false}, not to all false.
    studio.undoManager.undo();
    EXPECT_EQ(storedMarks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(indexMarks(), storedMarks());
    studio.undoManager.redo();
    EXPECT_EQ(storedMarks(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(indexMarks(), storedMarks());

    rejectShots(studio, {shots[0], shots[1]}, false);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Unreject 2 Shots");
    EXPECT_EQ(indexMarks(), (std::vector<bool>{false, false, false}));
}

TEST_F(RejectCommandsTest, NoChangeRegistersNothing) {
    const std::int64_t generation = studio.search.indexGeneration;
    rejectShots(studio, {}, true);
    rejectShots(studio, {shots[2]}, false); // never rejected
    // Timings are written through the queue, so it has to run empty before they are counted.
    service.queue.drain();
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(studio.search.indexGeneration, generation);
    // The empty list is not even timed; the unchanged one is.
    EXPECT_EQ(recentTimings(store, "reject_shots", 10).size(), 0u);
    EXPECT_EQ(recentTimings(store, "unreject_shots", 10).size(), 1u);
}

TEST_F(RejectCommandsTest, FlagsFollowNotes) {
    insertAnnotation(store, shots[1], {0, 1}, "keep this");
    // The note goes straight into the store, so the index learns of it through this call.
    refreshShotFlags(studio, {shots[1]});
    EXPECT_TRUE(studio.search.index->entry(1).annotated);
    EXPECT_FALSE(studio.search.index->entry(0).annotated);
    EXPECT_TRUE(studio.search.index->entry(1).unused);
}

} // namespace
} // namespace tarnix
