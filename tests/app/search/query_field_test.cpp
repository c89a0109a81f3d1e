/*
 * Drives the query field with keys, clicks and direct calls, and checks both what it shows and
 * what it tells its owner. FieldBench puts a field into a shown window and counts its callbacks;
 * its helpers read pill colours and letter spacing from the text document's formats, not from
 * pixels. Typed, appended and completed text reaches onChange, whereas setText stays silent. Undo
 * runs through a stack reached by way of Theme rather than the field, so the test that uses it
 * clears it before and after.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUndoStack>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/theme.h"
#include "app/search/query_field.h"
#include "app/studio_on_thread.h"

namespace tarnix {
namespace {

// A shown field that counts what it tells.
struct FieldBench {
    QWidget window;
    // The window is the field's parent and deletes it, so the bench keeps a plain pointer and
    // `window` has to be declared first.
    QueryField* field = new QueryField(&window);
    int changes = 0;
    std::vector<std::string> commands;
    int magnifier = 0;

    FieldBench() {
        field->onChange = [this] { ++changes; };
        field->onMagnifier = [this] { ++magnifier; };
        window.resize(600, 60);
        field->setGeometry(10, 10, 580, 40);
        window.show();
        // Focus takes effect only in a shown, active window, hence the order: show, ask for the
        // focus, then let the pending events run.
        field->textView->setFocus();
        QApplication::processEvents();
    }

    QTextCharFormat formatAt(int position) const {
        QTextCursor cursor(field->textView->document());
        // charFormat() describes the character before the cursor, so the cursor goes one further:
        // for position 7 it stands at 8 and reads the "c" of "camera:A".
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    std::optional<QColor> pillAt(int position) const {
        const QVariant value = formatAt(position).property(pillProperty);
        return value.isValid() ? std::optional<QColor>(value.value<QColor>()) : std::nullopt;
    }
    bool kernedAt(int position) const {
        // The type is compared too, because Qt can also take the spacing as a percentage, where
        // the same number would mean something else.
        const QTextCharFormat format = formatAt(position);
        return format.fontLetterSpacingType() == QFont::AbsoluteSpacing && format.fontLetterSpacing() == pillKern;
    }
};

QColor at18(QColor colour) {
    colour.setAlphaF(0.18f);
    return colour;
}

TEST(QueryField, TypedTokensShowAsPillsWithRoomBetweenThem) {
    FieldBench bench;
    EXPECT_FALSE(bench.field->placeholder->isHidden());
    EXPECT_EQ(bench.field->placeholder->text(), "Search");
    QTest::keyClicks(bench.field->textView, "sunset camera:A -rain");
    EXPECT_EQ(bench.field->text(), "sunset camera:A -rain");
    // Six letters, a blank, the eight characters of camera:A, a blank and the five of -rain make
    // 21 keys, and so 21 calls.
    EXPECT_EQ(bench.changes, 21) << "every key tells";
    EXPECT_TRUE(bench.field->placeholder->isHidden());

    struct Case {
        int position;
        std::optional<QColor> pill;
        bool kerned;
    };
    const QColor teal = Theme::teal().resolve();
    const QColor red = Theme::rose().resolve();
    // The room around a pill is letter spacing on the blank next to it, so the text itself gains
    // no characters. Blanks 6 and 15 carry it; the first and last characters of each pill, 7 and
    // 14 or 16 and 20, carry the fill but no spacing.
    const std::vector<Case> cases{
        {0, std::nullopt, false}, {5, std::nullopt, false}, {6, std::nullopt, true}, // the blank before camera:A
        {7, at18(teal), false},   {14, at18(teal), false},  {15, std::nullopt, true}, // the blank between
        {16, at18(red), false},   {20, at18(red), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(bench.pillAt(c.position), c.pill);
        EXPECT_EQ(bench.kernedAt(c.position), c.kerned);
    }
    EXPECT_EQ(bench.formatAt(7).foreground().color(), teal);
    EXPECT_EQ(bench.formatAt(16).foreground().color(), red);
    EXPECT_EQ(bench.formatAt(0).foreground().color(), Theme::text().resolve());

    // Return never breaks the line, with or without an owner taking it.
    QTest::keyClick(bench.field->textView, Qt::Key_Return);
    EXPECT_EQ(bench.field->text(), "sunset camera:A -rain");
    EXPECT_EQ(bench.field->textView->document()->blockCount(), 1);
    EXPECT_EQ(bench.changes, 21);
}

TEST(QueryField, PillsAtTheEdgesAndQuotedValuesAreOnePillWithoutOuterRoom) {
    FieldBench bench;
    // The quoted value runs from 7 to 16, so the blank at 11 belongs to the first pill and the one
    // at 17 parts it from like:12, which starts at 18. sort:longest fills 26 to 37, the end of the
    // text.
    bench.field->setText("person:\"Ana Lima\" like:12 sort:longest");
    EXPECT_EQ(bench.changes, 0) << "setText never tells";
    EXPECT_EQ(bench.pillAt(0), at18(Theme::green().resolve()));
    EXPECT_EQ(bench.pillAt(11), at18(Theme::green().resolve())) << "the blank inside the quotes";
    EXPECT_FALSE(bench.kernedAt(11));
    EXPECT_TRUE(bench.kernedAt(17));
    EXPECT_EQ(bench.pillAt(18), at18(Theme::pink().resolve()));
    EXPECT_EQ(bench.pillAt(26), at18(Theme::secondary().resolve()));
    const int last = int(bench.field->text().size()) - 1;
    EXPECT_FALSE(bench.kernedAt(last)) << "nothing after the last pill";
    EXPECT_FALSE(bench.kernedAt(0));
}

TEST(QueryField, SetTextShowsThePlaceholderOnlyWhenEmptyAndLeavesTheSameTextAlone) {
    FieldBench bench;
    bench.field->setText("beach");
    EXPECT_TRUE(bench.field->placeholder->isHidden());
    EXPECT_EQ(bench.field->textView->textCursor().position(), 5);
    QTextCursor caret = bench.field->textView->textCursor();
    caret.setPosition(2);
    bench.field->textView->setTextCursor(caret);
    // Setting a text moves the caret to its end, as the 5 above shows, so a caret still at 2
    // proves that the equal text was not written again.
    bench.field->setText("beach");
    EXPECT_EQ(bench.field->textView->textCursor().position(), 2) << "the same text changes nothing";
    bench.field->setText("");
    EXPECT_FALSE(bench.field->placeholder->isHidden());
    EXPECT_EQ(bench.changes, 0);
}

TEST(QueryField, TokensAreAppendedAndCompletedAtTheCaret) {
    struct Append {
        QString before;
        QString token;
        QString after;
    };
    // Outer blanks are trimmed before the token is joined on with a single blank, and an empty
    // field gets no leading one. The blank after the token leaves the caret ready for the next
    // word.
    for (const Append& c :
         std::vector<Append>{{" camera:A ", "-rain", "camera:A -rain "}, {"", "tag:keep", "tag:keep "}}) {
        FieldBench bench;
        bench.field->setText(c.before);
        bench.field->appendToken(c.token);
        EXPECT_EQ(bench.field->text(), c.after);
        EXPECT_EQ(bench.field->textView->textCursor().position(), c.after.size());
        EXPECT_EQ(bench.changes, 1);
    }

    struct Complete {
        QString before;
        int caret;
        QString completion;
        QString after;
    };
    // The token that ends at the caret is replaced, and what follows it stays, as " dusk" does in
    // the last case. A completion ending in a colon gets no blank, since its value is still to be
    // typed. With the caret after a blank there is no token to replace, and the completion is
    // inserted there.
    for (const Complete& c : std::vector<Complete>{{"beach cam", 9, "camera:", "beach camera:"},
                                                   {"beach cam", 9, "camera:A", "beach camera:A "},
                                                   {"beach ", 6, "dusk", "beach dusk "},
                                                   {"cam dusk", 3, "camera:", "camera: dusk"}}) {
        FieldBench bench;
        bench.field->setText(c.before);
        QTextCursor caret = bench.field->textView->textCursor();
        caret.setPosition(c.caret);
        bench.field->textView->setTextCursor(caret);
        bench.field->completeToken(c.completion);
        EXPECT_EQ(bench.field->text(), c.after) << c.completion.toStdString();
        EXPECT_EQ(bench.changes, 1);
    }
}

TEST(QueryField, EditingKeysGoToTheOwnerFirstAndTypingCanBeUndone) {
    FieldBench bench;
    std::vector<std::string> seen;
    bool take = true;
    // The answer says whether the owner took the key: true keeps it from the field, which is why
    // the Tab below does not move the focus.
    bench.field->onCommand = [&](std::string_view selector) {
        seen.emplace_back(selector);
        return take;
    };
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(bench.field->textView, key);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"moveUp:", "moveDown:", "insertTab:", "insertNewline:", "cancelOperation:"}));
    EXPECT_TRUE(bench.field->textView->hasFocus()) << "a Tab taken keeps the focus";
    take = false;
    QTest::keyClick(bench.field->textView, Qt::Key_Return);
    EXPECT_EQ(bench.field->text(), "");

    // Edits left on the stack by anything earlier would otherwise be there for the undos below to
    // reach.
    Theme::textUndoManager().clear();
    QTest::keyClicks(bench.field->textView, "dog");
    // The three typed letters are one undo step and the completion is another: the first undo goes
    // from "dogs " to "dog", the second to the empty field.
    bench.field->completeToken("dogs");
    EXPECT_EQ(bench.field->text(), "dogs ");
    Theme::textUndoManager().undo();
    EXPECT_EQ(bench.field->text(), "dog");
    Theme::textUndoManager().undo();
    EXPECT_EQ(bench.field->text(), "");
    EXPECT_FALSE(bench.field->placeholder->isHidden());
    Theme::textUndoManager().redo();
    EXPECT_EQ(bench.field->text(), "dog");
    // The stack outlives the bench, so it must not keep edits of a field that is about to be
    // destroyed.
    Theme::textUndoManager().clear();
}

TEST(QueryField, TheMagnifierActsAtThePressAndTheFieldTellsItsFocus) {
    FieldBench bench;
    std::vector<bool> focus;
    bench.field->onFocus = [&](bool focused) { focus.push_back(focused); };
    QTest::mousePress(bench.field->magnifier, Qt::LeftButton);
    EXPECT_EQ(bench.magnifier, 1);
    QTest::mouseRelease(bench.field->magnifier, Qt::LeftButton);
    EXPECT_EQ(bench.magnifier, 1);

    bench.field->textView->clearFocus();
    // The bench took the focus before onFocus was set, so the list can still be empty here and is
    // tested for that before back().
    ASSERT_TRUE(testing::processEventsUntil([&] { return !focus.empty() && !focus.back(); }));
    // The click goes to the field itself, not to its text view, and the focus must still end up in
    // the text view.
    QTest::mouseClick(bench.field, Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_TRUE(testing::processEventsUntil([&] { return focus.back(); }));
    EXPECT_TRUE(bench.field->textView->hasFocus());
}

} // namespace
} // namespace tarnix
