/*
 * Tests the way an export takes from the sheet's choices to the written file, the banner and the
 * status line, and then how an editor application is found and started. ExportDesk puts the pieces
 * together and replaces the save panel and the file manager by hooks: openSheet() catches the
 * panel, a test works its controls, and confirm() or chosen(std::nullopt) answers it. The export
 * runs as a command of the service, so confirm() waits for its answer in the event loop. Saved
 * choices, hooks and environment variables are shared by the whole process, and the tests put them
 * back when they end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/drawer/drawer_host.h"
#include "app/drawer/editor_applications.h"
#include "app/drawer/export_sheet.h"
#include "app/kit/action_proxy.h"
#include "app/kit/elided_label.h"
#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/kit/status_line.h"
#include "app/main_window/export_banner.h"
#include "drawer_fixture.h"
#include "support/patience.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::DrawerStudio;

// The saved choices that are cleared around each desk and must all be absent after Cancel. A key
// left out here would carry over from one test into the next.
const char* const exportKeys[] = {"exportFormat",   "exportAllStacks",  "exportHandles",
                                  "exportMulticam", "exportAlternates", "exportFolder"};

// Resolve installed or not; Final Cut Pro and Premiere Pro never are.
class FakeEditors final : public EditorApplications {
public:
    // Empty until a test installs the application by setting it.
    std::optional<EditorApplication> resolve;
    std::vector<QString> opened;

    std::optional<EditorApplication> find(ExportFormat format) const override {
        return format == ExportFormat::resolve ? resolve : std::nullopt;
    }
    bool open(const EditorApplication&, const QString& file) override {
        opened.push_back(file);
        return true;
    }
};

// A drawer, a banner on a clock the test moves and the export sheet over
// them, the drawer's host handing the notice to the banner; the save panel
// and the file manager answer through their hooks.
struct ExportDesk : DrawerStudio {
    // The order of the members counts: the sheet is built last, as it is given the proxy and the
    // editors declared above it. The banner has the window as its parent, which deletes it.
    testing::TempDir folder;
    ManualClock clock;
    ExportBanner* banner = new ExportBanner(clock, &window);
    std::unique_ptr<ActionProxy> proxy;
    FakeEditors editors;
    ExportSheet sheet{*service.link, *drawer, host, window, proxy, editors};

    // A copy of the panel as it was when it opened. Names that change afterwards are read from
    // sheet.sheet, but the accessory's controls are the live ones.
    std::optional<FilePanel> panel;
    // The panel's answer, kept so that a test can give it later: a list of paths confirms,
    // std::nullopt cancels.
    FilePanel::Chosen chosen;
    QStringList revealed;

    ExportDesk() {
        host.banner = banner;
        // Choices left by an earlier run would change what the sheet opens with.
        forgetChoices();
        FilePanel::hook = [this](const FilePanel& shown, const FilePanel::Chosen& answer) {
            panel = shown;
            chosen = answer;
        };
        FileManager::hook = [this](const QStringList& paths) {
            revealed << paths;
            return true;
        };
        banner->setGeometry(20, 20, 700, 40);
    }
    // The hooks are static and hold this desk, so they must not outlast it.
    ~ExportDesk() {
        FilePanel::hook = nullptr;
        FileManager::hook = nullptr;
        forgetChoices();
    }
    static void forgetChoices() {
        for (const char* key : exportKeys) userDefaults()->remove(key);
    }
    static void remember(const char* key, const QVariant& value) { userDefaults()->setValue(key, value); }
    // Tells a choice saved as false from one never saved, which toBool() alone would not.
    static std::optional<QVariant> remembered(const char* key) {
        const QVariant value = userDefaults()->value(key);
        return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
    }

    // `count` selects of 2 s on a clip whose file is there to export.
    ClipID selects(StackID stack, int count, const std::string& name) {
        const std::filesystem::path file = folder.path() / name;
        std::ofstream(file) << "";
        // The store is used on the service's thread, and run() hands the shot back once that is
        // done. The shot covers 0 to 60, so up to 30 selects of 2 s fit into it.
        const Shot on = service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip =
                addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
            updateClipProbe(store, clip, 60, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
            std::vector<NewShot> shots{{{0, 60}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}};
            return replaceShots(store, clip, shots).front();
        });
        // Selects follow each other without a gap: two of them take 0 to 2 and 2 to 4.
        for (int index = 0; index < count; ++index) select(stack, on.id, index * 2, index * 2 + 2);
        return on.clipID;
    }

    // The sheet, opened with the choices shown as a person sees them.
    void openSheet() {
        // Without this a panel caught earlier would pass for the new one. The assertions leave
        // only this helper, not the test that called it.
        panel.reset();
        sheet.exportStack();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->accessory);
        // No real panel takes the accessory in, so it is sized and shown here to give the controls
        // their places and let them take keys.
        panel->accessory->resize(panel->accessory->sizeHint());
        panel->accessory->show();
    }
    // Goes by the order in which the pop-ups were made; a new one put among them shifts the
    // numbers used below.
    QComboBox& popUp(int which) const { return *panel->accessory->findChildren<QComboBox*>()[which]; }
    QComboBox& format() const { return popUp(0); }
    QComboBox& scope() const { return popUp(1); }
    QComboBox& handles() const { return popUp(2); }
    QCheckBox& box(const QString& title) const {
        for (QCheckBox* box : panel->accessory->findChildren<QCheckBox*>())
            if (box->text() == title) return *box;
        // Ends the test with a message instead of going on with no checkbox.
        throw std::logic_error("no checkbox");
    }
    // The row as read from left to right.
    std::vector<QString> row() const {
        std::vector<QString> texts;
        QLayout* layout = panel->accessory->layout();
        for (int at = 0; at < layout->count(); ++at) {
            // Null for spacing in the layout; the casts then give null too, so the piece is passed
            // over.
            QWidget* piece = layout->itemAt(at)->widget();
            if (auto* label = qobject_cast<QLabel*>(piece)) texts.push_back(label->text());
            if (auto* check = qobject_cast<QCheckBox*>(piece)) texts.push_back(check->text());
            if (qobject_cast<QComboBox*>(piece)) texts.push_back("pop-up");
        }
        return texts;
    }
    // Confirms the panel with the file and waits for the export's answer.
    void confirm(const std::string& name) {
        // Both values are read before the answer is given, since the export may be counted and
        // reported while the events run. The status must really change: a second export with the
        // same name and outcome would wait here in vain, so tests that export twice use another
        // name.
        const std::int64_t before = commandsRun("export_stack");
        const QString was = drawer->views.trailingLabel->status();
        chosen(QStringList{QString::fromStdString((folder.path() / name).string())});
        ASSERT_TRUE(testing::processEventsUntil([&] { return commandsRun("export_stack") > before; }));
        ASSERT_TRUE(testing::processEventsUntil([&] { return drawer->views.trailingLabel->status() != was; }));
    }
};

// With one stack there is nothing to choose, so the scope shows a single entry and is disabled.
// The proxy lives as long as the panel is open and goes with the answer, also with a cancel.
TEST(ExportSheet, OneStackOffersItAloneUnderItsOwnName) {
    ExportDesk desk;
    desk.stack("Day 1/2");
    desk.reload();
    desk.openSheet();
    EXPECT_EQ(desk.row(), (std::vector<QString>{"Format", "pop-up", "Include", "pop-up", "Handles", "pop-up",
                                                "Multicam", "Other takes"}));
    EXPECT_EQ(desk.scope().count(), 1);
    EXPECT_EQ(desk.scope().itemText(0), "This Stack");
    EXPECT_FALSE(desk.scope().isEnabled());
    EXPECT_EQ(desk.format().currentText(), "Final Cut Pro");
    EXPECT_EQ(desk.handles().currentText(), "None");
    EXPECT_TRUE(desk.box("Multicam").isChecked());
    EXPECT_FALSE(desk.box("Other takes").isChecked());
    // Linux file names cannot hold "/".
    EXPECT_EQ(desk.panel->proposedName, "Day 1-2.fcpxml");
    EXPECT_EQ(desk.panel->kind, FilePanel::Kind::save);
    EXPECT_EQ(desk.panel->window, &desk.window);
    ASSERT_TRUE(desk.proxy);
    desk.chosen(std::nullopt);
    EXPECT_FALSE(desk.proxy);
}

// Short of room, the row's labels are cut at their tails, never clipped.
TEST(ExportSheet, ANarrowRowCutsItsLabelsAtTheTail) {
    ExportDesk desk;
    desk.reload();
    desk.openSheet();
    // 60 pixels short of what the row asks for, so some labels have to give way.
    desk.panel->accessory->resize(desk.panel->accessory->sizeHint().width() - 60, 40);
    QApplication::processEvents();
    int cut = 0;
    for (QLabel* label : desk.panel->accessory->findChildren<QLabel*>()) {
        if (label->text().endsWith(QString::fromUtf8("…"))) ++cut;
        // Measures the text as shown, with its ellipsis: it must fit the label, or its end would
        // be clipped.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
    EXPECT_GT(cut, 0);
}

TEST(ExportSheet, AllStacksTakeTheProjectsNameOrSelectsAndTheFormatsExtension) {
    ExportDesk desk;
    const StackID ceremony = desk.stack("Ceremony");
    desk.stack("Speeches");
    desk.stack("Party");
    desk.reload(ceremony);
    // The saved choice makes the sheet open on all stacks, though one of them is current.
    ExportDesk::remember("exportAllStacks", true);
    desk.openSheet();
    ASSERT_EQ(desk.scope().count(), 2);
    EXPECT_TRUE(desk.scope().isEnabled());
    EXPECT_EQ(desk.scope().currentText(), "All 3 Stacks");
    // Without a project there is no name to take, so all stacks together are called Selects.
    EXPECT_EQ(desk.panel->proposedName, "Selects.fcpxml");
    QTest::keyClick(&desk.format(), Qt::Key_Down);
    EXPECT_EQ(desk.format().currentText(), "Premiere Pro");
    // Read from the live sheet, because desk.panel still holds the name from the opening.
    EXPECT_EQ(desk.sheet.sheet->proposedName, "Selects.xml");
    QTest::keyClick(&desk.scope(), Qt::Key_Up);
    EXPECT_EQ(desk.sheet.sheet->proposedName, "Ceremony.xml");
    desk.chosen(std::nullopt);

    // The cancel above kept neither the format nor the scope changed by key, so this opening is
    // back at Final Cut Pro and all stacks, now with the project's name.
    desk.host.project = Project();
    desk.host.project->name = "Harbour Wedding";
    desk.openSheet();
    EXPECT_EQ(desk.panel->proposedName, "Harbour Wedding.fcpxml");
    desk.chosen(std::nullopt);
}

TEST(ExportSheet, SavedChoicesComeBackAndUnreadableOnesFallBack) {
    struct Case {
        const char* key;
        QVariant saved;
        QString format, handles;
        bool multicam, alternates;
    };
    // One saved key at a time, with what all four controls must then show. Handles of 3 s are well
    // formed but not offered, and fall back to None like the unreadable ones; a multicam value
    // that is no boolean leaves the default on.
    const std::vector<Case> cases{
        {"exportHandles", "12f", "Final Cut Pro", "12 Frames", true, false},
        {"exportHandles", "1", "Final Cut Pro", "1 Second", true, false},
        {"exportHandles", "3s", "Final Cut Pro", "None", true, false},
        {"exportHandles", "-2s", "Final Cut Pro", "None", true, false},
        {"exportHandles", "two", "Final Cut Pro", "None", true, false},
        {"exportFormat", "resolve", "DaVinci Resolve", "None", true, false},
        {"exportFormat", "avid", "Final Cut Pro", "None", true, false},
        {"exportMulticam", false, "Final Cut Pro", "None", false, false},
        {"exportMulticam", "yes", "Final Cut Pro", "None", true, false},
        {"exportAlternates", true, "Final Cut Pro", "None", true, true},
    };
    ExportDesk desk;
    desk.stack("Selects");
    desk.reload();
    for (const Case& c : cases) {
        // Keeps the case before from reaching into this one.
        ExportDesk::forgetChoices();
        ExportDesk::remember(c.key, c.saved);
        desk.openSheet();
        const std::string what = std::string(c.key) + " " + c.saved.toString().toStdString();
        EXPECT_EQ(desk.format().currentText(), c.format) << what;
        EXPECT_EQ(desk.handles().currentText(), c.handles) << what;
        EXPECT_EQ(desk.box("Multicam").isChecked(), c.multicam) << what;
        EXPECT_EQ(desk.box("Other takes").isChecked(), c.alternates) << what;
        desk.chosen(std::nullopt);
    }
}

TEST(ExportSheet, CancelStoresNothingAndExportsNothing) {
    ExportDesk desk;
    desk.fill(desk.stack("Selects"), 2, 2);
    desk.stack("Interviews");
    desk.reload();
    desk.openSheet();
    QTest::keyClick(&desk.format(), Qt::Key_Down);
    QTest::keyClick(&desk.scope(), Qt::Key_Down);
    QTest::keyClick(&desk.handles(), Qt::Key_Down);
    QTest::keyClick(&desk.box("Other takes"), Qt::Key_Space);
    desk.chosen(std::nullopt);
    // Gives an export started by mistake the time to show up before the checks say there was none.
    desk.settle();
    // Four controls were changed by key, yet not even the defaults may have been written.
    for (const char* key : exportKeys) EXPECT_FALSE(ExportDesk::remembered(key)) << key;
    EXPECT_EQ(desk.commandsRun("export_stack"), 0);
    EXPECT_TRUE(desk.drawer->views.trailingLabel->status().isEmpty());
    EXPECT_FALSE(desk.proxy);
    EXPECT_FALSE(desk.sheet.sheet);
}

TEST(ExportSheet, AnExportWritesTheFileRemembersTheChoicesAndSaysSo) {
    ExportDesk desk;
    const StackID selects = desk.stack("Selects");
    desk.selects(selects, 2, "A001.mov");
    desk.selects(desk.stack("Interviews"), 1, "B001.mov");
    desk.selects(desk.stack("Party"), 1, "C001.mov");
    desk.reload(selects);

    desk.openSheet();
    // One step down from None is 12 Frames, saved as 12f below.
    QTest::keyClick(&desk.handles(), Qt::Key_Down);
    QTest::keyClick(&desk.box("Multicam"), Qt::Key_Space);
    QTest::keyClick(&desk.box("Other takes"), Qt::Key_Space);
    desk.confirm("Name.fcpxml");
    EXPECT_EQ(desk.drawer->views.trailingLabel->status(), "exported Name.fcpxml");
    EXPECT_TRUE(std::filesystem::is_regular_file(desk.folder.path() / "Name.fcpxml"));
    EXPECT_TRUE(desk.banner->isVisible());
    EXPECT_EQ(desk.banner->title->text(), "Exported Name.fcpxml");
    // Final Cut Pro is never found here.
    EXPECT_FALSE(desk.banner->openButton->isVisible());
    EXPECT_EQ(ExportDesk::remembered("exportFormat")->toString(), "finalCut");
    EXPECT_EQ(ExportDesk::remembered("exportHandles")->toString(), "12f");
    EXPECT_EQ(ExportDesk::remembered("exportAllStacks")->toBool(), false);
    EXPECT_EQ(ExportDesk::remembered("exportMulticam")->toBool(), false);
    EXPECT_EQ(ExportDesk::remembered("exportAlternates")->toBool(), true);
    QTest::mouseClick(desk.banner->revealButton, Qt::LeftButton);
    EXPECT_EQ(desk.revealed, QStringList{QString::fromStdString((desk.folder.path() / "Name.fcpxml").string())});

    // 8 s later, all three stacks for DaVinci Resolve, which is installed.
    desk.clock.advance(8);
    desk.editors.resolve = EditorApplication{"DaVinci Resolve", "/usr/share/applications/resolve.desktop"};
    desk.openSheet();
    EXPECT_EQ(desk.handles().currentText(), "12 Frames");
    EXPECT_FALSE(desk.box("Multicam").isChecked());
    // Two steps, past Premiere Pro to DaVinci Resolve.
    QTest::keyClick(&desk.format(), Qt::Key_Down);
    QTest::keyClick(&desk.format(), Qt::Key_Down);
    QTest::keyClick(&desk.scope(), Qt::Key_Down);
    EXPECT_EQ(desk.sheet.sheet->proposedName, "Selects.xml");
    desk.confirm("Selects.xml");
    EXPECT_EQ(desk.drawer->views.trailingLabel->status(), "exported Selects.xml (3 stacks)");
    EXPECT_EQ(desk.banner->title->text(), "Exported Selects.xml (3 stacks)");
    EXPECT_TRUE(desk.banner->openButton->isVisible());
    EXPECT_EQ(desk.banner->openButton->text(), "Open in DaVinci Resolve");
    std::ifstream written(desk.folder.path() / "Selects.xml");
    // Both formats that end in .xml would pass a check of the name, so the text is read to see
    // that a document was written.
    const std::string document((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(document.find("xmeml"), std::string::npos);
    EXPECT_EQ(ExportDesk::remembered("exportAllStacks")->toBool(), true);
    // The second export started the 12 seconds again.
    desk.clock.advance(11.9);
    EXPECT_TRUE(desk.banner->isVisible());
    QTest::mouseClick(desk.banner->openButton, Qt::LeftButton);
    EXPECT_EQ(desk.editors.opened,
              std::vector<QString>{QString::fromStdString((desk.folder.path() / "Selects.xml").string())});
    desk.openSheet();
    desk.confirm("Again.xml");
    // Another notice, tested at the edge: there at 11.9 s and gone at 12.0.
    desk.clock.advance(11.9);
    EXPECT_TRUE(desk.banner->isVisible());
    desk.clock.advance(0.1);
    EXPECT_FALSE(desk.banner->isVisible());
}

// A format kept from the last export does not outrank the extension typed.
TEST(ExportSheet, ANameTypedWithTheOtherKindsExtensionIsWrittenInThatKind) {
    ExportDesk desk;
    const StackID selects = desk.stack("Selects");
    desk.selects(selects, 1, "A001.mov");
    desk.reload(selects);
    ExportDesk::remember("exportFormat", "resolve");
    desk.openSheet();
    ASSERT_EQ(desk.format().currentText(), "DaVinci Resolve");
    // The pop-up says DaVinci Resolve, but the typed extension belongs to Final Cut Pro. The
    // document follows the name, and so does the format saved for the next time.
    desk.confirm("Q1.fcpxml");
    std::ifstream written(desk.folder.path() / "Q1.fcpxml");
    const std::string document((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(document.find("<fcpxml"), std::string::npos);
    EXPECT_EQ(document.find("xmeml"), std::string::npos);
    EXPECT_EQ(ExportDesk::remembered("exportFormat")->toString(), "finalCut");
}

// The panel opens in the folder of the last export, else in the videos or
// the documents folder, whatever folder the program was started from; it
// lists and names files of the format chosen.
TEST(ExportSheet, ThePanelOpensWhereExportsGoAndListsTheFormatsFiles) {
    const testing::TempDir home;
    const std::filesystem::path videos = home.path() / "Videos";
    for (const std::filesystem::path& place : {videos, home.path() / "Documents"})
        std::filesystem::create_directory(place);
    // Set before the sheet first opens, since it looks for the videos and documents folders under
    // HOME. The old value comes back at the end of the test.
    const testing::ScopedVariable homeVariable("HOME", home.path().string());
    const auto text = [](const std::filesystem::path& path) { return QString::fromStdString(path.string()); };
    ExportDesk desk;
    const StackID selects = desk.stack("Selects");
    desk.selects(selects, 1, "A001.mov");
    desk.reload(selects);

    desk.openSheet();
    EXPECT_EQ(desk.panel->directory, text(videos));
    EXPECT_EQ(desk.panel->nameFilters, QStringList{"Final Cut Pro XML (*.fcpxml)"});
    desk.chosen(std::nullopt);
    // With the videos folder gone the next opening has to fall back to the documents. Cancelling
    // the first panel saved no folder that could stand in the way.
    std::filesystem::remove(videos);
    desk.openSheet();
    EXPECT_EQ(desk.panel->directory, text(home.path() / "Documents"));
    // The file goes to the desk's own folder and not to the one the panel opened in, so the next
    // opening shows that the folder of the file is what is kept.
    desk.confirm("Selects.fcpxml");
    desk.openSheet();
    EXPECT_EQ(desk.panel->directory, text(desk.folder.path()));
    desk.chosen(std::nullopt);
    ExportDesk::remember("exportFormat", "premiere");
    desk.openSheet();
    EXPECT_EQ(desk.panel->nameFilters, QStringList{"XML (*.xml)"});
    desk.chosen(std::nullopt);

    // The panel itself, as a person meets it.
    FilePanel::hook = nullptr;
    ExportDesk::remember("exportFormat", "finalCut");
    desk.sheet.exportStack();
    QFileDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QFileDialog*>(top); found != nullptr && found->isVisible()) dialog = found;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), text(desk.folder.path()));
    EXPECT_EQ(dialog->selectedNameFilter(), "Final Cut Pro XML (*.fcpxml)");
    // The object name Qt's own file dialog gives its name field.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Selects.fcpxml");
    // The screen has room for the choices: each reads whole beside its label.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testing::patienceMs));
    // The dialog has labels and pop-ups of its own, so the row of choices is found through its
    // checkbox and only that row is measured.
    QWidget* choices = nullptr;
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == "Multicam") choices = box->parentWidget();
    ASSERT_NE(choices, nullptr);
    for (QLabel* label : choices->findChildren<QLabel*>()) {
        const auto* elided = dynamic_cast<const ElidedLabel*>(label);
        ASSERT_NE(elided, nullptr);
        // The shown text is the full one when nothing was cut.
        EXPECT_EQ(elided->text(), elided->fullText());
    }
    for (QComboBox* choice : choices->findChildren<QComboBox*>())
        EXPECT_GE(choice->width(), choice->sizeHint().width()) << choice->currentText().toStdString();
    QComboBox* format = nullptr;
    // Told from the dialog's own pop-ups by an entry only the format list has.
    for (QComboBox* combo : dialog->findChildren<QComboBox*>())
        if (combo->findText("Premiere Pro") >= 0) format = combo;
    ASSERT_NE(format, nullptr);
    format->setFocus();
    QTest::keyClick(format, Qt::Key_Down);
    EXPECT_EQ(format->currentText(), "Premiere Pro");
    // Changing the format in the open dialog must change the filter and the extension at once, and
    // keep the rest of the name.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"XML (*.xml)"});
    EXPECT_EQ(name->text(), "Selects.xml");
    dialog->reject();
    // Lets the rejected dialog finish before the desk it belongs to is taken down.
    QApplication::processEvents();
}

// A take replaced under its selects is exported all the same, and the
// notice and the status say which; the next export without one says nothing
// of it.
TEST(ExportSheet, AnExportHoldingAClipSaidChangedNamesIt) {
    ExportDesk desk;
    const StackID selects = desk.stack("Selects");
    desk.selects(selects, 1, "A001.mov");
    // Two selects come from this clip, yet the sentence must name it once.
    const ClipID replaced = desk.selects(selects, 2, "B001.mov");
    desk.reload(selects);
    // Marks the clip as replaced on disk while its selects stay in the stack.
    desk.service.thread.run([&] { markFileChanged(*desk.service.store, replaced); });

    desk.openSheet();
    desk.confirm("Name.fcpxml");
    const QString sentence = "B001.mov changed since it was indexed: its shots were read from the file it replaced.";
    EXPECT_TRUE(std::filesystem::is_regular_file(desk.folder.path() / "Name.fcpxml"));
    // The status has one line and joins both parts with a dot; the banner keeps them apart as
    // title and note.
    EXPECT_EQ(desk.drawer->views.trailingLabel->status(), "exported Name.fcpxml \u00B7 " + sentence);
    EXPECT_EQ(desk.banner->title->text(), "Exported Name.fcpxml");
    EXPECT_TRUE(desk.banner->note->isVisible());
    EXPECT_EQ(desk.banner->note->text(), sentence);
    // The banner grows to show the whole sentence under its title.
    desk.banner->resize(desk.banner->sizeHint());
    // The label wraps, so its height is compared with what the sentence needs at the width it was
    // given.
    EXPECT_GE(desk.banner->note->height(), desk.banner->note->heightForWidth(desk.banner->note->width()));

    // A new stamp takes the mark away, so the same stack exports without the sentence and the note
    // from before must be gone too.
    desk.service.thread.run([&] { setFileStamp(*desk.service.store, replaced, {0, std::nullopt}, "read again"); });
    desk.openSheet();
    desk.confirm("Again.fcpxml");
    EXPECT_EQ(desk.drawer->views.trailingLabel->status(), "exported Again.fcpxml");
    EXPECT_EQ(desk.banner->title->text(), "Exported Again.fcpxml");
    EXPECT_FALSE(desk.banner->note->isVisible());
}

TEST(ExportSheet, AFailedExportSaysWhyAndLeavesTheBanner) {
    ExportDesk desk;
    // The stack exists but holds no select. The command still runs and counts, so confirm() gets
    // its answer, and the reason takes the place of the notice: no banner and no file.
    desk.stack("Empty");
    desk.reload();
    desk.openSheet();
    desk.confirm("Empty.fcpxml");
    EXPECT_EQ(desk.drawer->views.trailingLabel->status(), "The stack is empty.");
    EXPECT_FALSE(desk.banner->isVisible());
    EXPECT_FALSE(std::filesystem::exists(desk.folder.path() / "Empty.fcpxml"));
}

TEST(ExportSheet, NothingOpensWithoutACurrentStack) {
    ExportDesk desk;
    QAction item("Export Stack…");
    // Whether the sheet knows an action depends on its name alone; whether the action can run now
    // is asked of validate().
    EXPECT_TRUE(desk.sheet.answers("exportStack"));
    EXPECT_FALSE(desk.sheet.answers("newStack"));
    EXPECT_FALSE(desk.sheet.validate("exportStack", item));
    // Performed although validate() said no: perform() has to hold back by itself.
    desk.sheet.perform("exportStack", item);
    EXPECT_FALSE(desk.panel);
    desk.stack("Selects");
    desk.reload();
    EXPECT_TRUE(desk.sheet.validate("exportStack", item));
    desk.sheet.perform("exportStack", item);
    EXPECT_TRUE(desk.panel);
    desk.chosen(std::nullopt);
}

TEST(EditorApplications, ExecLinesBecomeAProgramAndArgumentsWithTheFile) {
    struct Case {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    // %f becomes the plain path, %U a URL with the space encoded, and a line without either gets
    // the path at its end. Quotes group words, %i and %c are dropped and %% is one percent sign.
    // No shell reads the line, so a semicolon or tilde stays text. An open quote or an empty line
    // gives no arguments.
    const std::vector<Case> cases{
        {"/opt/resolve/bin/resolve %f", QStringList{"/opt/resolve/bin/resolve", "/t/a b.xml"}},
        {"/opt/resolve/bin/resolve %U", QStringList{"/opt/resolve/bin/resolve", "file:///t/a%20b.xml"}},
        {"/opt/resolve/bin/resolve", QStringList{"/opt/resolve/bin/resolve", "/t/a b.xml"}},
        {R"("/opt/my apps/resolve" --name "Say \"hi\"" %i %c 100%% %f)",
         QStringList{"/opt/my apps/resolve", "--name", "Say \"hi\"", "100%", "/t/a b.xml"}},
        {"resolve; rm -rf ~ %f", QStringList{"resolve;", "rm", "-rf", "~", "/t/a b.xml"}},
        {R"("/opt/resolve %f)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(execArguments(c.exec, "/t/a b.xml"), c.arguments) << c.exec;
}

// Desktop entries in folders of the test's own, as the desktop reads them.
TEST(EditorApplications, OnlyAnInstalledResolveIsFoundAndOpensTheFile) {
    testing::TempDir home;
    testing::TempDir system;
    // Both folders start out empty, so an application installed on the machine that runs the test
    // cannot be found.
    const testing::ScopedVariable dataHome("XDG_DATA_HOME", home.path().string());
    const testing::ScopedVariable dataDirs("XDG_DATA_DIRS", system.path().string());
    const auto entry = [](const std::filesystem::path& folder, const std::string& id, const std::string& text) {
        std::filesystem::create_directories(folder / "applications");
        // The temporary stream is closed at the end of the statement, so the entry is whole before
        // it is looked for.
        std::ofstream(folder / "applications" / id) << text;
    };
    // The same object is asked throughout while the entries change, so find() must read them anew
    // instead of keeping an answer.
    DesktopEditorApplications desktop;
    EXPECT_FALSE(desktop.find(ExportFormat::resolve));

    const std::filesystem::path copied = system.path() / "opened copy.xml";
    // The program is cp, so opening a file leaves a copy that proves it was started with the right
    // path. The space in the target tests the quotes, and neither the German name nor the one in
    // the action group may replace the plain name.
    entry(system.path(), "com.blackmagicdesign.resolve.desktop",
          "[Desktop Entry]\nType=Application\nName=DaVinci Resolve\nName[de]=DaVinci Resolve DE\n"
          "Exec=/bin/cp %f \"" +
              copied.string() + "\"\n[Desktop Action New]\nName=Other\n");
    for (const ExportFormat format : {ExportFormat::finalCut, ExportFormat::premiere})
        EXPECT_FALSE(desktop.find(format)) << toText(format);
    const std::optional<EditorApplication> resolve = desktop.find(ExportFormat::resolve);
    ASSERT_TRUE(resolve);
    EXPECT_EQ(resolve->name, "DaVinci Resolve");
    const std::filesystem::path exported = home.path() / "Name.xml";
    std::ofstream(exported) << "<xmeml/>";
    ASSERT_TRUE(desktop.open(*resolve, QString::fromStdString(exported.string())));
    // The program runs on its own after open() returns, so its copy may take a moment to appear.
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::filesystem::exists(copied); }));

    // The user's own entry hides the system's; one whose program is missing
    // is no application.
    entry(home.path(), "com.blackmagicdesign.resolve.desktop",
          "[Desktop Entry]\nType=Application\nName=DaVinci Resolve\nHidden=true\nExec=/bin/cp %f /tmp\n");
    EXPECT_FALSE(desktop.find(ExportFormat::resolve));
    std::filesystem::remove(home.path() / "applications" / "com.blackmagicdesign.resolve.desktop");
    // This one has another id and so does not hide the system's entry. Its program does not exist,
    // so the search passes over it: the name found is DaVinci Resolve, not Resolve.
    entry(home.path(), "DaVinciResolve.desktop",
          "[Desktop Entry]\nType=Application\nName=Resolve\nExec=/nowhere/resolve %f\n");
    EXPECT_EQ(desktop.find(ExportFormat::resolve)->name, "DaVinci Resolve");
    std::filesystem::remove(system.path() / "applications" / "com.blackmagicdesign.resolve.desktop");
    // Now only the entry without a program is left, and that is not enough.
    EXPECT_FALSE(desktop.find(ExportFormat::resolve));
}

} // namespace
} // namespace tarnix
