/*
 * Drives an AddArchivePage the way a user would, with clicks and keys, and checks both what it
 * displays and which projects end up in the store. Each test hands ShownPage a function that
 * builds an ArchiveProposal; ShownPage starts a studio on its own thread, builds the page from the
 * proposal and records what the page reports through onAdded and onDone. Store reads and project
 * creation made by the helpers go through service.thread, and results that arrive from there are
 * awaited with processEventsUntil before they are checked. Ticks, names and selection are checked
 * straight after the input that changes them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/status_line.h"
#include "app/library/archive_page.h"
#include "app/studio_on_thread.h"
#include "core/studio/project_commands.h"
#include "core/studio/user_message.h"
#include "store/projects.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// Used directly as column numbers by cell() and the click helpers, so the order here must match
// the column order of the page's model.
enum Column { use, name, when, files, size, note };

using testing::settle;

using testing::English;

// Days and hours are added as seconds to one fixed base, so only distances matter: shootDay(1) and
// shootDay(6) lie 5 * 86,400 = 432,000 seconds apart.
Date shootDay(int d, int hour = 10) { return Date{1'717'200'000.0 + d * 86'400.0 + hour * 3'600.0}; }

// times and sizes run parallel to files, one entry per path. bytesEach is the size of one file,
// not of the shoot: two paths at 750,000,000 make a row of 1.5 GB. Leaving out `at` gives files
// without a date.
ArchiveShoot shoot(const std::string& shootName, const std::vector<std::filesystem::path>& paths,
                   std::int64_t bytesEach, std::optional<Date> at = std::nullopt,
                   std::optional<ProjectID> alreadyIn = std::nullopt) {
    ArchiveShoot made;
    made.name = shootName;
    made.files = paths;
    made.times.assign(paths.size(), at);
    made.sizes.assign(paths.size(), bytesEach);
    made.alreadyIn = alreadyIn;
    return made;
}

// A page over a proposal, shown on a real studio.
struct ShownPage {
    // propose runs before the page exists, so it may use service and file() but not cell() or the
    // other helpers that read page. Events are processed after show() so that the table is laid
    // out before a test asks for the rectangles it clicks on.
    explicit ShownPage(const std::function<ArchiveProposal(ShownPage&)>& propose) {
        page.emplace(*service.link, propose(*this));
        page->onAdded = [this](const std::vector<Project>& projects) { added.push_back(projects); };
        page->onDone = [this] { ++done; };
        page->resize(900, 560);
        page->show();
        QApplication::processEvents();
    }

    // Puts a real file on disk in the studio's own directory. Its few bytes have no bearing on the
    // sizes the tests expect, which come from the proposal.
    std::filesystem::path file(const std::string& fileName) {
        const std::filesystem::path path = service.dir / "Shuttle 2" / fileName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "footage";
        return path;
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const {
        return page->table->model()->data(page->table->model()->index(row, column), role);
    }
    bool ticked(int row) const { return cell(row, use, Qt::CheckStateRole).toInt() == Qt::Checked; }
    QPoint centreOf(int row, int column) const {
        return page->table->visualRect(page->table->model()->index(row, column)).center();
    }
    // A click on the row's check box, where the table draws it.
    void clickCheckBox(int row) {
        // The style works out where the box lies from this option, and it reserves room for one
        // only when HasCheckIndicator is set. visualRect gives viewport coordinates, which is why
        // the click goes to the viewport and not to the table.
        QStyleOptionViewItem option;
        option.initFrom(page->table);
        option.rect = page->table->visualRect(page->table->model()->index(row, use));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            page->table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, page->table);
        QTest::mouseClick(page->table->viewport(), Qt::LeftButton, {}, box.center());
    }
    // The first row gets a plain click, which starts a new selection, and the others a Ctrl click,
    // which adds to it. List each row once, since a second Ctrl click would deselect it. Clicks
    // land in the `when` column, away from the check box, so selecting leaves the ticks alone.
    void select(const std::vector<int>& rows) {
        page->table->clearSelection();
        for (const int row : rows)
            QTest::mouseClick(page->table->viewport(), Qt::LeftButton,
                              row == rows.front() ? Qt::KeyboardModifiers() : Qt::ControlModifier, centreOf(row, when));
    }
    std::vector<std::string> storedProjects() {
        std::vector<std::string> names;
        for (const Project& project : service.thread.run([&] { return projects(*service.store); }))
            names.push_back(project.name);
        return names;
    }

    English english;
    // Declared before page so that it is built first and destroyed last: the page is constructed
    // on service.link and must not outlive it.
    testing::StudioOnThread service;
    std::optional<AddArchivePage> page;
    // One entry per onAdded call, so the outer size counts the calls and the inner one the
    // projects in that call.
    std::vector<std::vector<Project>> added;
    // A count rather than a flag, so that a second onDone would show up as 2.
    int done = 0;
};

// Three shoots of a drive: one already in the project "Day 1", and one file
// nothing here reads.
ArchiveProposal threeShoots(ShownPage& shown) {
    // Created before the page is built, because the proposal needs the project's id to mark Beach
    // as already in it.
    const ProjectID day1 =
        shown.service.thread.run([&] { return createProject(*shown.service.studio, "Day 1", {}, true).id; });
    ArchiveProposal proposal;
    proposal.root = shown.service.dir / "Shuttle 2";
    proposal.shoots = {shoot("Harbour", {shown.file("H1.mov"), shown.file("H2.mov")}, 750'000'000, shootDay(3)),
                       shoot("Beach", {shown.file("B1.mov")}, 400'000'000, shootDay(4), day1),
                       shoot("Market", {shown.file("M1.mov")}, 1'000'000'000, shootDay(5))};
    proposal.skipped = {{"r3d", 1}};
    // Matches the two shoots that start ticked: 2 * 750 MB for Harbour plus 1 GB for Market.
    // Beach's 400 MB is left out.
    proposal.studioBytesNeeded = 2'500'000'000;
    proposal.studioBytesFree = 120'000'000'000;
    return proposal;
}

TEST(AddArchivePage, ShowsThreeShootsWithTheOneAlreadyInAProjectLeftOut) {
    ShownPage shown(threeShoots);
    AddArchivePage& page = *shown.page;
    EXPECT_EQ(page.heading->status(), "Shuttle 2");
    EXPECT_EQ(page.add->text(), "Add 2 Projects");
    EXPECT_TRUE(page.add->isEnabled());
    EXPECT_EQ(page.cost->status(), "2.5 GB needed · 120 GB free · 1 unreadable file skipped");
    EXPECT_TRUE(shown.ticked(0));
    EXPECT_FALSE(shown.ticked(1));
    EXPECT_TRUE(shown.ticked(2));
    EXPECT_EQ(shown.cell(0, name).toString(), "Harbour");
    EXPECT_EQ(shown.cell(0, files).toString(), "2");
    EXPECT_EQ(shown.cell(0, size).toString(), "1.5 GB");
    EXPECT_FALSE(shown.cell(0, when).toString().isEmpty());
    EXPECT_EQ(shown.cell(0, note).toString(), "");
    // The proposal carries only the project's id, so the note with its name may come after the
    // page is shown and has to be waited for.
    ASSERT_TRUE(processEventsUntil([&] { return shown.cell(1, note).toString() == "in Day 1"; }))
        << shown.cell(1, note).toString().toStdString();
    // Unchosen rows read dimmer than chosen ones.
    EXPECT_NE(shown.cell(0, name, Qt::ForegroundRole), shown.cell(1, name, Qt::ForegroundRole));

    // Choosing one by its check box: the title, the room needed and the
    // button follow.
    shown.clickCheckBox(2);
    // With Market's 1 GB gone, Harbour's 1.5 GB is what remains. Unticking Harbour as well leaves
    // nothing chosen, since Beach was never ticked, and the button goes dead.
    EXPECT_FALSE(shown.ticked(2));
    EXPECT_EQ(page.add->text(), "Add 1 Project");
    EXPECT_EQ(page.cost->status(), "1.5 GB needed · 120 GB free · 1 unreadable file skipped");
    shown.clickCheckBox(0);
    EXPECT_EQ(page.add->text(), "Add 0 Projects");
    EXPECT_FALSE(page.add->isEnabled());
}

TEST(AddArchivePage, TheCostLineLeavesOutWhatItDoesNotKnow) {
    struct Case {
        const char* name;
        std::vector<ArchiveShoot> shoots;
        // Without a value the "free" part of the cost line is dropped altogether, not shown as
        // zero.
        std::optional<std::int64_t> free;
        // The line gives the sum of the counts, not the number of entries: 1 thm and 2 lrf read as
        // 3 files. An empty map drops that part.
        std::map<std::string, std::int64_t> skipped;
        QString add;
        bool enabled;
        QString cost;
    };
    const std::vector<Case> cases{
        {"all already in projects",
         {shoot("A", {"/a/1.mov"}, 5'000'000, std::nullopt, ProjectID(1)),
          shoot("B", {"/a/2.mov"}, 5'000'000, std::nullopt, ProjectID(1))},
         std::nullopt,
         {},
         "Add 0 Projects",
         false,
         "Zero KB needed"},
        {"shoots of no bytes",
         {shoot("A", {"/a/1.mov"}, 0)},
         1'000'000,
         {{"thm", 1}, {"lrf", 2}},
         "Add 1 Project",
         true,
         "Zero KB needed · 1 MB free · 3 unreadable files skipped"},
        {"one unreadable file",
         {},
         std::nullopt,
         {{"braw", 1}},
         "Add 0 Projects",
         false,
         "Zero KB needed · 1 unreadable file skipped"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ShownPage shown([&](ShownPage&) {
            ArchiveProposal proposal;
            // The trailing slash matters: filename() of such a path is empty, yet the heading
            // still has to read "Shuttle 1".
            proposal.root = "/media/editor/Shuttle 1/";
            proposal.shoots = test.shoots;
            // Agrees with none of the expected lines on purpose of the check: they all read "Zero
            // KB needed", so the figure must come from the ticked shoots and not from this field.
            proposal.studioBytesNeeded = 3'000'000;
            proposal.studioBytesFree = test.free;
            proposal.skipped = test.skipped;
            return proposal;
        });
        EXPECT_EQ(shown.page->heading->status(), "Shuttle 1");
        EXPECT_EQ(shown.page->add->text(), test.add);
        EXPECT_EQ(shown.page->add->isEnabled(), test.enabled);
        EXPECT_EQ(shown.page->cost->status(), test.cost);
    }
}

TEST(AddArchivePage, SpaceSwapsEachSelectedRowsChoice) {
    ShownPage shown(threeShoots);
    // One ticked and one unticked row, so a swap can be told from setting both to the same state.
    // The button still counts 2 afterwards; the cost shows that the set changed, to Beach's 0.4 GB
    // plus Market's 1 GB.
    shown.select({0, 1});
    QTest::keyClick(shown.page->table, Qt::Key_Space);
    EXPECT_FALSE(shown.ticked(0));
    EXPECT_TRUE(shown.ticked(1));
    EXPECT_TRUE(shown.ticked(2));
    EXPECT_EQ(shown.page->add->text(), "Add 2 Projects");
    EXPECT_EQ(shown.page->cost->status(), "1.4 GB needed · 120 GB free · 1 unreadable file skipped");
}

TEST(AddArchivePage, MergingUnchosenRowsGivesOneChosenSelectedRowInTheFirstsPlace) {
    ShownPage shown([](ShownPage& page) {
        ArchiveProposal proposal;
        proposal.root = "/media/editor/Shuttle 3";
        proposal.shoots = {shoot("Before", {page.file("0.mov")}, 10, shootDay(1)),
                           shoot("Harbour", {page.file("1.mov")}, 10, shootDay(2)),
                           shoot("Jun 3", {page.file("2.mov")}, 10, shootDay(2)),
                           shoot("Market", {page.file("3.mov"), page.file("4.mov")}, 10, shootDay(3))};
        return proposal;
    });
    // Unticks all three rows to be merged and leaves only "Before" chosen, so a tick on the merged
    // row can only come from the merge.
    for (const int row : {1, 2, 3}) shown.clickCheckBox(row);
    ASSERT_EQ(shown.page->add->text(), "Add 1 Project");

    // One row alone merges nothing.
    shown.select({1});
    QTest::keyClick(shown.page->table, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(shown.page->shoots.size(), 4U);

    shown.select({1, 2, 3});
    QTest::keyClick(shown.page->table, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(shown.page->table->model()->rowCount(), 2);
    // The merged row takes the name and place of the topmost selected row and holds all the files:
    // 1 + 1 + 2 = 4.
    EXPECT_EQ(shown.cell(1, name).toString(), "Harbour");
    EXPECT_EQ(shown.cell(1, files).toString(), "4");
    EXPECT_TRUE(shown.ticked(0));
    EXPECT_TRUE(shown.ticked(1));
    EXPECT_EQ(shown.page->add->text(), "Add 2 Projects");
    // The rows that were selected no longer exist as such, so the selection must be moved to the
    // merged row alone.
    const QModelIndexList selected = shown.page->table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
}

TEST(AddArchivePage, SplitCutsAtTheLongestPauseAndKeepsTheRowsChoice) {
    ShownPage shown([](ShownPage& page) {
        ArchiveProposal proposal;
        proposal.root = "/media/editor/Shuttle 4";
        ArchiveShoot twoDays = shoot("Island", {page.file("a.mov"), page.file("b.mov")}, 10);
        // shoot() gives every file the same time, so the two are set apart here, one entry per
        // file as before. The five days between them are the only pause, hence the only place to
        // cut.
        twoDays.times = {shootDay(1), shootDay(6)};
        proposal.shoots = {twoDays, shoot("Lone", {page.file("c.mov")}, 10, shootDay(2))};
        return proposal;
    });
    shown.select({1});
    shown.page->splitSelected();
    ASSERT_EQ(shown.page->shoots.size(), 2U) << "a single dated file is not split";

    // Renaming and unticking come before the split, so the checks below can see which half
    // inherits what: the first keeps the typed name, both keep the cleared tick. Lone moves from
    // row 1 to row 2, still ticked.
    shown.page->renamed(0, "Island Trip");
    shown.clickCheckBox(0);
    shown.select({0});
    QTest::mouseClick(shown.page->split, Qt::LeftButton);
    ASSERT_EQ(shown.page->table->model()->rowCount(), 3);
    EXPECT_EQ(shown.cell(0, name).toString(), "Island Trip");
    // The second half's name is chosen by the page, so the test only requires that table and
    // shoots agree on it and that it differs from the first half's.
    EXPECT_EQ(shown.cell(1, name).toString().toStdString(), shown.page->shoots[1].name);
    EXPECT_NE(shown.cell(1, name).toString(), "Island Trip");
    EXPECT_FALSE(shown.ticked(0));
    EXPECT_FALSE(shown.ticked(1));
    EXPECT_TRUE(shown.ticked(2));
    const QModelIndexList selected = shown.page->table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 0);
}

TEST(AddArchivePage, ANameTypedButNotCommittedIsUsedByAdd) {
    ShownPage shown(threeShoots);
    AddArchivePage& page = *shown.page;
    QTableView& table = *page.table;

    // A cleared name keeps the one before.
    table.edit(table.model()->index(2, name));
    // indexWidget returns the editor that edit() has just opened on the cell, and the cast gives
    // null if it is not a line edit.
    auto* field = qobject_cast<QLineEdit*>(table.indexWidget(table.model()->index(2, name)));
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(shown.cell(2, name).toString(), "Market");
    // Return ends the edit only; it must not finish the page too.
    EXPECT_FALSE(shown.done);

    table.edit(table.model()->index(0, name));
    field = qobject_cast<QLineEdit*>(table.indexWidget(table.model()->index(0, name)));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "Harbour Day");
    // No Return was sent, so the editor is still open here. click() moves no focus, unlike a
    // user's mouse click, so the page itself has to take over the typed text before it adds.
    page.add->click();

    ASSERT_TRUE(processEventsUntil([&] { return shown.done == 1; }));
    ASSERT_EQ(shown.added.size(), 1U);
    ASSERT_EQ(shown.added[0].size(), 2U);
    EXPECT_EQ(shown.added[0][0].name, "Harbour Day");
    EXPECT_EQ(shown.added[0][1].name, "Market");
    // Beach is absent because its row was unticked, while "Day 1" was there from the start.
    EXPECT_EQ(shown.storedProjects(), (std::vector<std::string>{"Day 1", "Harbour Day", "Market"}));
    EXPECT_FALSE(page.add->isEnabled());
}

TEST(AddArchivePage, AFailedAddHandsOverTheProjectsItMadeAndOffersTheRest) {
    ShownPage shown(threeShoots);
    AddArchivePage& page = *shown.page;
    std::vector<std::vector<std::string>> asked;
    // Built once so that the command can throw the very error from which the expected text is
    // worked out with userMessage below.
    const std::exception_ptr full = std::make_exception_ptr(
        std::filesystem::filesystem_error("full", std::make_error_code(std::errc::no_space_on_device)));
    // As the command is described: it stops at its first failure and keeps
    // the projects it made before it.
    page.addProjectsCommand = [&](Studio& studio, const AddArchivePage::NamedShoots& named) {
        std::vector<std::string> names;
        for (const auto& [shootName, paths] : named) names.push_back(shootName);
        asked.push_back(names);
        // The first call makes Harbour and then throws, so it returns nothing to the page; the
        // page has to find out by other means that Harbour exists. The second call succeeds.
        if (asked.size() > 1) return std::vector<Project>{createProject(studio, named[0].first, {}, false)};
        createProject(studio, named[0].first, {}, false);
        std::rethrow_exception(full);
    };
    QTest::mouseClick(page.add, Qt::LeftButton);

    ASSERT_TRUE(processEventsUntil([&] { return !shown.added.empty(); }));
    ASSERT_EQ(shown.added[0].size(), 1U);
    EXPECT_EQ(shown.added[0][0].name, "Harbour");
    EXPECT_EQ(shown.done, 0);
    EXPECT_EQ(page.cost->status(), QString::fromStdString(userMessage(full)));
    // Harbour now counts as already in a project, just like Beach, and so is unticked. Market
    // keeps its tick and is the one project still on offer.
    EXPECT_FALSE(shown.ticked(0));
    EXPECT_EQ(shown.cell(0, note).toString(), "in Harbour");
    EXPECT_EQ(page.shoots[0].alreadyIn, shown.added[0][0].id);
    EXPECT_TRUE(shown.ticked(2));
    EXPECT_EQ(page.add->text(), "Add 1 Project");
    EXPECT_TRUE(page.add->isEnabled());

    // Add again makes only what is left.
    QTest::mouseClick(page.add, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return shown.done == 1; }));
    ASSERT_EQ(asked.size(), 2U);
    // Harbour is not asked for again, so the store below holds it once.
    EXPECT_EQ(asked[1], std::vector<std::string>{"Market"});
    EXPECT_EQ(shown.storedProjects(), (std::vector<std::string>{"Day 1", "Harbour", "Market"}));
}

TEST(AddArchivePage, CancelOnlySaysItIsDone) {
    ShownPage shown(threeShoots);
    QTest::mouseClick(shown.page->cancelButton, Qt::LeftButton);
    EXPECT_EQ(shown.done, 1);
    // Something that must not happen cannot be waited for, so the test lets time pass first and
    // then checks that nothing was added or stored.
    settle(50);
    EXPECT_TRUE(shown.added.empty());
    EXPECT_EQ(shown.storedProjects(), std::vector<std::string>{"Day 1"});
}

} // namespace
} // namespace tarnix
