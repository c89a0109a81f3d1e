/*
 * Checks saving, listing, renaming, deleting and reopening searches through the menus and the
 * naming pop-over of a search area. A change goes from the pop-over or a menu item to the studio
 * on its own thread; the area then reloads its list, and the menu and the chip follow that list.
 * Answers come back through the event loop, so tests wait with processEventsUntil before they
 * look. Recent queries take another path: they are kept in the user defaults, which the fixture
 * clears of them before each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "actions_fixture.h"
#include "app/kit/chip.h"
#include "app/kit/user_defaults.h"
#include "app/search/saved_search_flow.h"
#include "app/search/saved_search_namer.h"
#include "core/search/saved_search_commands.h"
#include "core/studio/user_message.h"
#include "search_fixture.h"
#include "store/saved_searches.h"

namespace tarnix {
namespace {

using testing::itemTitled;
using testing::processEventsUntil;
using testing::SearchArea;
using testing::titles;

// A search area with a clip of camera A and no recent queries.
struct SavingArea : testing::ShippedKeymap, SearchArea {
    // The keymap is the first base, so it is in place before the search area is built.
    SavingArea() {
        userDefaults()->remove("recentQueries");
        addClip("A.mov", 2, "A");
        loadProjects();
    }

    // This and stored() run on the service's thread and go past the search area, so a test can set
    // what is kept, or read it, apart from what the area shows.
    void store(const std::string& name, const std::string& query) {
        service.thread.run([&] { tarnix::saveSearch(*service.studio, name, query); });
    }
    std::vector<SavedSearch> stored() {
        return service.thread.run([&] { return savedSearches(*service.store); });
    }
    void reload() {
        // The list is emptied first, or the old one could satisfy the wait before the new one
        // arrives. The wait is for a count, so with nothing stored it ends at once.
        saved.savedSearches.clear();
        saved.reloadSavedSearches();
        const std::size_t count = stored().size();
        EXPECT_TRUE(processEventsUntil([&] { return saved.savedSearches.size() == count; }));
    }
    QString chipText() const {
        // There is no chip view while no saved search matches, so an empty text stands for no
        // chip.
        const Chip* chip = saved.savedChipView();
        return chip != nullptr ? chip->text->text() : QString();
    }
};

TEST(SavedSearches, SavingAnEmptyQueryAsksForOneAndOpensNothing) {
    SavingArea window;
    // Spaces and a tab count as an empty query, so the status line asks for one and no pop-over is
    // made.
    window.field.setText(" \t ");
    const std::unique_ptr<QMenu> menu = window.saved.savedSearchesMenu();
    itemTitled(*menu, "Save Search…")->trigger();
    EXPECT_EQ(window.host.status, "type a search to save");
    EXPECT_EQ(window.saved.namerPopover, nullptr);
}

TEST(SavedSearches, TheNamerProposesTheQuerysStartAndShowsTheStudiosRefusalUnderItsField) {
    SavingArea window;
    window.store("Dusk", "sunset");
    window.reload();
    // Ten times six characters make 60. The proposed name is the first 40 of them: "beach " six
    // times and then "beac".
    const QString query = QString("beach ").repeated(10);
    ASSERT_EQ(query.size(), 60);
    window.field.setText(query);
    window.saved.saveSearch();
    ASSERT_NE(window.saved.namer, nullptr);
    SavedSearchNamer& namer = *window.saved.namer;
    ASSERT_TRUE(processEventsUntil([&] { return namer.isVisible(); }));
    EXPECT_EQ(namer.heading->text(), "Save Search");
    EXPECT_EQ(namer.field->text(), query.left(40));
    EXPECT_EQ(namer.field->selectedText(), query.left(40)) << "typing replaces it";
    EXPECT_TRUE(namer.field->hasFocus());
    EXPECT_EQ(namer.field->placeholderText(), "Name");

    // The studio is asked directly for a name it refuses, which gives the sentence to expect in
    // the pop-over. "dusk" clashes with the stored "Dusk", so case does not tell names apart. An
    // empty string would mean the name was accepted, and the test stops there.
    const std::string refusal = window.service.thread.run([&] {
        try {
            tarnix::saveSearch(*window.service.studio, "dusk", "x");
        } catch (...) {
            return userMessage(std::current_exception());
        }
        return std::string();
    });
    ASSERT_FALSE(refusal.empty());
    QTest::keyClicks(namer.field, "dusk");
    QTest::keyClick(namer.field, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return namer.message->isVisible(); }));
    EXPECT_EQ(namer.message->text().toStdString(), refusal);
    EXPECT_GE(namer.message->width(), namer.message->fontMetrics().horizontalAdvance(namer.message->text()))
        << "the whole sentence shows";
    EXPECT_LE(namer.message->geometry().right(), namer.rect().right()) << "inside the pop-over";
    EXPECT_TRUE(window.saved.namerPopover->isVisible()) << "it stays open";
    EXPECT_EQ(namer.field->text(), "dusk");
    // With committing false again the next Return is heard, so the refused name can be corrected
    // in place.
    EXPECT_FALSE(namer.committing);
    EXPECT_EQ(window.stored().size(), 1U);

    // A corrected name, Return twice in a row: one search kept.
    int commits = 0;
    // The real commit is kept and called from the counting one, so the studio still answers and
    // the pop-over can close.
    const SavedSearchNamer::Commit real = namer.onCommit;
    namer.onCommit = [&](const QString& name, auto answer) {
        ++commits;
        real(name, answer);
    };
    namer.field->setText("Beach walk");
    QTest::keyClick(namer.field, Qt::Key_Return);
    // This Return follows with no wait between, before the first has been answered, and must not
    // start a second commit.
    QTest::keyClick(namer.field, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.saved.namerPopover == nullptr; }));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(window.host.status, "saved Beach walk");
    const std::vector<SavedSearch> stored = window.stored();
    ASSERT_EQ(stored.size(), 2U);
    // The 60 characters end in a space, so the stored query has 59.
    EXPECT_EQ(stored.back().query, query.trimmed().toStdString());
    EXPECT_TRUE(window.field.textView->hasFocus()) << "the field takes the keyboard back";

    // The studio tells of the change; the area reloads and shows the chip.
    window.field.setText(" " + query.trimmed() + " ");
    ASSERT_TRUE(processEventsUntil([&] { return window.saved.savedSearches.size() == 2; }));
    window.flow.runSearch(true);
    EXPECT_EQ(window.chipText(), "Beach walk");
    EXPECT_EQ(window.saved.savedChipView()->toolTip(), "Saved search");
    EXPECT_EQ(window.saved.savedChipView()->height(), 22);
}

TEST(SavedSearches, EscapeTheSearchChordAndAClickOutsideCloseTheNamerWithoutCommitting) {
    SavingArea window;
    window.frame.activateWindow();
    window.field.setText("camera:A");
    enum class Way { escape, searchChord, clickOutside };
    for (const Way way : {Way::escape, Way::searchChord, Way::clickOutside}) {
        // Each round opens a namer of its own, since the last one was closed with its pop-over;
        // the reference has to be taken again.
        window.saved.saveSearch();
        SavedSearchNamer& namer = *window.saved.namer;
        ASSERT_TRUE(processEventsUntil([&] { return namer.isVisible(); }));
        ASSERT_NE(dynamic_cast<OverlayRootView*>(&namer), nullptr) << "an overlay's root";
        bool committed = false;
        // Replaces the real commit before any key or click is sent. It only notes that it was
        // called, so a commit by mistake would show in the flag.
        namer.onCommit = [&](const QString&, auto) { committed = true; };
        if (way == Way::clickOutside)
            QTest::mouseClick(&window.strip, Qt::LeftButton, {}, QPoint(5, 5));
        else if (way == Way::searchChord)
            QTest::keyClick(namer.field, Qt::Key_F, Qt::ControlModifier);
        else
            QTest::keyClick(namer.field, Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return window.saved.namerPopover == nullptr; })) << int(way);
        EXPECT_FALSE(committed);
        // The keyboard may come back to the search field some events after the pop-over has gone,
        // so it gets a wait of its own.
        EXPECT_TRUE(processEventsUntil([&] { return window.field.textView->hasFocus(); })) << int(way);
        EXPECT_EQ(window.field.text(), "camera:A") << "the chord types nothing";
    }
    EXPECT_TRUE(window.stored().empty());
}

TEST(SavedSearches, TheNamerWithoutACommitEndsAtReturn) {
    // With no onCommit set nobody would answer, so Return has to end in onDone straight away and
    // must not leave committing set.
    SavedSearchNamer namer("Rename Saved Search", "Dusk");
    int done = 0;
    namer.onDone = [&] { ++done; };
    namer.show();
    QTest::keyClick(namer.field, Qt::Key_Return);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(namer.committing);
    EXPECT_TRUE(namer.message->isHidden());
}

TEST(SavedSearches, TheChipShowsWhileTheTrimmedQueryIsASavedOneCaseCounting) {
    SavingArea window;
    window.store("Cam A", "camera:A");
    window.reload();
    struct Case {
        const char* query;
        const char* chip;
    };
    // White space at the ends is ignored, while letter case and further words count. An empty
    // string stands for no chip; Qt treats a null QString as equal to an empty one, so chipText
    // fits the comparison.
    const Case cases[] = {
        {" camera:A ", "Cam A"}, {"camera:A\t", "Cam A"}, {"Camera:A", ""}, {"camera:A beach", ""}, {"", ""}};
    for (const Case& c : cases) {
        window.field.setText(c.query);
        window.flow.runSearch(true);
        EXPECT_EQ(window.chipText(), QString(c.chip)) << c.query;
        const std::optional<SavedSearch> matching = window.saved.savedSearchMatchingQuery();
        EXPECT_EQ(matching ? matching->name : "", c.chip) << c.query;
    }
}

TEST(SavedSearches, TheMenuListsSavedThenRecentSearches) {
    SavingArea window;
    SavedSearchFlow::recordRecentQuery("dog");
    // Recorded last, "beach" is listed before "dog".
    SavedSearchFlow::recordRecentQuery("beach");
    EXPECT_EQ(
        titles(*window.saved.savedSearchesMenu()),
        (QStringList{"Saved Searches", "No saved searches", "Save Search…", "---", "Recent Searches", "beach", "dog"}));
    const std::unique_ptr<QMenu> empty = window.saved.savedSearchesMenu();
    EXPECT_EQ(empty->title(), "Search");
    EXPECT_FALSE(itemTitled(*empty, "Saved Searches")->isEnabled());
    EXPECT_FALSE(itemTitled(*empty, "No saved searches")->isEnabled());

    window.store("Dusk", "sunset");
    window.store("Tom & Ana", "person:Tom person:Ana");
    window.reload();
    const std::unique_ptr<QMenu> menu = window.saved.savedSearchesMenu();
    // Qt takes a single ampersand in an item's text as the mark of a mnemonic letter, so a name
    // that holds one is doubled to show as written.
    EXPECT_EQ(titles(*menu), (QStringList{"Saved Searches", "Dusk", "Tom && Ana", "Save Search…", "Edit Saved Searches",
                                          "---", "Recent Searches", "beach", "dog"}));
    EXPECT_EQ(itemTitled(*menu, "Dusk")->toolTip(), "sunset");
    const QMenu* edit = itemTitled(*menu, "Edit Saved Searches")->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(titles(*edit), (QStringList{"Dusk", "Tom && Ana"}));
    EXPECT_EQ(titles(*edit->actions().front()->menu()), (QStringList{"Rename…", "Delete"}));
    for (const QAction* action : menu->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

TEST(SavedSearches, RenamingAndDeletingGoThroughTheStudioAndTheChipFollowsTheReloads) {
    SavingArea window;
    window.store("Dusk", "sunset");
    window.store("Cam A", "camera:A");
    window.reload();
    window.field.setText("camera:A");
    window.flow.runSearch(true);
    ASSERT_EQ(window.chipText(), "Cam A");

    std::unique_ptr<QMenu> menu = window.saved.savedSearchesMenu();
    // The submenus hang on menu, which therefore has to stay alive for as long as camA is used.
    QMenu* camA = itemTitled(*itemTitled(*menu, "Edit Saved Searches")->menu(), "Cam A")->menu();
    itemTitled(*camA, "Rename…")->trigger();
    ASSERT_NE(window.saved.namer, nullptr);
    SavedSearchNamer& namer = *window.saved.namer;
    EXPECT_EQ(namer.heading->text(), "Rename Saved Search");
    EXPECT_EQ(namer.field->text(), "Cam A");
    namer.field->setText("Camera A");
    QTest::keyClick(namer.field, Qt::Key_Return);
    // No search is run after the rename: the reload alone has to give the chip its new name.
    ASSERT_TRUE(processEventsUntil([&] { return window.chipText() == "Camera A"; }));
    EXPECT_EQ(window.saved.namerPopover, nullptr);
    EXPECT_EQ(window.host.status, "") << "a rename says nothing";

    // A menu keeps the names it was made with, so a new one is needed to find "Camera A".
    menu = window.saved.savedSearchesMenu();
    camA = itemTitled(*itemTitled(*menu, "Edit Saved Searches")->menu(), "Camera A")->menu();
    itemTitled(*camA, "Delete")->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return window.host.status == "deleted Camera A"; }));
    // The status and the reloaded list may arrive at different times, and the chip follows the
    // list, so both are awaited.
    ASSERT_TRUE(processEventsUntil([&] { return window.saved.savedSearches.size() == 1; }));
    EXPECT_EQ(window.chipText(), "");
    EXPECT_EQ(window.saved.savedChipView(), nullptr);

    // An item whose search has gone does nothing.
    QAction gone("Camera A");
    // No stored search has the id 999. As nothing should happen there is nothing to wait for, and
    // the 50 ms below give a stray change time to reach the store.
    gone.setData(QVariant::fromValue(qint64(999)));
    window.saved.deleteSavedSearch(gone);
    window.saved.renameSavedSearch(gone);
    EXPECT_EQ(window.saved.namerPopover, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(window.stored().size(), 1U);
}

TEST(SavedSearches, RecentQueriesKeepEightNewestFirstWithoutRepeats) {
    SavingArea window;
    // Trimmed, the third entry is "one" again, so it moves to the front and is not listed twice.
    // The two blank ones are not recorded.
    for (const char* query : {"one", "two", " one\t", "", "  "}) SavedSearchFlow::recordRecentQuery(query);
    EXPECT_EQ(SavedSearchFlow::recentQueries(), (QStringList{"one", "two"}));
    // q3 to q9 add seven to the two already there, nine for eight places. "one" was recorded again
    // after "two", so "two" is the oldest and drops out.
    for (int k = 3; k <= 9; ++k) SavedSearchFlow::recordRecentQuery(QString("q%1").arg(k));
    const QStringList recent = SavedSearchFlow::recentQueries();
    EXPECT_EQ(recent.size(), 8);
    EXPECT_EQ(recent.front(), "q9");
    EXPECT_EQ(recent.back(), "one") << "the ninth pushed out the oldest";
    EXPECT_FALSE(recent.contains("two"));
}

TEST(SavedSearches, OpeningARecentOrSavedSearchRunsItEvenWhenItIsOnShow) {
    SavingArea window;
    window.store("Cam A", "camera:A");
    window.reload();
    SavedSearchFlow::recordRecentQuery("camera:A");
    // "beach" goes in last so that "camera:A" is not at the front. If opening it recorded it, it
    // would move up and the comparison with this list would fail.
    SavedSearchFlow::recordRecentQuery("beach");
    const QStringList recent = SavedSearchFlow::recentQueries();
    window.field.setText("camera:A");
    window.flow.runSearch(true);
    ASSERT_TRUE(processEventsUntil([&] { return window.flow.shownQuery() == QString("camera:A"); }));
    window.field.textView->setFocus();

    for (const char* title : {"camera:A", "Cam A"}) {
        // The field holds this very query already, so its text proves nothing. One more ask than
        // before shows that the search ran again.
        const std::size_t asks = window.asks().size();
        const std::unique_ptr<QMenu> menu = window.saved.savedSearchesMenu();
        itemTitled(*menu, title)->trigger();
        EXPECT_EQ(window.field.text(), "camera:A");
        ASSERT_TRUE(processEventsUntil([&] { return window.asks().size() == asks + 1; })) << title;
        EXPECT_FALSE(window.field.textView->hasFocus()) << title;
        EXPECT_EQ(SavedSearchFlow::recentQueries(), recent) << "opening records nothing";
    }
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.selectedIndex() == 0; }));

    QAction notText("x");
    // QVariant could turn this number into text, yet an item that does not hold a string must
    // start no search.
    notText.setData(QVariant::fromValue(qint64(1)));
    const std::size_t asks = window.asks().size();
    window.saved.openRecentSearch(notText);
    QTest::qWait(50);
    EXPECT_EQ(window.asks().size(), asks);
}

TEST(SavedSearches, TheMagnifierPopsTheMenuUpUnderTheField) {
    SavingArea window;
    window.frame.activateWindow();
    // The press alone opens the menu, without a release. The call must return with the menu up, or
    // the checks below would not be reached while it is open.
    QTest::mousePress(window.field.magnifier, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(window.saved.shownMenu, nullptr);
    QMenu& menu = *window.saved.shownMenu;
    ASSERT_TRUE(processEventsUntil([&] { return menu.isVisible(); }));
    // The menu's top left corner belongs 4 below the field's bottom left one, in screen
    // coordinates because a pop-up's position is given in them.
    const QPoint corner = window.field.mapToGlobal(QPoint(0, window.field.height() + 4));
    EXPECT_EQ(menu.pos(), corner);
    menu.close();
}

} // namespace
} // namespace tarnix
