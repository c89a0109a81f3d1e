#include <gtest/gtest.h>

#include <QLabel>
#include <map>
#include <set>

#include "app/kit/chip.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/viewer_controls.h"
#include "core/labels/label_scores.h"
#include "core/labels/tag_commands.h"
#include "core/studio/studio.h"
#include "notes_fixture.h"
#include "store/usage.h"

namespace tarnix {
namespace {

using testing::NotesBench;
using testing::processEventsUntil;

// The keymap is made once a process, by whichever test asks first: every
// test of this program reads the one the application ships.
class ShippedKeymap final : public ::testing::Environment {
public:
    void SetUp() override { testing::useShippedKeymap(); }
};
[[maybe_unused]] const ::testing::Environment* const shippedKeymap =
    ::testing::AddGlobalTestEnvironment(new ShippedKeymap);

TEST(ViewerNotes, TypingANoteStoresItOnTheMarkedRange) {
    NotesBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    NotesBar& bar = *window.viewer.views.notesBar;
    EXPECT_EQ(bar.height(), 0) << "no notes, no row";

    window.viewer.marks.setMarks(1.5, 2.5, true);
    const TimeRange marked = *window.viewer.state.markedRange();
    window.viewer.typeNote();
    ASSERT_TRUE(bar.editor->isVisible());
    EXPECT_EQ(bar.editor->placeholderText(), "Note");
    EXPECT_EQ(bar.height(), 22);
    EXPECT_TRUE(bar.editor->hasFocus());

    // Blank: nothing is called, nothing said.
    QTest::keyClicks(bar.editor, "   ");
    QTest::keyClick(bar.editor, Qt::Key_Return);
    window.settle();
    EXPECT_TRUE(window.notesOf(window.shots[1].id).empty());
    EXPECT_EQ(window.status(), "");
    EXPECT_EQ(bar.height(), 0);

    const int searched = window.searches();
    window.viewer.typeNote();
    QTest::keyClicks(bar.editor, "hello");
    QTest::keyClick(bar.editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.noteChips() == QStringList{"0:01  hello"}; }));
    const std::vector<Annotation> stored = window.notesOf(window.shots[1].id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].range, marked);
    EXPECT_EQ(window.status(), "note: hello");
    EXPECT_EQ(bar.height(), 22);
    EXPECT_EQ(window.viewer.views.rangeBar->notes(), std::vector<double>{marked.start});
    EXPECT_TRUE(processEventsUntil([&] { return window.searches() == searched + 1; }))
        << "badges and note matches follow";
}

TEST(ViewerNotes, EscapeAndAnotherShotDropTheDraftWithoutAWord) {
    NotesBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    NotesBar& bar = *window.viewer.views.notesBar;

    const int searched = window.searches();
    window.viewer.typeNote();
    QTest::keyClicks(bar.editor, "not this");
    QTest::keyClick(bar.editor, Qt::Key_Escape);
    EXPECT_FALSE(bar.editor->isVisible());
    EXPECT_TRUE(window.window.hasFocus()) << "the window has the keys again";

    window.viewer.typeNote();
    QTest::keyClicks(bar.editor, "nor this");
    ASSERT_TRUE(window.show(window.result(2, 3.2)));
    EXPECT_FALSE(bar.editor->isVisible());
    window.settle();
    EXPECT_TRUE(window.notesOf(window.shots[1].id).empty());
    EXPECT_TRUE(window.notesOf(window.shots[2].id).empty());
    EXPECT_EQ(window.status(), "");
    EXPECT_EQ(window.searches(), searched);
}

TEST(ViewerNotes, TheNoteKeysActOnTheNoteUnderThePlayhead) {
    NotesBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    window.notes.editNoteAtPlayhead();
    EXPECT_EQ(window.status(), "no note on this shot (N to write one)");
    window.notes.deleteNoteAtPlayhead();
    EXPECT_EQ(window.status(), "no note on this shot (N to write one)") << "deleting nothing says nothing";

    // Notes added elsewhere reach the shown shot through the studio's report.
    window.addNote(window.shots[1].id, {1, 3}, "whole shot");
    window.addNote(window.shots[1].id, {2, 2.5}, "later");
    ASSERT_TRUE(processEventsUntil([&] { return window.noteChips().size() == 2; }));
    EXPECT_EQ(window.noteChips(), (QStringList{"whole shot", "0:02  later"}));
    EXPECT_EQ(window.viewer.views.rangeBar->notes(), std::vector<double>{2}) << "a whole-shot note adds no mark";

    // The playhead at 1.2: only the whole-shot note holds it. Emptied, it goes.
    window.notes.editNoteAtPlayhead();
    NotesBar& bar = *window.viewer.views.notesBar;
    ASSERT_TRUE(bar.editor->isVisible());
    EXPECT_EQ(bar.editor->text(), "whole shot");
    bar.editor->clear();
    QTest::keyClick(bar.editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.noteChips() == QStringList{"0:02  later"}; }));
    EXPECT_EQ(window.status(), "note deleted");

    // Deleted by its key, then put back by the studio's undo.
    window.notes.deleteNoteAtPlayhead();
    ASSERT_TRUE(processEventsUntil([&] { return window.noteChips().isEmpty(); }));
    EXPECT_EQ(window.status(), "note deleted (Ctrl+Z puts it back)");
    EXPECT_EQ(bar.height(), 0);
    window.service.thread.run([&] { window.service.studio->undoManager.undo(); });
    ASSERT_TRUE(processEventsUntil([&] { return window.noteChips() == QStringList{"0:02  later"}; }));
    EXPECT_EQ(window.viewer.views.rangeBar->notes(), std::vector<double>{2});
}

TEST(ViewerNotes, ANoteOfAHundredCharactersIsSaidByItsFirstSixty) {
    NotesBench window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    // An e and its accent are one character a reader sees: 60 of them.
    std::string text;
    for (int index = 0; index < 100; ++index) text += "e\xCC\x81";
    window.notes.createNote(window.shots[1].id, {1, 3}, text);
    ASSERT_TRUE(processEventsUntil([&] { return window.status().startsWith("note: "); }));
    EXPECT_EQ(window.status().size(), 6 + 120);
}

TEST(ViewerTags, TheChipsAndTheEditorRewriteTheClipsTags) {
    NotesBench window;
    const std::vector<std::string> eight{"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"};
    window.service.thread.run([&] { addTags(*window.service.studio, eight, {window.clip.id}); });
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    QWidget& chips = *window.viewer.views.tagChips;
    ASSERT_TRUE(processEventsUntil([&] { return NotesBench::chipsIn(chips).size() == 6; }));
    EXPECT_EQ(NotesBench::chipsIn(chips)[0]->toolTip(), "Ctrl+T to edit this clip's tags");

    window.viewer.editTags();
    InlineEditor& editor = *window.viewer.views.tagEditor;
    ASSERT_TRUE(editor.isVisible());
    EXPECT_FALSE(window.viewer.views.stripRow->isVisible());
    EXPECT_EQ(editor.text(), "a1, b2, c3, d4, e5, f6, g7, h8");
    EXPECT_EQ(editor.selectedText(), editor.text());

    const int searched = window.searches();
    QTest::keyClicks(&editor, " Sunset, ,BEACH, beach");
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "tagged beach, sunset"; }));
    EXPECT_TRUE(window.viewer.views.stripRow->isVisible());
    EXPECT_EQ(window.service.thread.run([&] { return tags(*window.service.studio, window.clip.id); }),
              (std::vector<std::string>{"beach", "sunset"}));
    EXPECT_TRUE(processEventsUntil([&] { return NotesBench::chipsIn(chips).size() == 2; }));
    EXPECT_TRUE(processEventsUntil([&] { return window.searches() > searched; }));

    // The same tags again change nothing: no word, no search.
    const int tagged = window.searches();
    window.host.say("before");
    window.viewer.editTags();
    QTest::keyClicks(&editor, "sunset, beach");
    QTest::keyClick(&editor, Qt::Key_Return);
    window.settle();
    EXPECT_EQ(window.status(), "before");
    EXPECT_EQ(window.searches(), tagged);

    // Escape keeps them.
    window.viewer.editTags();
    editor.clear();
    QTest::keyClick(&editor, Qt::Key_Escape);
    window.settle();
    EXPECT_EQ(window.status(), "before");
    EXPECT_TRUE(window.viewer.views.stripRow->isVisible());

    window.viewer.editTags();
    editor.clear();
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "tags cleared"; }));
    EXPECT_TRUE(processEventsUntil([&] { return NotesBench::chipsIn(chips).empty(); }));
}

TEST(ViewerTags, TheShownClipsTagsWin) {
    NotesBench window;
    const testing::LumaStudio::Long other = window.addLongClip();
    window.service.thread.run([&] {
        addTags(*window.service.studio, {"luma"}, {window.clip.id});
        addTags(*window.service.studio, {"grey"}, {other.clip.id});
    });
    const auto shownTags = [&] {
        QStringList names;
        for (const Chip* chip : NotesBench::chipsIn(*window.viewer.views.tagChips)) names << chip->accessibleName();
        return names;
    };
    // The luma clip's read is on its way when the other clip is shown.
    window.viewer.showResult(window.result(1, 1.2));
    window.viewer.showResult(ShotResult(other.shots[0], other.clip, 1, 5, std::nullopt, {}, {}, false, {}));
    window.settle();
    EXPECT_TRUE(processEventsUntil([&] { return shownTags() == QStringList{"grey"}; }));

    // With nothing shown, the tag key does nothing.
    window.viewer.showResult(std::nullopt);
    window.viewer.editTags();
    EXPECT_FALSE(window.viewer.views.tagEditor->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return shownTags().isEmpty(); }));
}

TEST(ViewerLabels, FourChipsAndTheirExplanationAskedOnce) {
    NotesBench window;
    ShotResult result = window.result(1, 1.2);
    result.labels = {"wide", "beach", "kept by rule", "walking", "crowd", "sunset"};
    ASSERT_TRUE(window.show(result));
    HoverStack& chips = *window.viewer.views.labelChips;
    ASSERT_EQ(NotesBench::chipsIn(chips).size(), 4u);
    EXPECT_EQ(NotesBench::chipsIn(chips)[0]->accessibleName(), "wide");

    const auto asked = [&] {
        return window.service.thread.run(
            [&] { return recentTimings(*window.service.store, "explain_shot", 100).size(); });
    };
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&chips, &enter);
    ASSERT_TRUE(processEventsUntil([&] { return window.viewer.state.loads().explainedShot.has_value(); }));
    QApplication::sendEvent(&chips, &enter);
    window.settle();
    EXPECT_EQ(asked(), 1u);
    // No category of the studio's holds it: a rule set it.
    EXPECT_EQ(NotesBench::chipsIn(chips)[2]->toolTip(), "kept by rule: set by a rule");

    window.viewer.labels.applyExplanation(
        {{"framing", {{"close", "a close-up", 0.7f, 0.4f}, {"wide", "a wide shot", 0.456f, 0.3f}}},
         {"setting", {{"beach", "a beach", 0.9f, 0.5f}}}});
    EXPECT_EQ(NotesBench::chipsIn(chips)[0]->toolTip(),
              "framing: wide\nMatched “a wide shot”\n46% sure, needs 30%\nNext closest: close 70%");
    EXPECT_EQ(NotesBench::chipsIn(chips)[1]->toolTip(), "setting: beach\nMatched “a beach”\n90% sure, needs 50%")
        << "alone in its category: no runner-up";

    // Another result and back: asked again.
    ASSERT_TRUE(window.show(window.result(2, 3.2)));
    EXPECT_TRUE(NotesBench::chipsIn(chips).empty());
    ASSERT_TRUE(window.show(result));
    QApplication::sendEvent(&chips, &enter);
    EXPECT_TRUE(processEventsUntil([&] { return asked() == 2u; }));
}

// A viewer made narrower gives the room of the row under the range bar away
// in one order: the label chips go, then the tag chips, then the title cuts
// its middle, the source chip narrows, and the readout narrows last; nothing
// lies past the row's edge, and a narrowed readout or source chip cuts its
// text at the tail. Made wide again, it takes the chips back.
TEST(ViewerStripRow, ANarrowerViewerDropsTheLabelsThenTheTagsThenCutsTheTitle) {
    NotesBench window;
    window.service.thread.run([&] {
        addTags(*window.service.studio, {"beach", "sunset", "crowd", "golden hour", "drone", "interview"},
                {window.clip.id});
    });
    const ViewerViews& views = window.viewer.views;
    const auto narrow = [&](int width) {
        window.window.resize(width, 760);
        window.viewer.setGeometry(0, 0, width, 760);
        return processEventsUntil([&] { return views.stripRow->width() == width; });
    };
    const auto whole = [](const QWidget& view) { return view.width() >= view.sizeHint().width(); };
    // Narrowed texts seen cut at their tail, by view.
    std::map<const QWidget*, int> cut;
    // What a narrowed view draws: nothing, or its text's start and "…",
    // inside the room it has.
    const auto cutAtItsTail = [&](const QWidget& view, const ElidedLabel& label) {
        if (!view.isVisible() || view.width() == 0 || whole(view)) return;
        const QString shown = label.text();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width())
            << shown.toStdString() << " drawn past its room";
        if (shown.isEmpty()) return;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && label.fullText().startsWith(shown.chopped(1)))
            << shown.toStdString() << " is not " << label.fullText().toStdString() << " cut at its tail";
        ++cut[&view];
    };
    const auto showsChips = [](const QWidget& row) { return row.isVisible() && !NotesBench::chipsIn(row).empty(); };
    // How far the row has given way: 0 nothing, 1 the labels dropped, 2 the
    // tags too, 3 the title cut, 4 the title gone, 5 the source chip cut or
    // hidden, 6 the readout cut.
    const auto givenWay = [&] {
        if (showsChips(*views.labelChips)) return 0;
        if (showsChips(*views.tagChips)) return 1;
        if (views.strip->shownText() == views.strip->text()) return 2;
        if (views.strip->width() > 0) return 3;
        if (views.sourceChip->isVisible() && whole(*views.sourceChip)) return 4;
        return whole(*views.readout) ? 5 : 6;
    };
    const auto sweep = [&] {
        std::set<int> seen;
        int before = 0;
        for (int width = 1800; width >= 40; width -= 10) {
            EXPECT_TRUE(narrow(width));
            SCOPED_TRACE(width);
            const int now = givenWay();
            EXPECT_GE(now, before) << "gave way out of order";
            before = now;
            seen.insert(now);
            EXPECT_TRUE(whole(*views.tagChips) || !views.tagChips->isVisible());
            EXPECT_TRUE(whole(*views.labelChips) || !views.labelChips->isVisible());
            // Left to right without overlap, all inside the row.
            int reached = 0;
            for (const QWidget* view : std::initializer_list<const QWidget*>{
                     views.strip, views.tagChips, views.labelChips, views.readout, views.sourceChip}) {
                if (!view->isVisible() || view->width() == 0) continue;
                EXPECT_GE(view->x(), reached);
                reached = view->geometry().right() + 1;
            }
            EXPECT_LE(reached, width) << "past the row's edge";
            // Whatever step the sweep is at: the title is gone before the
            // source chip narrows.
            if (views.sourceChip->isVisible() && views.sourceChip->width() > 0 && !whole(*views.sourceChip)) {
                EXPECT_EQ(views.strip->width(), 0);
            }
            cutAtItsTail(*views.readout, *views.readout);
            cutAtItsTail(*views.sourceChip, *views.sourceChip->text);
            if (now == 3 && views.strip->shownText().size() >= 3) {
                const QString text = views.strip->text();
                const QString shown = views.strip->shownText();
                EXPECT_TRUE(shown.contains(QChar(0x2026)) && shown.startsWith(text.left(1)) &&
                            shown.endsWith(text.right(1)))
                    << shown.toStdString();
            }
        }
        EXPECT_TRUE(narrow(1800));
        EXPECT_TRUE(processEventsUntil([&] { return givenWay() <= 1 && views.tagChips->isVisible(); }))
            << "the chips come back";
        return seen;
    };

    ShotResult result = window.result(1, 1.2);
    result.labels = {"wide", "beach", "walking", "crowd"};
    ASSERT_TRUE(narrow(1800));
    ASSERT_TRUE(window.show(result));
    ASSERT_TRUE(processEventsUntil([&] { return NotesBench::chipsIn(*views.tagChips).size() == 6; }));
    ASSERT_EQ(NotesBench::chipsIn(*views.labelChips).size(), 4u);
    ASSERT_TRUE(processEventsUntil([&] { return givenWay() == 0; }));
    EXPECT_EQ(sweep(), (std::set<int>{0, 1, 2, 3, 5, 6}));
    EXPECT_TRUE(showsChips(*views.labelChips));
    EXPECT_GT(cut[views.readout], 0) << "the readout was never seen cut";

    // A stack item of the clip: its tags and the source chip, no labels.
    Range select;
    select.id = RangeID{7};
    select.stackID = StackID{1};
    select.shotID = window.shots[1].id;
    select.range = {1, 3};
    window.viewer.showStackItem(select, window.clip, window.shots[1]);
    ASSERT_TRUE(processEventsUntil([&] { return views.sourceChip->isVisible() && givenWay() == 1; }));
    // The title is gone for no more than the gap it leaves before the
    // source chip narrows: a step of the sweep may pass over it.
    std::set<int> seen = sweep();
    seen.erase(4);
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 5, 6}));
    EXPECT_GT(cut[views.sourceChip], 0) << "the source chip was never seen cut";
}

} // namespace
} // namespace tarnix
