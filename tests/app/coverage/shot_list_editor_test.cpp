/*
 * Drives the shot list editor with real key presses and clicks and checks its text and the two
 * callbacks it reports through. A shown, active editor is built first, because key input depends
 * on focus; its callbacks then record every finish and cancel for the tests to compare.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/coverage/shot_list_editor.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// The callbacks capture this, so an instance must stay where it was constructed.
struct ShownEditor {
    ShotListEditor editor;
    std::vector<QString> done;
    int cancelled = 0;
    ShownEditor() {
        editor.onDone = [this](const QString& text) { done.push_back(text); };
        editor.onCancel = [this] { ++cancelled; };
        editor.resize(600, 400);
        editor.show();
        editor.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor, testing::patienceMs));
    }
    // Keys go to the inner text view rather than the editor, so shortcuts are tested from where
    // the caret is.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(editor.textView, Qt::Key(key), modifiers);
    }
};

TEST(ShotListEditor, ReturnContinuesAndEndsBulletLists) {
    struct Case {
        QString text;
        int returns;
        QString after;
    };
    // A second Return on the empty bullet takes it away: "- a" becomes "- a\n- ", then "- a\n". A
    // bare "-" is cleared, and an indented bullet isn't continued.
    const std::vector<Case> cases{
        {"- a", 1, "- a\n- "}, {"- a", 2, "- a\n"},     {"Ceremony:", 1, "Ceremony:\n"},
        {"-", 1, ""},          {"  - a", 1, "  - a\n"},
    };
    ShownEditor shown;
    for (const Case& each : cases) {
        shown.editor.setText(each.text);
        for (int count = 0; count < each.returns; ++count) shown.press(Qt::Key_Return);
        EXPECT_EQ(shown.editor.text(), each.after) << each.text.toStdString() << " × " << each.returns;
    }
    EXPECT_TRUE(shown.done.empty());
}

TEST(ShotListEditor, ANewTextCannotBeUndoneAway) {
    ShownEditor shown;
    shown.editor.setText("Old list");
    shown.editor.setText("- Vows");
    EXPECT_TRUE(shown.editor.textView->hasFocus());
    shown.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown.editor.text(), "- Vows");
    // The caret waits at the end.
    QTest::keyClicks(shown.editor.textView, "!");
    EXPECT_EQ(shown.editor.text(), "- Vows!");
    // Undo reaches back to the last setText and no further: it removes the typed "!" and leaves "-
    // Vows".
    shown.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown.editor.text(), "- Vows");
}

TEST(ShotListEditor, OnlyCtrlReturnFinishesAndEscapeGivesUp) {
    ShownEditor shown;
    shown.editor.setText("- Vows");
    shown.press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    shown.press(Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(shown.done.empty());
    // Read after the two presses above, since those may edit the text without finishing.
    const QString text = shown.editor.text();
    shown.press(Qt::Key_Return, Qt::ControlModifier);
    // The keypad's Enter carries KeypadModifier, which must not count as an extra modifier as
    // Shift and Alt do.
    shown.press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(shown.done, (std::vector<QString>{text, text}));
    QTest::mouseClick(shown.editor.done, Qt::LeftButton);
    EXPECT_EQ(shown.done.size(), 3U);
    shown.press(Qt::Key_Escape);
    QTest::mouseClick(shown.editor.cancel, Qt::LeftButton);
    EXPECT_EQ(shown.cancelled, 2);
}

} // namespace
} // namespace tarnix
