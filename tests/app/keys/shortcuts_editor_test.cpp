/*
 * Drives the shortcuts editor as a person would, clicking a recorder and typing a chord, then
 * compares the message line, the recorder's text and the keymap behind them. A chord is either
 * refused, which leaves the keymap alone, or stored as an override that also reaches the menu.
 * Further tests cover the preset popup with files written to a temporary folder, and the widths of
 * the labels in the real sheet. The keymap has to exist before the editor that reads it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "app/keys/key_recorder_button.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/kit/elided_label.h"
#include "app/kit/responder_chain.h"
#include "app/shell/main_menu.h"
#include "keys_fixture.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// The editor in a window of its own, shown and active.
struct ShownEditor {
    // Members are built in this order and destroyed in reverse, so the keymap is there before the
    // editor and outlives it.
    testing::TarnixKeymap keymap;
    ShortcutsEditorController editor{nullptr};

    ShownEditor() {
        editor.resize(620, 560);
        editor.show();
        editor.activateWindow();
        // A constructor cannot use gtest's ASSERT macros, which return a value-less statement from
        // the function, so the failure is recorded and the test runs on.
        if (!QTest::qWaitForWindowActive(&editor, testing::patienceMs))
            ADD_FAILURE() << "the editor never became active";
    }

    KeyRecorderButton& recorder(const std::string& action) const { return *editor.recorders().at(action); }

    // Clicks the action's recorder and presses the chord on it.
    void record(const std::string& action, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& = {}) {
        KeyRecorderButton& button = recorder(action);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Catches a recorder that ignored the click, for example a disabled one; the chord would
        // otherwise go to a button that isn't listening.
        EXPECT_TRUE(button.isRecording());
        QTest::keyClick(&button, key, modifiers);
    }
};

TEST(ShortcutsEditor, RefusesChordsTakenByTheComputerOrAnotherAction) {
    ShownEditor shown;
    shown.record("mark.in", Qt::Key_Q, Qt::ControlModifier, "q");
    EXPECT_EQ(shown.editor.message().text(), "Ctrl+Q is taken by this computer");
    shown.record("mark.in", Qt::Key_Tab, Qt::AltModifier);
    EXPECT_EQ(shown.editor.message().text(), "Alt+Tab is taken by this computer");
    shown.record("mark.in", Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, "t");
    EXPECT_EQ(shown.editor.message().text(), "Ctrl+Alt+T is taken by this computer");
    // X on its own is not reserved but belongs to another action, so the message names that action
    // instead of the computer.
    shown.record("mark.in", Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(shown.editor.message().text(), "X is already Reject or unreject the shot and its takes");
    EXPECT_EQ(shown.keymap.center().keysText("mark.in"), "I");
    // After four refusals nothing has been stored: the key is still the preset's I, and no
    // override was left behind by an attempt.
    EXPECT_TRUE(shown.keymap.center().overrides().empty());
    EXPECT_FALSE(shown.editor.isRecording());
}

TEST(ShortcutsEditor, NoShippedPresetBindsAChordTheEditorRefuses) {
    const KeymapCenter shipped(TARNIX_SOURCE_RESOURCES);
    // Pins the number of presets, since the loops below would pass without checking anything if
    // none were loaded.
    ASSERT_EQ(shipped.presets().size(), 4U);
    for (const auto& [id, preset] : shipped.presets())
        for (const auto& [action, bindings] : Keymap::resolve(id, shipped.presets(), {}).bindings)
            for (const KeyBinding& binding : bindings)
                EXPECT_FALSE(ShortcutsEditorController::isReserved(binding.chord))
                    << id << ": " << action << " " << binding.chord.text();
}

TEST(ShortcutsEditor, AFreeChordReplacesTheActionsKeysAndReKeysTheMenu) {
    ShownEditor shown;
    testing::Nobody nobody;
    ResponderChain chain(nobody);
    MainMenu menus(chain, {});
    // Both calls come before any recording: the menu starts with the preset's keys, and the center
    // knows which menu to key again when a chord is stored.
    shown.keymap.center().applyToMenu(menus.root());
    shown.keymap.center().setMainMenu(&menus.root());
    // A refusal first, so that the empty message after the next chord shows that an accepted one
    // clears the old text.
    shown.record("mark.in", Qt::Key_X, Qt::NoModifier, "x");
    ASSERT_FALSE(shown.editor.message().text().isEmpty());
    // The reset button shows only for an action with an override, and this one still has the
    // preset's keys.
    EXPECT_TRUE(shown.editor.resetButton("search.focus")->isHidden());

    shown.record("search.focus", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "G");
    EXPECT_EQ(shown.editor.message().text(), "");
    // The new chord replaces the whole list, so the slash goes along with Ctrl+F.
    EXPECT_EQ(shown.keymap.center().keysText("search.focus"), "Ctrl+Shift+G");
    EXPECT_EQ(shown.recorder("search.focus").text(), "Ctrl+Shift+G");
    QPushButton& reset = *shown.editor.resetButton("search.focus");
    EXPECT_FALSE(reset.isHidden());
    EXPECT_TRUE(reset.isEnabled());
    EXPECT_EQ(menus.item("focusSearch")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Shift+G");

    QTest::mouseClick(&reset, Qt::LeftButton);
    EXPECT_EQ(shown.keymap.center().keysText("search.focus"), "Ctrl+F  /");
    EXPECT_TRUE(shown.editor.resetButton("search.focus")->isHidden());
    // The action has two chords again, but a menu item shows one: of Ctrl+F and the slash it gets
    // the first.
    EXPECT_EQ(menus.item("focusSearch")->shortcut().toString(QKeySequence::NativeText), "Ctrl+F");
}

TEST(ShortcutsEditor, EscCancelsAndReturnIsAChordWhileRecording) {
    ShownEditor shown;
    QPushButton& done = shown.editor.close();
    EXPECT_TRUE(done.isDefault());
    KeyRecorderButton& markIn = shown.recorder("mark.in");
    QTest::mouseClick(&markIn, Qt::LeftButton);
    EXPECT_EQ(markIn.text(), "Type a key");
    // A dialog's default button is clicked by Return. It gives up that role during a recording so
    // that Return can be recorded without closing the editor.
    EXPECT_FALSE(done.isDefault());
    QTest::keyClick(&markIn, Qt::Key_Escape);
    EXPECT_FALSE(markIn.isRecording());
    EXPECT_EQ(markIn.text(), "I");
    EXPECT_TRUE(done.isDefault());
    EXPECT_TRUE(shown.editor.isVisible());

    // Only a bare Esc cancels; with Shift held it is a chord like others and gets stored.
    shown.record("mark.in", Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(shown.keymap.center().keysText("mark.in"), "Shift+Esc");
    shown.record("mark.out", Qt::Key_Return);
    EXPECT_EQ(shown.keymap.center().keysText("mark.out"), "Return");
    // Still open after Return, which shows the key went to the recorder and not to the default
    // button.
    EXPECT_TRUE(shown.editor.isVisible());
    EXPECT_TRUE(shown.editor.close().isDefault());

    // Clicking another recorder stops the first without storing anything.
    KeyRecorderButton& first = shown.recorder("mark.shot");
    QTest::mouseClick(&first, Qt::LeftButton);
    KeyRecorderButton& second = shown.recorder("mark.clear");
    QTest::mouseClick(&second, Qt::LeftButton);
    EXPECT_FALSE(first.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_EQ(first.text(), "Shift+X");
}

TEST(ShortcutsEditor, FixedActionsCannotBeRecorded) {
    ShownEditor shown;
    // A fixed action still has a row showing its key, but its recorder is disabled, so a click
    // cannot start a recording.
    EXPECT_FALSE(shown.recorder("general.back").isEnabled());
    EXPECT_EQ(shown.recorder("general.back").text(), "Esc");
    EXPECT_TRUE(shown.recorder("mark.in").isEnabled());
}

TEST(ShortcutsEditor, APresetThatDoesNotResolveLeavesTheKeymapAsItWas) {
    testing::TarnixKeymap shared;
    testing::TempDir resources;
    // Writes a minimal preset file. The extra text is spliced in just before "bindings", so unless
    // empty it must end with a comma for the JSON to stay valid.
    const auto preset = [&](const std::string& id, const std::string& name, const std::string& extra) {
        std::filesystem::create_directories(resources / "Keymaps");
        std::ofstream(resources / "Keymaps" / (id + ".json")) << R"({"format": 1, "id": ")" + id + R"(", "name": ")" +
                                                                     name + R"(", )" + extra +
                                                                     R"("bindings": {"mark.in": ["i"]}})";
    };
    preset("tarnix", "Tarnix", "");
    // The parent "gone" has no file here, so this preset can be listed but not resolved.
    preset("premiere", "Premiere Pro", R"("inherits": "gone", )");
    KeymapCenter center(resources.path());
    ShortcutsEditorController editor(center, nullptr);
    QComboBox& popup = editor.preset();
    // Both presets are offered, the broken one included; the failure only comes when it is chosen.
    ASSERT_EQ(popup.count(), 2);
    EXPECT_EQ(popup.currentText(), "Tarnix");
    popup.setCurrentIndex(1);
    // Setting the index from code doesn't emit activated, which Qt keeps for a person's choice, so
    // the signal is sent by hand.
    Q_EMIT popup.activated(1);
    EXPECT_EQ(editor.message().text(), "That preset isn't available.");
    // The popup goes back to the preset in force, so it never shows one that wasn't applied.
    EXPECT_EQ(popup.currentText(), "Tarnix");
    EXPECT_EQ(center.keymap().presetID, "tarnix");
}

// Opened from the window, the sheet is as wide as its longest line: no
// title of a row and not the preset's note is cut, neither mid-letter nor
// with an ellipsis.
TEST(ShortcutsEditor, OpensWithEveryLineWhole) {
    testing::ShownMainWindow shown;
    testing::probe(shown.main()).shortcuts().edit();
    QDialog* sheet = testing::probe(shown.main()).shortcuts().editor;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, testing::patienceMs));
    QApplication::processEvents();
    std::size_t lines = 0;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const auto* elided = dynamic_cast<const ElidedLabel*>(label);
        // An elided label's text may already be shortened, so the full text is what gets measured.
        // For a plain label the first check holds by itself, and the width check is the one that
        // counts.
        const QString whole = elided ? elided->fullText() : label->text();
        EXPECT_EQ(label->text(), whole);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(whole), label->contentsRect().width()) << whole.toStdString();
        ++lines;
    }
    // Guards against a loop that saw too little: there must be more visible lines than there are
    // actions.
    EXPECT_GT(lines, KeyAction::all().size());
}

} // namespace
} // namespace tarnix
