/*
 * Checks how a sheet's keys give way to the search and how the shortcuts editor behaves as such a
 * sheet. The first test calls the key handler directly, with a counting close callback and a
 * responder chain that ends in a counter, so closing and searching can be told apart in time. The
 * others send events to real widgets, where whether the editor is recording decides who gets the
 * search key. The last follows one editor sheet from opening to deletion.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/keys/key_recorder_button.h"
#include "app/keys/sheet_keys.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/kit/responder_chain.h"
#include "app/kit/typed_children.h"
#include "keys_fixture.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// The end of the chain: counts the searches asked for.
struct Searches final : Responder {
    int asked = 0;
    // Only focusSearch is answered, so asked counts nothing but searches that reached the end of
    // the chain.
    bool answers(std::string_view selector) const override { return selector == "focusSearch"; }
    void perform(std::string_view, QAction&) override { ++asked; }
};

TEST(SheetKeys, TheSearchChordClosesTheSheetAndSearchesOnTheNextTurn) {
    testing::TarnixKeymap keymap;
    Searches searches;
    // The handler is passed neither the keymap nor the chain and reaches both by itself, so they
    // must live as long as the test.
    ResponderChain chain(searches);
    QDialog sheet;
    auto* field = new QLineEdit(&sheet);
    auto* other = new QWidget(&sheet);
    other->setFocusPolicy(Qt::StrongFocus);
    (new QVBoxLayout(&sheet))->addWidget(field);
    sheet.layout()->addWidget(other);
    sheet.show();
    sheet.activateWindow();
    // Keyboard focus takes effect only in an active window, and the checks below depend on which
    // widget has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, testing::patienceMs));
    int closes = 0;
    const auto close = [&] { ++closes; };
    const QKeyEvent commandF(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier, "f");
    const QKeyEvent slash(QEvent::ShortcutOverride, Qt::Key_Slash, Qt::NoModifier, "/");
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier, "f");

    // In a text field a plain search chord is typed; with Ctrl it searches.
    field->setFocus();
    EXPECT_FALSE(handleSheetKeyEquivalent(slash, sheet, close));
    // The release of Ctrl+F is turned down, so one stroke cannot close the sheet twice.
    EXPECT_FALSE(handleSheetKeyEquivalent(release, sheet, close));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(handleSheetKeyEquivalent(commandF, sheet, close));
    EXPECT_EQ(closes, 1);
    // The close has already run inside the call, while the search waits for the event loop. The
    // count stays 0 until events are processed, so the search comes after the close.
    EXPECT_EQ(searches.asked, 0);
    QApplication::processEvents();
    EXPECT_EQ(searches.asked, 1);

    other->setFocus();
    EXPECT_TRUE(handleSheetKeyEquivalent(slash, sheet, close));
    // The slash refused in the text field is taken once a widget that isn't typed into has the
    // focus.
    EXPECT_EQ(closes, 2);
    const QKeyEvent unbound(QEvent::ShortcutOverride, Qt::Key_G, Qt::ControlModifier, "g");
    EXPECT_FALSE(handleSheetKeyEquivalent(unbound, sheet, close));
    QApplication::processEvents();
    // Two chords were taken, Ctrl+F and the slash, so two searches; Ctrl+G added none.
    EXPECT_EQ(searches.asked, 2);
}

TEST(SheetKeys, TheEditorHoldsTheSearchKeyWhileRecording) {
    testing::TarnixKeymap keymap;
    ShortcutsEditorController editor(nullptr);
    EXPECT_FALSE(editor.holdsSearchKey());
    editor.show();
    KeyRecorderButton& recorder = *editor.recorders().at("mark.in");
    QTest::mouseClick(&recorder, Qt::LeftButton);
    EXPECT_TRUE(editor.holdsSearchKey());
    // Recording, the override is the recorder's, so no shortcut runs.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier, "f");
    QApplication::sendEvent(&recorder, &override);
    EXPECT_TRUE(override.isAccepted());
    QTest::keyClick(&recorder, Qt::Key_F, Qt::ControlModifier, 'f');
    EXPECT_EQ(editor.message().text(), "Ctrl+F is already Search field");
    // A refused chord ends the recording too, and the search key is free again.
    EXPECT_FALSE(editor.holdsSearchKey());
}

TEST(SheetKeys, TheEditorOpensAsOneSheetOfTheWindow) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    QAction item;
    EXPECT_TRUE(main.validate("editShortcuts", item));
    testing::probe(main).shortcuts().edit();
    ASSERT_TRUE(testing::probe(main).shortcuts().editor);
    QDialog& sheet = *testing::probe(main).shortcuts().editor;
    EXPECT_EQ(sheet.windowTitle(), "Keyboard Shortcuts");
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(attachedSheet(shown.controller.window()), &sheet);
    // While the sheet is open the menu item is disabled, and asking again keeps the same dialog
    // instead of stacking a second.
    EXPECT_FALSE(main.validate("editShortcuts", item));
    testing::probe(main).shortcuts().edit();
    EXPECT_EQ(testing::probe(main).shortcuts().editor, &sheet);

    auto* editor = childOfType<ShortcutsEditorController>(sheet);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(&editor->close(), Qt::LeftButton);
    QApplication::processEvents();
    // Without a running event loop, processEvents leaves deferred deletions queued, so they are
    // delivered here before the checks that the editor is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(testing::probe(main).shortcuts().editor);
    EXPECT_EQ(attachedSheet(shown.controller.window()), nullptr);
}

} // namespace
} // namespace tarnix
