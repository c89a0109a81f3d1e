/*
 * Exercises ProjectListController through its table view, with real clicks, keys, help events and
 * drags, and checks both the rows it shows and the callbacks it makes. The fixture records each
 * callback in a vector, so a test can tell that something was reported once, or not at all.
 * reload() feeds the projects together with the current one, and refilter() applies the query to
 * what is loaded. Headings and projects share one flat model, which is why rows are mostly found
 * by name. Work that finishes through the event loop, such as ending a rename or asking for
 * posters, is waited for.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/library/project_list_controller.h"
#include "support/patience.h"
#include "support/temp_dir.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::day;

// createdAt is in seconds since 1970 and decides the group a project falls in. inSearch is the
// state its box starts with, unless the project is the current one.
Project project(std::int64_t id, std::string name, double createdAt, bool inSearch = false) {
    return Project{ProjectID{id}, std::move(name), {}, inSearch, Date{createdAt}, std::nullopt};
}

// The callbacks are in place before anything is loaded, so a callback fired by a reload would be
// recorded too. Nothing is loaded by the constructor; a test calls loadStudio() or reload()
// itself.
struct ListTest : ::testing::Test {
    ListTest() {
        list.resize(340, 600);
        list.show();
        list.onPick = [&](ProjectID id, bool on) { picks.push_back({id, on}); };
        list.onRename = [&](ProjectID id, const QString& name) { renames.push_back({id, name}); };
        list.onDelete = [&](ProjectID id) { deletes.push_back(id); };
        list.onOpen = [&](ProjectID id) { opens.push_back(id); };
        list.onDropMedia = [&](const QList<QUrl>& files, ProjectID id) { drops.push_back({files, id}); };
    }

    // Two recent projects and an old current one.
    void loadStudio() {
        // Ages are counted back from the present, so the first two projects stay recent on
        // whatever day the test runs, and 2000 days puts the third more than five years back.
        const double now = Date::now().secondsSince1970;
        list.reload({project(1, "Harbour", now - 2 * day, true), project(2, "Wedding", now - 5 * day),
                     project(3, "Archive 2019", now - 2000 * day)},
                    {}, {}, ProjectID{3});
    }

    // Row 0 is a heading once projects are loaded, since headings are rows of the same model as
    // the projects below them.
    QModelIndex index(int row) { return list.tableView->model()->index(row, 0); }
    std::vector<QString> rows() {
        std::vector<QString> texts;
        for (int row = 0; row < list.tableView->model()->rowCount(); ++row)
            texts.push_back(index(row).data().toString());
        return texts;
    }
    // Gives -1 when no row has the name, which the rename test uses to prove that a name is still
    // there. Headings are searched as well, so a project named like a heading would be mistaken
    // for it.
    int rowOf(const QString& name) {
        for (int row = 0; row < list.tableView->model()->rowCount(); ++row)
            if (index(row).data().toString() == name) return row;
        return -1;
    }
    // Selects with a mouse click at the middle of the row, so the view's own mouse handling takes
    // part; the row has to be visible.
    void selectRow(int row) {
        QTest::mouseClick(list.tableView->viewport(), Qt::LeftButton, {},
                          list.tableView->visualRect(index(row)).center());
    }
    // sendEvent() delivers before it returns, so effects made directly by the handler can be
    // checked on the next line. A QEvent starts out accepted, so false means that a handler
    // ignored the key.
    bool key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(list.tableView, &press);
        return press.isAccepted();
    }
    // Null while no name is being edited. Look it up anew after each beginRename() rather than
    // keeping the pointer, as the view creates and removes editors itself.
    QLineEdit* editor() { return list.tableView->findChild<QLineEdit*>(); }

    ProjectListController list;
    std::vector<std::pair<ProjectID, bool>> picks;
    std::vector<std::pair<ProjectID, QString>> renames;
    std::vector<ProjectID> deletes;
    std::vector<ProjectID> opens;
    std::vector<std::pair<QList<QUrl>, ProjectID>> drops;
};

TEST_F(ListTest, TheCurrentProjectLeadsRecentWithItsBoxOnAndFixed) {
    loadStudio();
    const std::vector<QString> shown = rows();
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0], "Recent");
    // By age this project belongs under a year's heading, as it is some 2000 days old. Being
    // current moves it to the front of Recent.
    EXPECT_EQ(shown[1], "Archive 2019");
    EXPECT_EQ(shown[2], "Harbour");
    EXPECT_EQ(shown[3], "Wedding");
    EXPECT_TRUE(index(0).data(Qt::AccessibleDescriptionRole).isNull());
    EXPECT_FALSE(index(0).flags() & Qt::ItemIsSelectable);

    // The project was loaded with inSearch false, yet its box is on, and it lacks the checkable
    // flag because the current project cannot be left out.
    EXPECT_EQ(index(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(index(1).flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(index(2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(index(3).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(index(3).flags() & Qt::ItemIsUserCheckable);

    // Space does nothing for the current project, and flips another.
    selectRow(1);
    // The key is accepted although nothing changes, so it does not travel on to another handler.
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(picks.empty());
    selectRow(3);
    key(Qt::Key_Space);
    ASSERT_EQ(picks.size(), 1U);
    EXPECT_EQ(picks[0], (std::pair{ProjectID{2}, true}));
    // The row shows the new state at once, with no reload after the callback.
    EXPECT_EQ(index(3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// Each part of a row that says something without words has its text: the
// status symbol's help as its tool tip, only over the symbol, and the box,
// the detail, the status and the current project's mark for a reader.
TEST_F(ListTest, TheRowsSymbolsHaveToolTipsAndTextsForReaders) {
    // One project for each kind of status: a symbol alone, a symbol with a count, and work under
    // way. Project 1 also names a place, "Card A", which the reader's text puts after the detail.
    list.facts = [](ProjectID id) -> std::optional<ProjectFacts> {
        switch (id.raw) {
        case 1:
            return ProjectFacts{"Card A", false, {ProjectStatus::Symbol{"eject", {}, "Ready to unplug"}}};
        case 2:
            return ProjectFacts{{}, false, {ProjectStatus::Symbol{"exclamationmark.triangle", "2", "2 failed"}}};
        default:
            return ProjectFacts{{}, false, {ProjectStatus::Busy{"3 of 9"}}};
        }
    };
    loadStudio();
    // The detail is read from the list's own row, so the expected sentences do not repeat how that
    // text is made. The id must be one that is loaded, because the result of the search is
    // dereferenced unchecked.
    const auto detail = [&](std::int64_t id) {
        return std::ranges::find_if(list.all, [&](const auto& row) { return row.project.id.raw == id; })->detail;
    };
    const int harbour = rowOf("Harbour");
    const int wedding = rowOf("Wedding");
    const int archive = rowOf("Archive 2019");
    EXPECT_EQ(index(harbour).data(Qt::ToolTipRole).toString(), "Ready to unplug");
    EXPECT_EQ(index(wedding).data(Qt::ToolTipRole).toString(), "2 failed");
    EXPECT_TRUE(index(archive).data(Qt::ToolTipRole).isNull()) << "work under way has no symbol";
    // The parts come in a fixed order: the box's meaning, the detail with its place after a middle
    // dot, the status, and last the mark of the current project. Harbour is not current, so its
    // text ends with the status.
    EXPECT_EQ(index(harbour).data(Qt::AccessibleDescriptionRole).toString(),
              "Search Harbour with the current project, " + detail(1) + " · Card A, Ready to unplug");
    EXPECT_EQ(index(archive).data(Qt::AccessibleDescriptionRole).toString(),
              "Search Archive 2019 with the current project, " + detail(3) + ", 3 of 9, Current project");

    // What a reader is given for the row.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list.tableView);
    ASSERT_NE(table, nullptr);
    // Stays empty if no child is named Wedding, which fails the comparison below. Searching by
    // name avoids relying on how the accessible children are numbered.
    QString read;
    for (int child = 0; child < table->childCount(); ++child)
        if (table->child(child)->text(QAccessible::Name) == "Wedding")
            read = table->child(child)->text(QAccessible::Description);
    EXPECT_EQ(read, "Search Wedding with the current project, " + detail(2) + ", 2 failed");

    // Pointing: the symbol at the row's trailing end, then the name.
    const QRect row = list.tableView->visualRect(index(harbour));
    // A help event carries the position twice, in the viewport's coordinates to find the row and
    // in the screen's to place the tip.
    const auto point = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, list.tableView->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.tableView->viewport(), &help);
    };
    point(QPoint(row.right() - 14, row.center().y()));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Ready to unplug");
    // 120 pixels in from the leading edge is over the name, in the same row. The check that
    // follows polls, because Qt takes a tool tip down after a short delay.
    point(QPoint(row.left() + 120, row.center().y()));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "the help shows over the name";
}

TEST_F(ListTest, OlderProjectsGoUnderTheirYearAndAQueryKeepsOnlyMatchingGroups) {
    // Noon on the first of June is far from either end of the year, so no time zone can move the
    // project under another year's heading.
    const QDateTime june2021(QDate(2021, 6, 1), QTime(12, 0));
    const QDateTime june2020(QDate(2020, 6, 1), QTime(12, 0));
    const double now = Date::now().secondsSince1970;
    list.reload({project(1, "Harbour", now - day), project(2, "Regatta", double(june2021.toSecsSinceEpoch())),
                 project(3, "Lighthouse", double(june2020.toSecsSinceEpoch()))},
                {}, {}, std::nullopt);
    EXPECT_EQ(rows(), (std::vector<QString>{"Recent", "Harbour", "2021", "Regatta", "2020", "Lighthouse"}));

    // Matching ignores case, as "light" finds "Lighthouse". The headings Recent and 2021 go
    // together with their last matching project.
    list.query = "light";
    list.refilter(std::nullopt);
    EXPECT_EQ(rows(), (std::vector<QString>{"2020", "Lighthouse"}));
    // The first match is chosen when nothing chosen is left.
    EXPECT_EQ(list.selectedProject(), ProjectID{3});

    list.query = "zz";
    // The project to keep is passed in, but "zz" matches nothing. The selection therefore becomes
    // empty instead of holding on to a project that has no row.
    list.refilter(list.selectedProject());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(list.selectedProject(), std::nullopt);
}

TEST_F(ListTest, RenamingInPlaceTrimsTheNameAndEscapeKeepsTheOldOne) {
    loadStudio();
    list.beginRename(ProjectID{1});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "Harbour");
    // The whole name is selected when editing begins, so typing replaces it.
    EXPECT_EQ(editor()->selectedText(), "Harbour");
    editor()->setText("  Day 2  ");
    QTest::keyClick(editor(), Qt::Key_Return);
    // The name is handed over through the event loop after Return, so the callback is polled for
    // and not expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !renames.empty(); }, testing::patienceMs));
    EXPECT_EQ(renames.front(), (std::pair{ProjectID{1}, QString("Day 2")}));
    // The row carries the trimmed name without a reload.
    EXPECT_EQ(index(rowOf("Day 2")).data().toString(), "Day 2");
    EXPECT_EQ(list.renaming, std::nullopt);
    EXPECT_TRUE(opens.empty()) << "the Return that ended the name opened the project";

    list.beginRename(ProjectID{2});
    ASSERT_NE(editor(), nullptr);
    editor()->setText("Something else");
    QTest::keyClick(editor(), Qt::Key_Escape);
    // Gives the editor time to close; only then does it mean something that no second rename was
    // recorded.
    QApplication::processEvents();
    EXPECT_EQ(renames.size(), 1U);
    EXPECT_EQ(list.renaming, std::nullopt);
    EXPECT_NE(rowOf("Wedding"), -1);

    // Only spaces, or the name unchanged, rename nothing.
    for (const char* typed : {"   ", " Wedding\t"}) {
        list.beginRename(ProjectID{2});
        ASSERT_NE(editor(), nullptr);
        // Trimming leaves an empty string in the first case and "Wedding", the name it already
        // has, in the second. Neither may reach onRename.
        editor()->setText(typed);
        QTest::keyClick(editor(), Qt::Key_Return);
        // A callback that should not come cannot be polled for, so the loop runs for a moment to
        // let a wrong one arrive.
        QTest::qWait(20);
        EXPECT_EQ(renames.size(), 1U) << typed;
        EXPECT_NE(rowOf("Wedding"), -1) << typed;
    }
}

TEST_F(ListTest, ReturnOpensControlBackspaceAsksToDelete) {
    loadStudio();
    // The reload chose the current project; with nothing chosen Return is
    // taken and does nothing.
    EXPECT_EQ(list.selectedProject(), ProjectID{3});
    // Clears the selection and the current index both, so that no row is left for Return to act
    // on.
    list.tableView->selectionModel()->clear();
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_TRUE(opens.empty());

    selectRow(rowOf("Wedding"));
    key(Qt::Key_Return);
    EXPECT_EQ(opens, (std::vector<ProjectID>{ProjectID{2}}));
    // Enter on the number pad arrives as a different key and with KeypadModifier set. It has to
    // open like Return, so that modifier must not count against it.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opens.size(), 2U);

    key(Qt::Key_Backspace);
    // The modifiers have to be exactly Control. Neither a bare Backspace nor one with Shift added
    // may ask for a deletion.
    key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(deletes.empty());
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(deletes, (std::vector<ProjectID>{ProjectID{2}}));
}

TEST_F(ListTest, FilesFromOutsideDropOnAProjectAsACopyAndNeverOnAHeading) {
    loadStudio();
    testing::TempDir dir;
    // Events keep just a pointer to their mime data, so both objects are declared here, where they
    // outlive the events sent below. The path in files is never written to disk; the drop passes
    // on the URL as it is.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "A001.mov").string()))});
    QMimeData web;
    web.setUrls({QUrl("https://example.com/clip.mov")});

    QWidget* viewport = list.tableView->viewport();
    // Sends an enter and then a move, as Qt does in a real drag, and gives the action the list
    // settled on, or nothing if it refused. Both Copy and Move are offered, so a result of Copy is
    // the list's own choice.
    const auto move = [&](int row, const QMimeData& data) {
        const QPointF at = list.tableView->visualRect(index(row)).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent over(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &over);
        return over.isAccepted() ? std::optional<Qt::DropAction>(over.dropAction()) : std::nullopt;
    };
    // Two separate reasons to refuse: here the target is a heading though the file is good, and
    // next the target is a project though the URL is not a local file.
    EXPECT_EQ(move(0, files), std::nullopt);
    EXPECT_EQ(move(rowOf("Harbour"), web), std::nullopt);
    EXPECT_EQ(move(rowOf("Harbour"), files), Qt::CopyAction);

    const QPointF on = list.tableView->visualRect(index(rowOf("Harbour"))).center();
    QDropEvent drop(on, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(drops.size(), 1U);
    EXPECT_EQ(drops[0].second, ProjectID{1});
    EXPECT_EQ(drops[0].first, files.urls());

    // Sent without a drag before it, to show that the drop itself turns a heading down and does
    // not lean on the earlier refusal of the move.
    QDropEvent onHeading(list.tableView->visualRect(index(0)).center(), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &onHeading);
    EXPECT_EQ(drops.size(), 1U);
    // Dragged from inside the application, nothing is read.
    EXPECT_TRUE(ProjectListController::droppedFiles(&files, true).isEmpty());
}

TEST_F(ListTest, TheContextMenuOpensInAnAreaThenTakesTheProjectsCommands) {
    loadStudio();
    std::vector<std::pair<ProjectID, Area>> opened;
    list.onOpenIn = [&](ProjectID id, Area area) { opened.push_back({id, area}); };
    // The list asks for these commands per project and places them after its own area items, with
    // a separator between.
    list.commands = [](ProjectID) {
        auto* menu = new QMenu;
        menu->addAction("Rename…");
        menu->addAction("Delete…");
        return menu;
    };
    // A heading has no menu, so callers must be ready for null.
    EXPECT_EQ(list.contextMenu(0), nullptr);
    std::unique_ptr<QMenu> menu(list.contextMenu(rowOf("Wedding")));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // Writes a separator as "-" so that its place is checked together with the texts.
    for (QAction* item : menu->actions()) titles << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(titles, (QStringList{"Open in Cull", "Open in Story", "-", "Rename…", "Delete…"}));
    // Action 1 is "Open in Story"; action 0 opens Cull and action 2 is the separator.
    menu->actions()[1]->trigger();
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], (std::pair{ProjectID{2}, Area::story}));
}

TEST_F(ListTest, APosterIsAskedForOnceAndShownWhenItComes) {
    std::vector<ProjectID> asked;
    std::vector<ProjectListController::PosterDone> pending;
    // Keeps the completion callbacks instead of answering, so the test decides when each poster
    // arrives and can leave one open.
    list.poster = [&](ProjectID id, ProjectListController::PosterDone done) {
        asked.push_back(id);
        pending.push_back(std::move(done));
    };
    loadStudio();
    // The requests come through the event loop, one for each of the three projects, and the
    // headings ask for none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 3; }, testing::patienceMs));
    // One request is answered with no picture, the next with a picture, and the third not at all.
    // After the second load none of the three may be asked for again, so asked stays at 3, while
    // posters holds the single picture that came.
    pending[0](std::nullopt);
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    pending[1](picture);
    list.tableView->viewport()->repaint();
    loadStudio();
    list.tableView->viewport()->repaint();
    EXPECT_EQ(asked.size(), 3U);
    EXPECT_EQ(list.posters.size(), 1U);
}

} // namespace
} // namespace tarnix
