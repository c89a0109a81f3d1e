/*
 * Adds, edits and removes notes on a stretch of a shot, checking the stored note, the undo stack,
 * the timing rows and the change callback together. The fixture collects the shot named by each
 * callback, so a test can count the announcements. Undo and redo announce changes just as the
 * commands themselves do.
 */
#include <gtest/gtest.h>

#include "core/stacks/annotation_commands.h"
#include "store/annotations.h"
#include "store/index_entries.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

struct AnnotationCommandsTest : ::testing::Test, testing::StacksStudio {
    AnnotationCommandsTest() {
        studio.onAnnotationsChanged = [this](ShotID shot) { changed.push_back(shot); };
    }

    ShotID shot = video[1].id;
    std::vector<ShotID> changed;

    bool annotated() { return usedShots(store, {shot}).annotated.contains(shot); }
};

TEST_F(AnnotationCommandsTest, AddingKeepsWhatItIsGivenAndUndoRedoKeepTheNote) {
    const Annotation note = addAnnotation(studio, shot, {3, 4.5}, " as said ");
    // Adding stores the text with its spaces, whereas editing trims it.
    EXPECT_EQ(note.range, (TimeRange{3, 4.5}));
    EXPECT_EQ(note.text, " as said ");
    EXPECT_EQ(annotation(store, note.id), note);
    EXPECT_TRUE(annotated());

    ASSERT_EQ(studio.undoManager.undoActionName(), "Annotate");
    studio.undoManager.undo();
    EXPECT_EQ(annotation(store, note.id), std::nullopt);
    EXPECT_FALSE(annotated());
    studio.undoManager.redo();
    EXPECT_EQ(annotation(store, note.id), note);
    // One announcement each for adding, undoing and redoing. The refused calls below must leave
    // this count as it is.
    EXPECT_EQ(changed, std::vector<ShotID>(3, shot));

    EXPECT_ANY_THROW(addAnnotation(studio, ShotID(999), {0, 1}, "nowhere"));
    EXPECT_ANY_THROW(addAnnotation(studio, shot, {4.5, 3}, "backwards"));
    EXPECT_ANY_THROW(addAnnotation(studio, shot, {3, 12}, "past the clip's end"));
    EXPECT_EQ(changed.size(), 3u);
}

TEST_F(AnnotationCommandsTest, EditingTrimsTheTextAndBlankTextDeletes) {
    const Annotation note = addAnnotation(studio, shot, {1, 2}, "first");
    // Drops the announcement made by adding, so the count further down covers the edit alone.
    changed.clear();

    setAnnotation(studio, note.id, "  second\n");
    EXPECT_EQ(annotation(store, note.id)->text, "second");
    ASSERT_EQ(studio.undoManager.undoActionName(), "Edit Note");
    // The text is already "second", so this call is timed but adds no undo step: the single undo
    // below goes straight back to "first". It is not announced either, which leaves three for
    // edit, undo and redo.
    setAnnotation(studio, note.id, "second");
    EXPECT_EQ(timings("set_annotation").size(), 2u);
    studio.undoManager.undo();
    EXPECT_EQ(annotation(store, note.id)->text, "first");
    studio.undoManager.redo();
    EXPECT_EQ(changed.size(), 3u);

    setAnnotation(studio, note.id, " \n ");
    EXPECT_EQ(annotation(store, note.id), std::nullopt);
    EXPECT_FALSE(annotated());
    EXPECT_EQ(timings("remove_annotation").size(), 1u);
    ASSERT_EQ(studio.undoManager.undoActionName(), "Delete Note");
    studio.undoManager.undo();
    // Undoing the deletion restores the same id and range with the text as last edited, not as
    // first added.
    Annotation back = note;
    back.text = "second";
    EXPECT_EQ(annotation(store, note.id), back);
    EXPECT_TRUE(annotated());
}

TEST_F(AnnotationCommandsTest, ANoteThatIsGoneIsLeftAloneQuietly) {
    // A missing note is no error here, unlike a missing shot when adding: the call is still timed,
    // but there is nothing to announce or undo.
    setAnnotation(studio, AnnotationID(999), "text");
    removeAnnotation(studio, AnnotationID(999));
    EXPECT_TRUE(changed.empty());
    EXPECT_FALSE(studio.undoManager.canUndo());
    EXPECT_EQ(timings("set_annotation").size(), 1u);
    EXPECT_EQ(timings("remove_annotation").size(), 1u);
}

} // namespace
} // namespace tarnix
