/*
 * Drives the settings window through real widgets and compares what its controls show with what
 * the studio has stored. Most tests put the shared keymap center back on the plain preset, start a
 * studio on its own thread, build a controller on that studio's link and then press keys or click.
 * Stores are read and written through the service's thread, so an effect that has to travel there
 * and back is awaited with processEventsUntil instead of being checked at once. The keymap center
 * and the user defaults outlive a single test, which is why tests that change the remembered pane
 * remove it again at their end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/keys/keymap_center.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/kit/user_defaults.h"
#include "app/launch/app_delegate.h"
#include "app/launch_fixture.h"
#include "app/settings/settings_window_controller.h"
#include "app/studio_on_thread.h"
#include "core/stacks/voice_notes.h"
#include "settings_fixture.h"
#include "store/settings.h"
#include "support/fake_dictation.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// One line of a combo box reduced to what a user can tell apart. The defaults describe an ordinary
// row, so the tables below write {"Desk Mic"} and spell out the flags just for a disabled row or a
// separator.
struct Row {
    QString text;
    bool enabled = true;
    bool separator = false;

    // Comparing whole vectors of rows rests on this: a mismatch in text, enabled state or
    // separator flag makes the lists unequal.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failed comparison would print the raw bytes of the rows.
void PrintTo(const Row& row, std::ostream* out) {
    *out << (row.separator ? "separator" : row.text.toStdString()) << (row.enabled ? "" : " (disabled)");
}

// Reads the box in display order, so a row's place in the result is also its index in the box.
std::vector<Row> rowsOf(const QComboBox& box) {
    std::vector<Row> rows;
    // The enabled flag of a row is held by the item, not by the combo box's own interface. This
    // relies on the box keeping the standard item model that QComboBox makes by default; with
    // another model the cast gives null and the loop would dereference it.
    const auto* model = qobject_cast<const QStandardItemModel*>(box.model());
    for (int index = 0; index < box.count(); ++index) {
        // QComboBox has no call that asks whether a row is a separator; insertSeparator marks the
        // row with this word under this role.
        const bool separator = box.itemData(index, Qt::AccessibleDescriptionRole).toString() == "separator";
        rows.push_back({box.itemText(index), model->item(index)->isEnabled(), separator});
    }
    return rows;
}

// Turns the controller's asynchronous refresh into a blocking step by processing events until its
// callback has run. It must return void because ASSERT_TRUE returns from the function it stands
// in; a failure here is recorded but ends just this helper, and the calling test goes on.
void refreshed(SettingsWindowController& controller, std::optional<TelemetrySettings> telemetry = std::nullopt) {
    bool done = false;
    controller.refresh(std::move(telemetry), [&] { done = true; });
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
}

// Checks how the list is put together from two facts, the microphones present and the stored
// choice.
TEST(SettingsWindow, TheMicrophonesOfTheStudio) {
    testing::shippedKeymap();
    struct Case {
        const char* name;
        std::vector<AudioInput> present;
        std::optional<std::string> chosen;
        std::vector<Row> rows;
        int selected;
    };
    // The selected index counts separators too. With two microphones present and "usb-2" chosen,
    // the rows are System Default at 0, the separator at 1, Desk Mic at 2 and Lapel at 3, so 3 is
    // expected. With none present no separator is put in, and the row for the missing choice
    // stands at 1.
    const std::vector<Case> cases{
        {"no microphone", {}, std::nullopt, {{"System Default"}}, 0},
        {"no microphone, the chosen one gone",
         {},
         "usb-1",
         {{"System Default"}, {SettingsWindowController::notConnected, false}},
         1},
        {"the chosen one present",
         {{"usb-1", "Desk Mic", false}, {"usb-2", "Lapel", false}},
         "usb-2",
         {{"System Default"}, {"", false, true}, {"Desk Mic"}, {"Lapel"}},
         3},
        {"the chosen one gone",
         {{"usb-1", "Desk Mic", false}},
         "usb-9",
         {{"System Default"}, {"", false, true}, {"Desk Mic"}, {SettingsWindowController::notConnected, false}},
         3},
    };
    for (const Case& test : cases) {
        auto dictation = std::make_shared<testing::FakeDictation>();
        dictation->present = test.present;
        StudioAdapters adapters = testing::plainAdapters();
        // The fake is handed over just for cases that have microphones. The two empty cases run on
        // what plainAdapters supplies, so they cover a studio without this dictation.
        if (!test.present.empty()) adapters.dictation = dictation;
        testing::StudioOnThread service(std::move(adapters));
        // The choice is stored before the controller exists, on the thread the store is used from,
        // so that the first refresh already finds it.
        service.thread.run([&] { setAudioInput(*service.store, test.chosen); });
        SettingsWindowController controller(*service.link);
        refreshed(controller);
        std::vector<Row> rows = rowsOf(*controller.voiceInput);
        // The test makes no claim about a separator's text, so it is blanked to match the empty
        // text in the expected rows.
        for (Row& row : rows)
            if (row.separator) row.text.clear();
        EXPECT_EQ(rows, test.rows) << test.name;
        EXPECT_EQ(controller.voiceInput->currentIndex(), test.selected) << test.name;
    }
}

// Picks the first row while the stored microphone is missing, and follows the change to the list,
// the store and the dictation.
TEST(SettingsWindow, SystemDefaultClearsAMicrophoneThatIsGone) {
    testing::shippedKeymap();
    auto dictation = std::make_shared<testing::FakeDictation>();
    dictation->present = {{"usb-1", "Desk Mic", false}};
    StudioAdapters adapters = testing::plainAdapters();
    adapters.dictation = dictation;
    testing::StudioOnThread service(std::move(adapters));
    service.thread.run([&] { setAudioInput(*service.store, std::string("usb-9")); });
    SettingsWindowController controller(*service.link);
    refreshed(controller);
    controller.window().show();
    ASSERT_EQ(controller.voiceInput->currentText(), SettingsWindowController::notConnected);

    // As the user picks it with the keyboard.
    controller.voiceInput->setFocus();
    // Home moves a closed combo box to its first row as a user's choice, so the controller hears
    // of it; setting the index from code would not count as the user activating a row.
    QTest::keyClick(controller.voiceInput, Qt::Key_Home);
    // The box starts with four rows: System Default, the separator, Desk Mic and the one for the
    // missing microphone. Three rows mean that the choice was cleared and the list built again
    // without the last one.
    ASSERT_TRUE(processEventsUntil([&] { return controller.voiceInput->count() == 3; }));
    EXPECT_EQ(controller.voiceInput->currentText(), "System Default");
    EXPECT_EQ(service.thread.run([&] { return audioInputs(*service.studio).chosen; }), std::nullopt);
    EXPECT_EQ(dictation->input, std::nullopt);
}

// A stored pane number is used just when it names a pane. There are two, 0 and 1, so 7, -1 and 2,
// the first number past the end, fall back to General, and 1 opens Privacy.
TEST(SettingsWindow, TheRememberedPane) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    struct Case {
        int stored;
        int selected;
        const char* title;
    };
    for (const Case& test :
         {Case{7, 0, "General"}, Case{-1, 0, "General"}, Case{2, 0, "General"}, Case{1, 1, "Privacy"}}) {
        // The number has to be in the defaults before the controller is made, since the checks
        // follow its construction directly.
        userDefaults()->setValue("SettingsPane", test.stored);
        SettingsWindowController controller(*service.link);
        EXPECT_EQ(controller.panes->selected(), test.selected) << test.stored;
        EXPECT_EQ(controller.window().windowTitle(), test.title) << test.stored;
        EXPECT_TRUE(controller.panes->toolbar->actions()[test.selected]->isChecked()) << test.stored;
    }
    // The last case leaves 1 behind, which would open a later test's window on Privacy.
    userDefaults()->remove("SettingsPane");
}

// Switches from the wide pane to the narrow one and back, checking that the window follows in both
// directions.
TEST(SettingsWindow, ANarrowPaneGetsAWindow360Wide) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    userDefaults()->remove("SettingsPane");
    SettingsWindowController controller(*service.link);
    controller.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.window(), testing::patienceMs));
    // General's width depends on fonts and style, so it is measured once the window is exposed and
    // kept for the comparison after the return to this pane.
    const int generalWidth = controller.window().width();
    EXPECT_GT(generalWidth, 360);

    QToolBar& toolbar = *controller.panes->toolbar;
    QTest::mouseClick(toolbar.widgetForAction(toolbar.actions()[1]), Qt::LeftButton);
    EXPECT_EQ(controller.window().windowTitle(), "Privacy");
    EXPECT_EQ(controller.window().width(), 360);
    EXPECT_TRUE(controller.crashes->isVisible());
    // The click on the toolbar stores the pane right away, without the window having to be closed.
    EXPECT_EQ(userDefaults()->value("SettingsPane").toInt(), 1);

    QTest::mouseClick(toolbar.widgetForAction(toolbar.actions()[0]), Qt::LeftButton);
    EXPECT_EQ(controller.window().windowTitle(), "General");
    EXPECT_EQ(controller.window().width(), generalWidth);
    // Wide enough for the microphones' list it holds.
    EXPECT_GE(controller.voiceInput->width(), 240);
    userDefaults()->remove("SettingsPane");
}

// The panes' switch and the controls, reached with the keys as the program
// receives them: Settings opened by its chord from the main window, then
// Tab, Space and Return sent to the window. The buttons show that they hold
// the keys; Space presses the one that does and ticks a box, Return presses
// a button, as in a dialog: the menus' chords on the plain keys (Space
// plays the viewer) leave them to the settings window.
TEST(SettingsWindow, TabReachesThePaneSwitchAndSpaceOrReturnPressWhatHoldsTheKeys) {
    // An earlier test may have left another preset selected; the chord pressed below has to be the
    // plain preset's.
    testing::shippedKeymap();
    {
        testing::Launch launch;
        launch.run();
        AppDelegate& app = launch.delegate;
        ASSERT_NE(app.windows().main, nullptr);
        SettingsActions& actions = app.settingsActions();
        // Both choices are turned on first and waited for, so that the usage box is ticked when
        // Settings opens and a single Space can be seen to untick it.
        actions.applyTelemetryChoice(true, true);
        ASSERT_TRUE(processEventsUntil([&] { return actions.telemetry.read && actions.telemetry.read->usage; }));
        QWidget& main = app.windows().main->window();
        main.show();
        main.activateWindow();
        // Qt matches shortcuts against the active window, so the chord would go unheard if it were
        // sent before the main window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main, testing::patienceMs));
        QTest::keyClick(main.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
        // The controller is made when Settings is first asked for; the pointer is tested first so
        // that the comparison never goes through null while waiting.
        ASSERT_TRUE(processEventsUntil(
            [&] { return actions.settings && QApplication::activeWindow() == &actions.settings->window(); }));
        SettingsWindowController& controller = *actions.settings;
        // Keys sent to the QWindow go to whichever widget holds the focus. Sent to a widget they
        // would name their own receiver, and the test would prove nothing about the Tab order.
        QWindow& window = *controller.window().windowHandle();
        QToolBar& toolbar = *controller.panes->toolbar;
        QWidget& general = *toolbar.widgetForAction(toolbar.actions()[0]);
        QWidget& privacy = *toolbar.widgetForAction(toolbar.actions()[1]);
        // Taken while the button does not hold the keys, to be compared with its picture once Tab
        // has reached it.
        const QImage privacyAway = privacy.grab().toImage();
        // Presses Tab until the wanted widget has the focus and says whether it got there. The
        // limit of ten presses turns a widget that Tab cannot reach into a failed assertion
        // instead of an endless loop; a widget that already has the focus costs no press.
        const auto tabTo = [&](QWidget& wanted) {
            for (int press = 0; press < 10 && QApplication::focusWidget() != &wanted; ++press)
                QTest::keyClick(&window, Qt::Key_Tab);
            return QApplication::focusWidget() == &wanted;
        };
        ASSERT_EQ(controller.panes->selected(), 0);

        ASSERT_TRUE(tabTo(privacy));
        EXPECT_NE(privacy.grab().toImage(), privacyAway) << "the button shows that it holds the keys";
        QTest::keyClick(&window, Qt::Key_Space);
        EXPECT_EQ(controller.panes->selected(), 1);
        EXPECT_EQ(controller.window().windowTitle(), "Privacy");
        EXPECT_TRUE(controller.crashes->isVisible());

        ASSERT_TRUE(tabTo(*controller.usage));
        QTest::keyClick(&window, Qt::Key_Space);
        EXPECT_FALSE(controller.usage->isChecked());
        // The box changes at once, but the choice is stored by the studio and read back, so the
        // new value has to be awaited. Crash reports still being on shows that unticking one box
        // keeps the other's choice.
        ASSERT_TRUE(processEventsUntil([&] { return actions.telemetry.read && !actions.telemetry.read->usage; }));
        EXPECT_TRUE(actions.telemetry.read->crashes);

        // From the Privacy pane's controls Tab comes round to General.
        ASSERT_TRUE(tabTo(general));
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_EQ(controller.panes->selected(), 0);
        EXPECT_EQ(controller.window().windowTitle(), "General");
    }
    // The center is shared by the whole process while the launch ended with the block above, so
    // its menu is taken away before another test uses the center.
    KeymapCenter::shared().setMainMenu(nullptr);
}

// A plain slash asks for the search whether a control or the window itself receives it; a slash
// with a modifier does not.
TEST(SettingsWindow, SlashAsksForTheSearchAndEscapeCloses) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    SettingsWindowController controller(*service.link);
    int searches = 0;
    controller.onSearch = [&] { ++searches; };
    controller.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.window(), testing::patienceMs));

    controller.voiceInput->setFocus();
    QTest::keyClick(controller.voiceInput, '/');
    EXPECT_EQ(searches, 1);
    QTest::keyClick(&controller.window(), '/');
    EXPECT_EQ(searches, 2);
    // Three modifiers at two receivers make six presses, and the count has to stay at 2 after
    // them. The keypad's slash arrives with its own modifier and so counts as a different key
    // here.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::KeypadModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        QTest::keyClick(controller.voiceInput, '/', modifiers);
        QTest::keyClick(&controller.window(), '/', modifiers);
    }
    EXPECT_EQ(searches, 2);

    QTest::keyClick(&controller.window(), Qt::Key_Escape);
    EXPECT_FALSE(controller.window().isVisible());
}

// The callback carries the state of both boxes whichever one was clicked. From both on, the clicks
// on crashes, usage and crashes give (true, false), (false, false) and (false, true), with usage
// first in each pair.
TEST(SettingsWindow, EitherBoxSendsBothChoices) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    SettingsWindowController controller(*service.link);
    std::vector<std::pair<bool, bool>> sent;
    controller.onTelemetry = [&](bool usage, bool crashes) { sent.emplace_back(usage, crashes); };
    controller.showTelemetry(TelemetrySettings{"install", true, true, true, std::nullopt});
    // The boxes are on the second pane and have to be visible before mouse clicks can reach them.
    controller.panes->select(1);
    controller.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.window(), testing::patienceMs));

    QTest::mouseClick(controller.crashes, Qt::LeftButton);
    QTest::mouseClick(controller.usage, Qt::LeftButton);
    QTest::mouseClick(controller.crashes, Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}));
    userDefaults()->remove("SettingsPane");
}

// Known settings are shown first, so that the second refresh has ticks and enabled boxes to take
// away; boxes that merely started out off would not pass the assertion in between.
TEST(SettingsWindow, UnknownTelemetryLeavesBothBoxesOffAndDisabled) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    SettingsWindowController controller(*service.link);
    refreshed(controller, TelemetrySettings{"install", true, true, true, std::nullopt});
    ASSERT_TRUE(controller.usage->isChecked() && controller.usage->isEnabled());
    refreshed(controller, std::nullopt);
    for (const QCheckBox* box : {controller.usage, controller.crashes}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
}

// Follows one click from the box into the store and then makes sure that the box keeps the stored
// answer.
TEST(SettingsWindow, ThePrepNoticeBoxShowsWhatWasStored) {
    testing::shippedKeymap();
    testing::StudioOnThread service;
    SettingsWindowController controller(*service.link);
    refreshed(controller);
    ASSERT_TRUE(controller.prepNotice->isChecked());
    controller.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.window(), testing::patienceMs));

    QTest::mouseClick(controller.prepNotice, Qt::LeftButton);
    // The outer condition runs here while events are processed, and the inner call reads the
    // setting on the service's thread.
    ASSERT_TRUE(processEventsUntil([&] { return !service.thread.run([&] { return prepNotice(*service.store); }); }));
    // A late refresh carrying the old value would tick the box again, so time is left for one to
    // arrive before the check.
    testing::settle(300);
    EXPECT_FALSE(controller.prepNotice->isChecked());
}

// The editor is given nothing of the settings window, so the name can change just through the
// keymap center they share. No events are processed before the label is read, which is what makes
// it "at once".
TEST(SettingsWindow, APresetChosenInTheEditorShowsAtOnce) {
    KeymapCenter& keys = testing::shippedKeymap();
    testing::StudioOnThread service;
    SettingsWindowController controller(*service.link);
    refreshed(controller);
    EXPECT_EQ(controller.keymapName->text(), "Tarnix preset");

    ShortcutsEditorController editor;
    editor.show();
    QComboBox& presets = editor.preset();
    const auto& offered = ShortcutsEditorController::offeredPresets();
    // If the preset were not offered, the search would end at the size of the list; the assertion
    // after it then stops the test before the loop below could look for a row that is not there.
    const int premiere = int(std::find(offered.begin(), offered.end(), "premiere") - offered.begin());
    ASSERT_LT(premiere, presets.count());
    presets.setFocus();
    // Steps one row at a time towards the wanted one, from above or below, so the test does not
    // depend on the order of the presets.
    while (presets.currentIndex() != premiere)
        QTest::keyClick(&presets, presets.currentIndex() < premiere ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(controller.keymapName->text(), "Premiere Pro preset");
    // Selecting on the center directly shows that the label follows changes made outside the
    // editor as well.
    keys.selectPreset("tarnix");
    EXPECT_EQ(controller.keymapName->text(), "Tarnix preset");
}

} // namespace
} // namespace tarnix
