/*
 * Checks the row of note chips and the line editor that takes its place while a note is written or
 * changed. Notes go in through setNotes together with the range of the shot, and the bar answers
 * only through its callbacks, which the bench writes down as short strings in order. The bar's
 * drafting and editing fields decide what the typed text becomes: a draft ends in a create, an
 * edit in a commit. Tests set drafting by hand before showEditor, while editing is reached through
 * beginEditing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/kit/chip.h"
#include "app/main_window/key_view.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/notes_bar.h"

namespace tarnix {
namespace {

// Each note belongs to shot 1 and leaves its last field empty, so tests differ only in id, times
// and text.
Annotation note(std::int64_t id, double start, double end, std::string text) {
    return Annotation{AnnotationID{id}, ShotID{1}, {start, end}, std::move(text), {}};
}

// A bar in a work area of its own, shown, with what its callbacks said.
struct Bar {
    // Declared before the bar, which is made as its child and deleted with it. The callbacks hold
    // this bench's address, so a bench must stay where it was made.
    KeyView content;
    NotesBar* bar = new NotesBar(&content);
    std::vector<std::string> said;

    Bar() {
        content.resize(600, 40);
        bar->setGeometry(0, 0, 600, 22);
        bar->onCreate = [this](TimeRange r, const std::string& text) {
            // std::to_string writes a double with six decimals, so a start of 1 reads "1.000000".
            said.push_back("create " + std::to_string(r.start) + " " + text);
        };
        bar->onCommit = [this](AnnotationID id, const std::string& text) {
            said.push_back("commit " + std::to_string(id.raw) + " " + text);
        };
        bar->onDelete = [this](AnnotationID id) { said.push_back("delete " + std::to_string(id.raw)); };
        // The bar only asks for an edit; whoever owns it starts the editing. The bench does so at
        // once, which lets a menu action lead straight into the editor.
        bar->onEditRequested = [this](AnnotationID id) { bar->beginEditing(id); };
        content.show();
        // Widgets get the keyboard focus only in the active window, and several tests check who
        // has it.
        QApplication::setActiveWindow(&content);
    }

    QStringList chipTexts() const {
        QStringList texts;
        for (const Chip* chip : bar->chipViews()) texts << chip->accessibleName();
        return texts;
    }
};

TEST(NotesBar, AChipShowsTheStartUnlessTheNoteCoversTheWholeShot) {
    Bar bench;
    const TimeRange shot{10, 14};
    // Note 1 misses both ends of the shot by 5 ms and still counts as covering it, so it has no
    // stamp. 10.02 is cut to whole seconds as 0:10, and 71 becomes 1:11.
    bench.bar->setNotes(
        {note(1, 10.005, 13.995, "whole"), note(2, 10.02, 12, "from just after"), note(3, 71, 72, "over a minute in")},
        shot);
    EXPECT_EQ(bench.chipTexts(), (QStringList{"whole", "0:10  from just after", "1:11  over a minute in"}));
    EXPECT_EQ(bench.bar->chipViews()[1]->toolTip(), "from just after");
    for (const Chip* chip : bench.bar->chipViews()) {
        EXPECT_TRUE(chip->isVisible() && chip->visibleRegion().boundingRect().width() > 20) << "on show in the row";
        EXPECT_TRUE(chip->icon->isVisible()) << "the note's symbol leads";
    }

    // Without a usable shot no note covers it.
    bench.bar->setNotes({note(1, 10, 14, "whole")}, std::nullopt);
    EXPECT_EQ(bench.chipTexts(), QStringList{"0:10  whole"});
}

TEST(NotesBar, TheNoteUnderATimeIsTheShortestHoldingItElseTheNearestStart) {
    Bar bench;
    bench.bar->setNotes({note(1, 0, 4, "long"), note(2, 1, 3, "short"), note(3, 1, 3, "short too"),
                         note(4, 6, 7, "late"), note(5, 9, 10, "later")},
                        TimeRange{0, 12});
    struct Case {
        double at;
        std::optional<std::int64_t> expected;
    };
    // Each row holds a time in seconds and the id of the note expected there, not its place in the
    // list.
    const Case cases[] = {
        {2, 2}, // 4 s and 2 s hold it: the 2-s one, the first of two alike
        {0.5, 1}, // only the long note holds it
        {4, 1}, // exactly on an end: held
        {5, 4}, // held by none: starts 0, 1, 6 are 5, 4, 1 away
        {7.5, 4}, // starts 6 and 9 equally near: the earlier in the list
        {8.5, 5}, {11, 5},
    };
    for (const Case& c : cases) {
        const std::optional<Annotation> found = bench.bar->noteAt(c.at);
        // Both sides are optionals, so a lookup that finds nothing fails the comparison and is not
        // dereferenced.
        EXPECT_EQ(found ? std::optional(found->id.raw) : std::nullopt, c.expected) << "at " << c.at;
    }
    bench.bar->setNotes({}, TimeRange{0, 12});
    EXPECT_FALSE(bench.bar->noteAt(3));
}

TEST(NotesBar, ANewNoteIsTrimmedAndAnEmptyOneDroppedWithoutAWord) {
    Bar bench;
    bench.bar->setNotes({}, TimeRange{0, 4});
    // The draft's range has to be there when the editor closes, as it becomes the range of the
    // created note.
    bench.bar->drafting = TimeRange{1, 2};
    bench.bar->showEditor({});
    EXPECT_TRUE(bench.bar->editor->isVisible());
    EXPECT_FALSE(bench.bar->chips->isVisible());
    EXPECT_EQ(bench.bar->editor->placeholderText(), "Note");
    EXPECT_TRUE(bench.bar->editor->hasFocus());

    QTest::keyClicks(bench.bar->editor, "   ");
    QTest::keyClick(bench.bar->editor, Qt::Key_Return);
    // Three spaces trim to nothing, so no create is announced, yet the editor closes just as it
    // does after a real note.
    EXPECT_TRUE(bench.said.empty());
    EXPECT_FALSE(bench.bar->editor->isVisible());
    EXPECT_TRUE(bench.content.hasFocus()) << "the keyboard goes back to the work area";

    bench.bar->drafting = TimeRange{1, 2};
    bench.bar->showEditor({});
    QTest::keyClicks(bench.bar->editor, "  hello ");
    QTest::keyClick(bench.bar->editor, Qt::Key_Return);
    EXPECT_EQ(bench.said, std::vector<std::string>{"create 1.000000 hello"}) << "once, not again for the lost focus";
}

TEST(NotesBar, EscapeDropsTheTextAndGivesTheKeyboardBack) {
    Bar bench;
    bench.bar->setNotes({note(1, 0, 1, "kept")}, TimeRange{0, 4});
    bench.bar->drafting = TimeRange{0, 4};
    bench.bar->showEditor({});
    QTest::keyClicks(bench.bar->editor, "draft");
    QTest::keyClick(bench.bar->editor, Qt::Key_Escape);
    EXPECT_TRUE(bench.said.empty());
    // The draft is forgotten too, so a later loss of focus has nothing left to create.
    EXPECT_FALSE(bench.bar->drafting);
    EXPECT_TRUE(bench.bar->chips->isVisible());
    EXPECT_TRUE(bench.content.hasFocus());
}

TEST(NotesBar, EditingANoteCommitsItsTextAsTypedAlsoWhenTheFocusLeaves) {
    Bar bench;
    // Lies below the bar, which is 22 high, to take the focus away from it. Declared after the
    // bench, it is destroyed first and leaves its parent before the parent deletes its children.
    QLineEdit elsewhere(&bench.content);
    elsewhere.setGeometry(0, 24, 100, 16);
    elsewhere.show();
    bench.bar->setNotes({note(7, 0, 1, "first")}, TimeRange{0, 4});

    // The menu is never opened: triggering its actions runs the same callbacks. It is kept until
    // the end, as its second action is used after the edit.
    std::unique_ptr<QMenu> menu = bench.bar->menuFor(bench.bar->notes[0]);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit Note");
    EXPECT_EQ(menu->actions()[1]->text(), "Delete Note");
    menu->actions()[0]->trigger();
    EXPECT_EQ(bench.bar->editing, AnnotationID{7});
    EXPECT_EQ(bench.bar->editor->text(), "first");
    // The whole text is selected, so typing replaces it.
    EXPECT_EQ(bench.bar->editor->selectedText(), "first");
    EXPECT_EQ(bench.bar->editor->placeholderText(), "");

    // Emptied, it is passed on as it is: the studio deletes it.
    bench.bar->editor->setText(" ");
    elsewhere.setFocus();
    // The second space is the text itself: an edit is passed on untrimmed, unlike a new note.
    EXPECT_EQ(bench.said, std::vector<std::string>{"commit 7  "});
    EXPECT_FALSE(bench.bar->editor->isVisible());

    menu->actions()[1]->trigger();
    EXPECT_EQ(bench.said.back(), "delete 7");
}

TEST(NotesBar, MovingToAnotherShotDropsANewNoteButKeepsAnEditedOneThatStays) {
    Bar bench;
    bench.bar->setNotes({note(1, 0, 1, "one")}, TimeRange{0, 4});
    bench.bar->drafting = TimeRange{0, 4};
    bench.bar->showEditor("typed");
    bench.bar->setNotes({note(1, 0, 1, "one")}, TimeRange{0, 4});
    EXPECT_TRUE(bench.bar->drafting) << "the same shot again keeps the draft";
    // A different range means another shot. The typed text goes without a create, which the empty
    // list at the end confirms.
    bench.bar->setNotes({}, TimeRange{4, 9});
    EXPECT_FALSE(bench.bar->drafting);
    EXPECT_FALSE(bench.bar->editor->isVisible());

    bench.bar->setNotes({note(1, 0, 1, "one")}, TimeRange{0, 4});
    bench.bar->beginEditing(AnnotationID{1});
    // The shot changes again, but note 1 is still in the list, so its editor stays open. What
    // counts for an edit is the note, not the shot.
    bench.bar->setNotes({note(1, 0, 1, "one"), note(2, 2, 3, "two")}, TimeRange{4, 9});
    EXPECT_EQ(bench.bar->editing, AnnotationID{1});
    bench.bar->setNotes({note(2, 2, 3, "two")}, TimeRange{4, 9});
    EXPECT_FALSE(bench.bar->editing) << "the edited note is gone";
    // Neither the dropped draft nor the dropped edit was announced, although the editor closed
    // both times.
    EXPECT_TRUE(bench.said.empty());
}

} // namespace
} // namespace tarnix
