/*
 * Tests how footage gets into the library: picking files, importing them as media or an archive,
 * telling the result, and offering follow-ups. Most tests build a FootageArea, a shown main view
 * over a studio that runs on a thread of its own, and replace the flow's commands with ones
 * returning a made-up result. Those commands run on the studio's thread and their answers come
 * back as events, so tests wait with processEventsUntil and read the store through the service's
 * thread. The last tests check the wording on its own and a real file dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/drawer/drawer_controller.h"
#include "app/english_locale.h"
#include "app/kit/file_panel.h"
#include "app/kit/responder_chain.h"
#include "app/kit/status_line.h"
#include "app/kit/user_defaults.h"
#include "app/library/archive_page.h"
#include "app/library/import_line.h"
#include "app/library/library_page.h"
#include "app/library/library_sidebar.h"
#include "app/library_view_controller.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/panel_answers.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "core/packages/package_commands.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/folders.h"
#include "store/projects.h"
#include "store/stacks.h"
#include "support/fake_media_source.h"
#include "support/patience.h"
#include "support/test_adapters.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::settle;

using testing::PanelAnswers;

// No remembered project leaks between tests.
struct NoProjectRemembered {
    // Cleared before the test for what an earlier run left, and after it for the next one, since
    // the defaults outlive both.
    NoProjectRemembered() { userDefaults()->remove("currentProject"); }
    ~NoProjectRemembered() { userDefaults()->remove("currentProject"); }
};

// A work area on a real studio, shown, whose flow's add command a test
// gives.
struct FootageArea {
    // Shown at once, because the tests ask isVisible of parts inside it, and that is false for a
    // child of a hidden window.
    explicit FootageArea(StudioAdapters adapters = testing::plainAdapters()) : service(std::move(adapters)) {
        main.resize(1200, 800);
        main.show();
        QApplication::processEvents();
    }

    QString status() const { return testing::probe(main).drawer()->views.trailingLabel->status(); }
    // Reads the actions the line was given, in their order, while button() below looks for the
    // widgets made from them. The two can be out of step until events have run.
    std::vector<QString> buttonTitles() const {
        std::vector<QString> titles;
        for (const auto& [title, action] : testing::probe(main).importLine()->actions) titles.push_back(title);
        return titles;
    }
    // Throws on an unknown title, so a missing button fails the test with its name and not with a
    // null pointer.
    QPushButton& button(const QString& title) const {
        for (QPushButton* button : testing::probe(main).importLine()->buttons->findChildren<QPushButton*>())
            if (button->text() == title) return *button;
        throw std::runtime_error("no button " + title.toStdString());
    }

    // The order matters: the remembered project is removed before the main view is built, the
    // service exists before main takes its link, and flow is bound to a main that is already
    // there. Destruction runs the other way, so the view goes before the studio it uses.
    NoProjectRemembered noneRemembered;
    testing::StudioOnThread service;
    MainViewController main{*service.link};
    FootageFlow& flow = *testing::probe(main).footage();
};

// A project with `clips` clips made in the studio, as an import finds them.
MediaImport importInto(Studio& studio, const std::string& name, int clips, const std::filesystem::path& folder) {
    // Must run on the studio's thread, inside a command or through thread.run, as it writes to the
    // store. The clips are named C0.mov, C1.mov and so on, and the files need not exist. The
    // result carries the rows just stored, so its ids are real ones and later steps can use them.
    MediaImport result;
    result.project = createProject(studio, name, {}, true);
    for (int clip = 0; clip < clips; ++clip) {
        const std::string path = (folder / ("C" + std::to_string(clip) + ".mov")).string();
        result.added.push_back(*addClip(*studio.store, result.project->id, path, std::nullopt, MediaKind::video, 10));
    }
    return result;
}

TEST(FootageFlow, AddingAFolderReportsTheImportAndOffersItsFollowUps) {
    FootageArea area;
    const std::filesystem::path folder = area.service.dir / "A001";
    std::filesystem::create_directories(folder);
    // Answers the file panel with this folder and records what was asked for. It has to be in
    // place before the menu item is performed.
    PanelAnswers panel(QStringList{QString::fromStdString(folder.string())});
    area.flow.addMediaCommand = [](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID>) {
        MediaImport result = importInto(studio, "Harbour", 12, paths.front());
        // The fields set here decide the buttons: createdProject brings Rename and folder brings
        // Follow Folder. The next test leaves createdProject unset and is offered no Rename.
        result.createdProject = true;
        result.skipped = {{"xml", 2}};
        result.folder = paths.front();
        return result;
    };
    std::vector<std::string> renamed;
    std::vector<LibraryDestination> wanted;
    area.main.setOnWantsRename([&](const Project& project) { renamed.push_back(project.name); });
    area.main.setOnWantsLibrary([&](const LibraryDestination& destination) { wanted.push_back(destination); });

    // The File menu's item reaches the flow through the work area.
    ASSERT_TRUE(area.main.answers("addMedia"));
    QAction item;
    area.main.perform("addMedia", item);
    ASSERT_EQ(panel.asked.size(), 1U);
    EXPECT_TRUE(panel.asked[0].files && panel.asked[0].folders && panel.asked[0].multiple);
    EXPECT_EQ(panel.asked[0].title, "Choose a folder of footage.");

    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(area.main).importLine()->isVisible(); }));
    EXPECT_EQ(area.status(), "added 12 clips, skipped 2 XML files");
    EXPECT_EQ(testing::probe(area.main).importLine()->text->text(), "Harbour · 12 clips added · 2 XML files skipped");
    EXPECT_EQ(area.buttonTitles(), (std::vector<QString>{"Choose Labels…", "Rename", "Follow Folder"}));
    ASSERT_TRUE(probe(area.main).projects().current);
    EXPECT_EQ(probe(area.main).projects().current->name, "Harbour");
    // A copy, because the current project can change while its id is still needed below.
    const Project harbour = *probe(area.main).projects().current;

    QTest::mouseClick(&area.button("Rename"), Qt::LeftButton);
    EXPECT_EQ(renamed, std::vector<std::string>{"Harbour"});
    EXPECT_FALSE(testing::probe(area.main).importLine()->isVisible());

    // The click on Rename hid the line, so a result built by hand brings it back for each
    // remaining button. Twelve default clips will do, as the line only counts them.
    MediaImport shown;
    shown.project = harbour;
    shown.added.resize(12);
    shown.folder = folder;
    area.flow.showImportResult(shown, true);
    QTest::mouseClick(&area.button("Choose Labels…"), Qt::LeftButton);
    ASSERT_EQ(wanted.size(), 1U);
    EXPECT_EQ(wanted[0], LibraryDestination::labels());

    area.flow.showImportResult(shown, true);
    QTest::mouseClick(&area.button("Follow Folder"), Qt::LeftButton);
    // Following is done on the studio's thread. The status comes once it is done, so only then is
    // the store worth reading.
    ASSERT_TRUE(processEventsUntil([&] { return area.status() == "Harbour follows A001"; }))
        << area.status().toStdString();
    const std::vector<ProjectFolder> followed =
        area.service.thread.run([&] { return projectFolders(*area.service.store, harbour.id); });
    ASSERT_EQ(followed.size(), 1U);
    EXPECT_EQ(followed[0].path, folder.string());
    EXPECT_TRUE(followed[0].following);
}

// A card still being copied in: the line says more is coming until the
// look at its folder ends, growing with each walk's files meanwhile;
// another import's growth is not its. What the person types meanwhile
// stays theirs.
TEST(FootageFlow, AnImportWithFilesStillArrivingSaysSoUntilTheyHaveCome) {
    FootageArea area;
    const std::filesystem::path folder = area.service.dir / "A001";
    MediaImport first;
    area.flow.addMediaCommand = [&first](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID>) {
        // Written on the studio's thread and read here only once the line is visible, by when the
        // command has returned.
        first = importInto(studio, "Harbour", 1, paths.front());
        first.folder = paths.front();
        first.stillArriving = true;
        // This number tells one import's growth from another's. The window takes only growth that
        // carries the same one.
        first.arrivals = 7;
        return first;
    };
    area.flow.addMediaURLs(FootageFlow::Paths{folder});
    ImportLine& line = *testing::probe(area.main).importLine();
    ASSERT_TRUE(processEventsUntil([&] { return line.isVisible(); }));
    EXPECT_EQ(area.status(), "added 1 clip, more files are still arriving");
    EXPECT_EQ(line.text->text(), "Harbour · 1 clip added · more files are still arriving");
    // The buttons can come later than the line's text, so they are waited for separately.
    ASSERT_TRUE(processEventsUntil([&] { return !area.buttonTitles().empty(); }));
    const std::vector<QString> offered{"Choose Labels…", "Follow Folder"};
    EXPECT_EQ(area.buttonTitles(), offered);

    MediaImport grown = first;
    // Adds a clip on every call, also on the one sent under a foreign number. The counts therefore
    // run from 1 to 2, which is ignored, then to 3 and 4, and those are the numbers the line shows
    // below.
    const auto grow = [&](std::int64_t arrivals, bool stillArriving) {
        grown.stillArriving = stillArriving;
        grown.arrivals = arrivals;
        grown.added.push_back(grown.added.front());
        area.service.thread.run([&] { area.service.studio->onImportGrown(grown); });
    };
    QueryField& query = *testing::probe(area.main).queryField();
    // The focus stays in the query field while the line changes, to show that an update takes
    // neither the focus nor the half-typed text.
    query.textView->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return query.textView->hasFocus(); }));
    // Typed as the program's keys come: to the window, whose focus takes them.
    const auto type = [&](const char* text) {
        for (const char* key = text; *key != 0; ++key) QTest::keyClick(area.main.window()->windowHandle(), *key);
    };
    type("har");
    grow(8, false);
    // Lets the foreign growth arrive first. Without this the unchanged text would prove nothing,
    // since the message might still be on its way.
    area.service.drain();
    EXPECT_EQ(line.text->text(), "Harbour · 1 clip added · more files are still arriving");
    grow(7, true);
    ASSERT_TRUE(processEventsUntil([&] {
        return line.text->text() == "Harbour · 3 clips added · more files are still arriving";
    })) << line.text->text().toStdString();
    grow(7, false);
    // The last growth ends the arriving, so the note about more files goes, while the line itself
    // and its buttons stay.
    ASSERT_TRUE(processEventsUntil([&] { return line.text->text() == "Harbour · 4 clips added"; }))
        << line.text->text().toStdString();
    EXPECT_TRUE(line.isVisible());
    // The labels not chosen yet are still offered.
    ASSERT_TRUE(processEventsUntil([&] { return area.buttonTitles() == offered; }));
    // Typed in two halves around the updates: har and bour give harbour only if no key was lost
    // and the field was not reset in between.
    type("bour");
    EXPECT_EQ(query.text(), "harbour");
    EXPECT_TRUE(query.textView->hasFocus());
}

// A look the last run left, taken up at launch, has its growth told while
// the window awaits no import of its own; another import's is not.
TEST(FootageFlow, ALookTakenUpAtLaunchTellsWhatItAdds) {
    FootageArea area;
    MediaImport resumed;
    // Made directly in the studio and not through the flow, so the window awaits no import. The
    // resumed flag is then what lets its growth be told.
    area.service.thread.run([&] {
        resumed = importInto(*area.service.studio, "Harbour", 1, area.service.dir / "A001");
        resumed.stillArriving = true;
        resumed.resumed = true;
        resumed.arrivals = 3;
    });
    const auto tell = [&](const MediaImport& grown) {
        area.service.thread.run([&] { area.service.studio->onImportGrown(grown); });
    };
    ImportLine& line = *testing::probe(area.main).importLine();
    tell(resumed);
    ASSERT_TRUE(processEventsUntil([&] {
        return line.text->text() == "Harbour · 1 clip added · more files are still arriving";
    })) << line.text->text().toStdString();

    // Not resumed and under another number. Were it taken, the line would speak of 1 clip
    // relinked, so the unchanged text shows that it was ignored.
    MediaImport other = resumed;
    other.resumed = false;
    other.arrivals = 4;
    other.stillArriving = false;
    other.added.clear();
    other.relinked = 1;
    tell(other);
    area.service.drain();
    QApplication::processEvents();
    EXPECT_EQ(line.text->text(), "Harbour · 1 clip added · more files are still arriving");
    resumed.stillArriving = false;
    // The same clip twice is enough, as the line counts entries. Reaching 2 also shows that the
    // foreign message did not end the resumed look.
    resumed.added.push_back(resumed.added.front());
    tell(resumed);
    ASSERT_TRUE(processEventsUntil([&] { return line.text->text() == "Harbour · 2 clips added"; }))
        << line.text->text().toStdString();
}

TEST(FootageFlow, WhatCannotBeAddedIsToldAndTheImportLineStaysAsItWas) {
    // paths says how many of the two folders made below are given to the flow, which the expected
    // status has to agree with.
    struct Case {
        const char* name;
        std::function<MediaImport(Studio&)> command;
        int paths;
        QString status;
    };
    const std::vector<Case> cases{
        {"unreadable folders",
         [](Studio&) {
             // Nothing added but files skipped reads as footage that can't be read, with the
             // skipped kinds listed. The next case skips nothing and so reads as nothing new.
             MediaImport result;
             result.skipped = {{"thm", 1}, {"lrf", 4}};
             return result;
         },
         2, "no footage Tarnix can read in 2 folders (4 LRF files, 1 THM file)"},
        {"nothing new in a project",
         [](Studio& studio) {
             MediaImport result;
             result.project = createProject(studio, "Day 2", {}, true);
             return result;
         },
         1, "no new footage in A001"},
        {"a failed command",
         [](Studio&) -> MediaImport {
             // The expected status is made by passing an equal exception through userMessage, so
             // the case checks that the error reaches the status line and leaves the wording open.
             throw std::filesystem::filesystem_error("full", std::make_error_code(std::errc::no_space_on_device));
         },
         1,
         QString::fromStdString(userMessage(std::make_exception_ptr(
             std::filesystem::filesystem_error("full", std::make_error_code(std::errc::no_space_on_device)))))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FootageArea area;
        // Put there first, so that a line left alone can be told from one replaced or hidden by
        // the import.
        testing::probe(area.main).importLine()->show("Earlier · 1 clip added", {{"Rename", [] {}}}, 20);
        area.flow.addMediaCommand = [&](Studio& studio, const FootageFlow::Paths&, std::optional<ProjectID>) {
            return test.command(studio);
        };
        // The folders are not created, which is fine because the replaced command never looks at
        // them. Their names still reach the status text.
        FootageFlow::Paths paths{area.service.dir / "A001", area.service.dir / "A002"};
        paths.resize(std::size_t(test.paths));
        testing::probe(area.main).footage()->addMediaURLs(paths);
        ASSERT_TRUE(processEventsUntil([&] { return area.status() == test.status; })) << area.status().toStdString();
        // The status may come before a change to the line would, so some time is given for such a
        // change to show up.
        settle(50);
        EXPECT_TRUE(testing::probe(area.main).importLine()->isVisible());
        EXPECT_EQ(testing::probe(area.main).importLine()->text->text(), "Earlier · 1 clip added");
        EXPECT_EQ(area.buttonTitles(), std::vector<QString>{"Rename"});
    }
}

TEST(FootageFlow, NothingToAddStartsNothing) {
    FootageArea area;
    // Atomic, as the command would count on the studio's thread while this one reads.
    std::atomic<int> runs = 0;
    area.flow.addMediaCommand = [&](Studio&, const FootageFlow::Paths&, std::optional<ProjectID>) {
        ++runs;
        return MediaImport{};
    };
    // Three ways of giving nothing: an empty list, an address that is no local file, and a panel
    // that was cancelled.
    testing::probe(area.main).footage()->addMediaURLs(FootageFlow::Paths{});
    area.flow.addMediaURLs(QList<QUrl>{QUrl("https://example.com/A001.mov")});
    PanelAnswers cancelled(std::nullopt);
    QAction item;
    area.main.perform("addMedia", item);
    // There is no event to wait for when nothing should happen, so a wrong start gets a moment to
    // show.
    settle(100);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(area.status().isEmpty());
    // An import loads the projects first if they aren't there, so an unloaded list shows that it
    // did not get even that far.
    EXPECT_FALSE(probe(area.main).projects().loaded);
}

TEST(FootageFlow, AddingBeforeTheFirstLoadLoadsTheProjectsFirst) {
    FootageArea area;
    // Old is the project the store remembers, so a plain load would make it current. The import's
    // New has to win over it.
    const ProjectID old = area.service.thread.run([&] {
        const ProjectID made = createProject(*area.service.studio, "Old", {}, true).id;
        setCurrentProject(*area.service.store, made);
        return made;
    });
    area.flow.addMediaCommand = [](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID>) {
        return importInto(studio, "New", 2, paths.front());
    };
    // The case only means something while nothing is loaded, so that is checked before the import
    // is asked for.
    ASSERT_FALSE(probe(area.main).projects().loaded);
    testing::probe(area.main).footage()->addMediaURLs({area.service.dir / "A001"});
    // The window's own first load, asked for while the import waits.
    probe(area.main).projects().load();
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(area.main).importLine()->isVisible(); }));
    // The answers the import and the load still bring, however late.
    area.service.drain();
    EXPECT_TRUE(probe(area.main).projects().loaded);
    ASSERT_EQ(probe(area.main).projects().all().size(), 2U);
    ASSERT_TRUE(probe(area.main).projects().current);
    EXPECT_EQ(probe(area.main).projects().current->name, "New");
    EXPECT_NE(probe(area.main).projects().current->id, old);
    EXPECT_EQ(area.status(), "added 2 clips");
}

// The import waiting for the first load starts as the projects arrive,
// not at some later look.
TEST(FootageFlow, AnImportWaitingForTheFirstLoadStartsWithItsAnswer) {
    FootageArea area;
    // Shared with the command, which area keeps. As area is declared first it outlives this local,
    // and a reference captured here could dangle.
    auto started = std::make_shared<std::atomic<int>>(0);
    area.flow.addMediaCommand = [started](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID>) {
        ++*started;
        return importInto(studio, "New", 1, paths.front());
    };
    testing::probe(area.main).footage()->addMediaURLs({area.service.dir / "A001"});
    // The load has read; its answer waits on this thread, and only posted
    // answers are taken, no timers.
    area.service.thread.run([] {});
    // Delivers the load's answer but fires no timer, so an import that relied on a timer to notice
    // the loaded projects would not start here.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(probe(area.main).projects().loaded);
    // An empty job returns once the jobs queued before it are done. If the load's answer started
    // the import, its command has run by now.
    area.service.thread.run([] {});
    EXPECT_EQ(started->load(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(area.main).importLine()->isVisible(); }));
}

// Records the texts the status line painted.
struct PaintedTexts : QObject {
    explicit PaintedTexts(StatusLine& line) : line(line) { line.installEventFilter(this); }
    // Runs before the label handles the event, and returns false so that the label still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.push_back(line.status());
            // The ellipsis marks the text of a command under way, such as adding A001…, so
            // finished texts don't count as busy.
            if (line.status().endsWith("…")) busyPainted = true;
        }
        return false;
    }
    StatusLine& line;
    std::vector<QString> painted;
    // Atomic because the commands read it on the studio's thread. The list of painted texts is
    // touched only on the thread that paints.
    std::atomic<bool> busyPainted = false;
};

TEST(FootageFlow, LongCommandsStartOnlyOnceTheirStatusIsPainted) {
    FootageArea area;
    // The label must be visible for this test, as a hidden widget gets no paint events and the
    // busy text would never be recorded.
    probe(area.main).drawerPane().setExpanded(false);
    ASSERT_TRUE(testing::probe(area.main).drawer()->views.trailingLabel->isVisible());
    const std::filesystem::path folder = area.service.dir / "A001";
    PanelAnswers panel(QStringList{QString::fromStdString(folder.string())});
    PaintedTexts watch(*testing::probe(area.main).drawer()->views.trailingLabel);
    std::atomic<bool> addSawPaint = false;
    std::atomic<bool> proposeSawPaint = false;
    area.flow.addMediaCommand = [&](Studio&, const FootageFlow::Paths&, std::optional<ProjectID>) {
        // Read as the command begins, so it is true only if the busy text was painted before the
        // command was started.
        addSawPaint = watch.busyPainted.load();
        return MediaImport{};
    };
    area.flow.proposeCommand = [&](Studio&, const std::filesystem::path& root) {
        proposeSawPaint = watch.busyPainted.load();
        ArchiveProposal proposal;
        proposal.root = root;
        return proposal;
    };

    testing::probe(area.main).footage()->addMediaURLs({folder});
    ASSERT_TRUE(processEventsUntil([&] { return area.status() == "no new footage in A001"; }));
    EXPECT_TRUE(addSawPaint);
    EXPECT_NE(std::find(watch.painted.begin(), watch.painted.end(), "adding A001…"), watch.painted.end());

    // Reset, or the paint seen during the first command would also satisfy the check of the
    // second.
    watch.busyPainted = false;
    QAction item;
    area.main.perform("addArchive", item);
    ASSERT_TRUE(processEventsUntil([&] { return area.flow.archivePage() != nullptr; }));
    EXPECT_TRUE(proposeSawPaint);
    EXPECT_NE(std::find(watch.painted.begin(), watch.painted.end(), "looking at A001…"), watch.painted.end());
    EXPECT_TRUE(area.status().isEmpty());
}

TEST(FootageFlow, TheMenuItemOpensTheArchiveInTheLibrary) {
    // This test builds a whole window and no FootageArea, so it clears the remembered project
    // itself, before the controller could read it.
    NoProjectRemembered none;
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    AreasViewController& areas = *controller.areas();
    controller.window().resize(1440, 860);
    controller.window().show();
    controller.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window(), testing::patienceMs));
    const std::filesystem::path root = service.dir / "Shuttle 2";
    PanelAnswers panel(QStringList{QString::fromStdString(root.string())});
    testing::probe(areas.main).footage()->proposeCommand = [](Studio&, const std::filesystem::path& chosen) {
        ArchiveProposal proposal;
        proposal.root = chosen;
        proposal.shoots.push_back({"Harbour", {chosen / "a.mov"}, {std::nullopt}, {1'000'000}, std::nullopt});
        return proposal;
    };

    // Answers no command, so the menu item can reach the flow only through the window's own
    // responders.
    struct Nobody final : Responder {
        bool answers(std::string_view) const override { return false; }
        void perform(std::string_view, QAction&) override {}
    } nobody;
    ResponderChain chain(nobody);
    MainMenu menus(chain, {}, [&] { return &controller; });
    QAction* addArchive = menus.item("addArchive");
    ASSERT_NE(addArchive, nullptr);
    EXPECT_EQ(addArchive->text(), "Add Archive…");
    chain.trigger(*addArchive);

    ASSERT_EQ(panel.asked.size(), 1U);
    // Unlike adding media, an archive is one folder: no files and no second choice.
    EXPECT_FALSE(panel.asked[0].files);
    EXPECT_TRUE(panel.asked[0].folders);
    EXPECT_FALSE(panel.asked[0].multiple);
    EXPECT_EQ(panel.asked[0].prompt, "Look");
    EXPECT_EQ(panel.asked[0].title, "Choose a drive or folder.");
    LibraryViewController& library = areas.library;
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(areas.main).footage()->archivePage() != nullptr; }));
    AddArchivePage* page = testing::probe(areas.main).footage()->archivePage();
    // The page exists before the library hosts it, so its being shown there is a second wait.
    ASSERT_TRUE(processEventsUntil([&] { return library.page.hosted.data() == page && page->isVisible(); }));
    EXPECT_EQ(areas.area(), Area::library);
    EXPECT_EQ(library.destination, LibraryDestination::archive());
    // The sidebar's entry is the last part of the root's path.
    EXPECT_EQ(library.sidebar.archive, QString("Shuttle 2"));

    // Done, the sidebar's entry goes and the projects come back.
    QTest::mouseClick(page->cancelButton, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(areas.main).footage()->archivePage() == nullptr; }));
    EXPECT_FALSE(library.sidebar.archive);
    EXPECT_EQ(library.destination, LibraryDestination::projects());
}

TEST(FootageFlow, AnArchivePageReplacedByANewerOneCannotCloseIt) {
    FootageArea area;
    std::vector<std::optional<QString>> archives;
    area.main.setOnArchiveChanged([&](const std::optional<QString>& archive) { archives.push_back(archive); });
    ArchiveProposal first;
    first.root = "/media/editor/Shuttle 1";
    ArchiveProposal second;
    // The trailing slash is on purpose: the name told must still be Shuttle 2, while the last
    // component of such a path is empty.
    second.root = "/media/editor/Shuttle 2/";
    area.flow.showArchivePage(first);
    // Becomes null by itself when the page is deleted, which the end of the test relies on.
    QPointer<AddArchivePage> older = area.flow.archivePage();
    area.flow.showArchivePage(second);
    AddArchivePage* newer = area.flow.archivePage();
    ASSERT_NE(newer, older.data());
    // A replaced page is not deleted at once. It still exists here, so its cancel can be called,
    // as a late click would do.
    ASSERT_TRUE(older);
    // Must neither close the newer page nor report an archive. The list of told names therefore
    // holds two entries, with no empty one after them.
    older->cancel();
    EXPECT_EQ(area.flow.archivePage(), newer);
    EXPECT_EQ(archives, (std::vector<std::optional<QString>>{QString("Shuttle 1"), QString("Shuttle 2")}));

    // Its own page's done closes it; what it added is counted.
    newer->onAdded({Project{}, Project{}});
    EXPECT_EQ(area.status(), "added 2 projects");
    newer->onAdded({Project{}});
    EXPECT_EQ(area.status(), "added 1 project");
    newer->cancel();
    EXPECT_EQ(area.flow.archivePage(), nullptr);
    EXPECT_EQ(archives.back(), std::nullopt);
    // Deferred deletes wait for the event loop, and the older page is gone only once they are sent
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(older);
}

TEST(FootageFlow, NewProjectMovesAMatchedShootsClipsAndOffersItsName) {
    FootageArea area;
    const std::filesystem::path folder = area.service.dir / "A001";
    area.flow.addMediaCommand = [](Studio& studio, const FootageFlow::Paths& paths, std::optional<ProjectID>) {
        MediaImport result = importInto(studio, "Wedding", 3, paths.front());
        // Adding to a project that matched the shoot is what brings New Project, the way out if
        // the match was not wanted. No folder is set, so Follow Folder is missing.
        result.matchedShoot = true;
        return result;
    };
    std::vector<Project> renamed;
    area.main.setOnWantsRename([&](const Project& project) { renamed.push_back(project); });
    testing::probe(area.main).footage()->addMediaURLs({folder});
    ASSERT_TRUE(processEventsUntil([&] { return testing::probe(area.main).importLine()->isVisible(); }));
    EXPECT_EQ(area.buttonTitles(), (std::vector<QString>{"Choose Labels…", "Rename", "New Project"}));
    // Kept by value, since the click below makes another project the current one.
    const ProjectID wedding = probe(area.main).projects().current->id;

    QTest::mouseClick(&area.button("New Project"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !renamed.empty(); }));
    // The rename request and the change of the current project are separate answers, so each has
    // its own wait.
    ASSERT_TRUE(processEventsUntil([&] { return probe(area.main).projects().current->id == renamed[0].id; }));
    EXPECT_NE(renamed[0].id, wedding);
    // Three in the new project and none in the old one: the clips are moved, not copied.
    EXPECT_EQ(area.service.thread.run([&] { return clipsIn(*area.service.store, renamed[0].id).size(); }), 3U);
    EXPECT_EQ(area.service.thread.run([&] { return clipsIn(*area.service.store, wedding).size(); }), 0U);
}

// Another studio published the folder's project there. Added here as an
// archive and then again as media, where the package comes in as a project
// of its own over the same files, the archive's project is shown, and the
// reloads that showing it brings give it one first stack.
TEST(FootageFlow, AnArchiveAddedAgainAsMediaShowsItsProjectWithOneFirstStack) {
    StudioAdapters readingMovies = testing::plainAdapters();
    // The files written below hold plain text, so a media source that doesn't depend on real
    // movies is needed to import them.
    readingMovies.media = std::make_shared<testing::FakeMediaSource>();
    FootageArea area(std::move(readingMovies));
    const std::filesystem::path folder = area.service.dir / "shore";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int clip = 1; clip <= 12; ++clip) {
        // Padded to three digits, from A001.mov to A012.mov, so that the order by name is also the
        // order by number.
        files.push_back((folder / QString::asprintf("A%03d.mov", clip).toStdString()).string());
        std::ofstream(files.back()) << "not really a movie";
    }
    {
        // A studio with a store of its own, gone at the end of this block. Only the package it
        // published in the folder is left for the area to find.
        testing::StudioOnThread publishing;
        publishing.thread.run([&] {
            const ProjectID shore = createProject(*publishing.store, "shore", {}, true).id;
            for (const std::string& file : files)
                addClip(*publishing.store, shore, file, std::nullopt, MediaKind::video, 10);
            insertStack(*publishing.store, shore, "Stack 1", std::nullopt);
            publishProject(*publishing.studio, shore, folder, false, false);
        });
    }
    // One answer serves both panels, the archive's and then the media's, so the same folder is
    // added twice.
    PanelAnswers panel(QStringList{QString::fromStdString(folder.string())});
    QAction item;
    area.main.perform("addArchive", item);
    ASSERT_TRUE(processEventsUntil([&] { return area.flow.archivePage() != nullptr; }));
    AddArchivePage& page = *area.flow.archivePage();
    // The twelve files are proposed as a single shoot, so one click on add makes one project.
    ASSERT_EQ(page.shoots.size(), 1U);
    page.add->click();
    ASSERT_TRUE(processEventsUntil([&] { return area.status() == "added 1 project"; })) << area.status().toStdString();

    area.main.perform("addMedia", item);
    ASSERT_TRUE(processEventsUntil([&] { return !area.status().startsWith("adding"); }));
    DrawerController& drawer = *testing::probe(area.main).drawer();
    // The drawer shows the project the window shows, its stacks read.
    ASSERT_TRUE(processEventsUntil([&] {
        // Everything has to be at rest before the stacks are counted: the drawer on the window's
        // project, its stacks read, and no reload or background work running. A reload still under
        // way could add a second stack after the count.
        const auto& current = probe(area.main).projects().current;
        return current && drawer.state.project() == current->id && !drawer.state.stacks().empty() &&
               drawer.running.reloads == 0 && drawer.running.background == 0;
    }));
    const std::vector<Project> made = area.service.thread.run([&] { return projects(*area.service.store); });

    ASSERT_EQ(made.size(), 2U) << "the archive's project and the package's";
    ASSERT_TRUE(probe(area.main).projects().current);
    // The archive's project was made first and is the one shown, although the package's came in
    // last.
    EXPECT_EQ(probe(area.main).projects().current->id, made[0].id);
    // The package's project keeps the one stack it brought.
    for (const Project& project : made) {
        const std::vector<Stack> held =
            area.service.thread.run([&] { return stacks(*area.service.store, project.id); });
        // Exactly one for each project: no reload may add another first stack, and the package's
        // project gets none beside its own.
        ASSERT_EQ(held.size(), 1U) << project.id.raw;
        EXPECT_EQ(held[0].name, "Stack 1");
    }
}

TEST(FootageFlow, FollowingAFolderThatCannotBeFollowedSaysWhy) {
    FootageArea area;
    MediaImport gone;
    gone.project = Project{};
    // No project in this empty store has this id, so following it fails in the studio. The button
    // is offered all the same, because the result names a folder.
    gone.project->id = ProjectID(999);
    gone.project->name = "Gone";
    gone.added.resize(1);
    gone.folder = area.service.dir / "A001";
    area.flow.showImportResult(gone, false);
    QTest::mouseClick(&area.button("Follow Folder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !area.status().isEmpty(); }));
    EXPECT_NE(area.status(), "Gone follows A001");
    // A full sentence ends with a full stop, and the plain status texts don't. This tells that a
    // reason was given without fixing its wording.
    EXPECT_TRUE(area.status().endsWith(".")) << area.status().toStdString();
}

TEST(ImportTexts, StatusAndImportLineSayWhatTheImportDid) {
    Project day;
    day.name = "Day 1";
    // Only the number of added clips matters to the texts, so they are default ones. The project
    // is always Day 1, which begins every line.
    const auto imported = [&](int added, std::int64_t relinked, std::int64_t found,
                              std::map<std::string, std::int64_t> skipped, std::optional<std::string> package = {},
                              bool stillArriving = false) {
        MediaImport result;
        result.project = day;
        result.added.resize(std::size_t(added));
        result.relinked = relinked;
        result.found = found;
        result.skipped = std::move(skipped);
        result.fromPackage = std::move(package);
        result.stillArriving = stillArriving;
        return result;
    };
    // The status is made from the result and the paths, and the line from the result alone. That
    // is why only the status can name A001 or count folders.
    struct Case {
        MediaImport result;
        std::vector<std::filesystem::path> paths;
        QString status;
        QString line;
    };
    // The line leads with one fact: the package if there is one, else the added clips, else those
    // found, else those relinked, even if 0. So 1 relinked and 3 found reads as 3 clips found,
    // while the status tells both. The status also writes 1204 plainly where the line groups it as
    // 1,204.
    const std::vector<Case> cases{
        {imported(12, 0, 0, {{"xml", 2}}),
         {"/m/A001"},
         "added 12 clips, skipped 2 XML files",
         "Day 1 · 12 clips added · 2 XML files skipped"},
        {imported(0, 1, 3, {}),
         {"/m/A001"},
         "relinked 1 clip, found 3 clips on this drive",
         "Day 1 · 3 clips found on this drive"},
        {imported(0, 2, 0, {}), {"/m/A001/", "/m/x.mov"}, "relinked 2 clips", "Day 1 · 2 clips relinked"},
        {imported(0, 0, 0, {}), {"/m/A001"}, "no new footage in A001", "Day 1 · 0 clips relinked"},
        // Files read as folders when there are two of them.
        {imported(0, 0, 0, {{"lrf", 4}, {"thm", 1}}),
         {"/m/a.lrf", "/m/b.thm"},
         "no footage Tarnix can read in 2 folders (4 LRF files, 1 THM file)",
         "Day 1 · 0 clips relinked · 4 LRF files, 1 THM file skipped"},
        {imported(1, 0, 0, {{"mov", 1}, {"braw", 3}}),
         {"/m/A001"},
         "added 1 clip, skipped 3 BRAW files, 1 MOV file",
         "Day 1 · 1 clip added · 3 BRAW files, 1 MOV file skipped"},
        {imported(1204, 0, 0, {}), {"/m/A001"}, "added 1204 clips", "Day 1 · 1,204 clips added"},
        {imported(2, 0, 0, {}, "Harbour.tarnixproject"),
         {"/m/Harbour"},
         "added 2 clips",
         "Day 1 · copied from Harbour.tarnixproject"},
        // A card still being copied in.
        {imported(1, 0, 0, {{"xml", 2}}, {}, true),
         {"/m/A001"},
         "added 1 clip, skipped 2 XML files, more files are still arriving",
         "Day 1 · 1 clip added · 2 XML files skipped · more files are still arriving"},
        {imported(0, 0, 0, {}, {}, true),
         {"/m/A001"},
         "no new footage in A001, more files are still arriving",
         "Day 1 · 0 clips relinked · more files are still arriving"},
    };
    // Held for the whole loop, as the grouping in 1,204 depends on the locale.
    const testing::English english;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.status.toStdString());
        EXPECT_EQ(importStatusText(test.result, test.paths), test.status);
        EXPECT_EQ(importLineText(test.result), test.line);
    }
}

// The real dialog, files and folders chosen together.
TEST(FilePanel, TakesFilesAndFoldersTogetherWithItsAccessoryRow) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "A001");
    std::ofstream(dir / "B001.mov") << "x";
    QWidget window;
    window.resize(900, 600);
    window.show();
    // Items of the folder, chosen by name: the dialog's model lists its rows
    // before it sorts them. A file alone, or a file chosen first, is what a
    // plain folder dialog refuses.
    const std::vector<QStringList> choices{{"A001", "B001.mov"}, {"B001.mov"}, {"B001.mov", "A001"}};
    for (const QStringList& items : choices) {
        SCOPED_TRACE(items.size() == 1 ? "a file alone" : items[0] == "A001" ? "folder first" : "file first");
        // A new one for each round: the dialog takes it in as a descendant, and so it is deleted
        // with the dialog.
        auto* accessory = new QCheckBox("Include faces and names");
        FilePanel panel;
        panel.files = true;
        panel.folders = true;
        panel.multiple = true;
        panel.directory = QString::fromStdString(dir.path().string());
        panel.accessory = accessory;
        panel.window = &window;
        std::optional<QStringList> chosen;
        // Kept apart from chosen, because a cancelled panel also answers, with no paths.
        bool answered = false;
        FilePanel::run(panel, [&](const std::optional<QStringList>& paths) {
            chosen = paths;
            answered = true;
        });
        // run returns while the dialog is still open, so it can be found among the window's
        // children and worked by clicks.
        QFileDialog* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return dialog->isVisible(); }));
        EXPECT_TRUE(dialog->isAncestorOf(accessory));
        EXPECT_TRUE(accessory->isVisible());

        // Whichever view the dialog shows, chosen by clicks, the later
        // ones with Ctrl held.
        QAbstractItemView* view = dialog->findChild<QListView*>("listView");
        if (!view->isVisible()) view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(view->isVisible());
        // Looks the row up anew on each call, since sorting moves rows. Until the folder has been
        // read the index is invalid, which the wait below uses.
        const auto itemNamed = [&](const QString& name) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
                if (item.data().toString() == name) return item;
            }
            return QModelIndex();
        };
        ASSERT_TRUE(processEventsUntil([&] { return itemNamed("A001").isValid() && itemNamed("B001.mov").isValid(); }));
        // Lets the sorting finish, or a row could move between the reading of its place and the
        // click on it.
        settle(50);
        for (const QString& name : items)
            QTest::mouseClick(view->viewport(), Qt::LeftButton,
                              name == items.front() ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              view->visualRect(itemNamed(name)).center());
        // The Open button follows the selection, so the clicks are given time to take effect
        // before it is checked.
        settle(50);
        auto* accept = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        EXPECT_TRUE(accept->isEnabled());
        QTest::mouseClick(accept, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return answered; }));
        ASSERT_TRUE(chosen);
        QStringList names;
        for (const QString& path : *chosen) names << QFileInfo(path).fileName();
        // Both lists are sorted, because the dialog may return the paths in another order than
        // they were clicked.
        names.sort();
        QStringList expected = items;
        expected.sort();
        EXPECT_EQ(names, expected);
        // The closed dialog is deleted by a deferred event. It has to be gone before the next
        // round, whose findChild would otherwise find the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(window.findChild<QFileDialog*>(), nullptr);
    }
}

} // namespace
} // namespace tarnix
