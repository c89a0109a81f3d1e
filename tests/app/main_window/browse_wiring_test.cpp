/*
 * Sends mode changes, typed text, clicks and the back key through the main view and checks which
 * browse state, view and focus come of them. BrowseWorkArea joins the view to a studio on its own
 * thread and wraps the search command, so that a test can tell a mode change that searches from
 * one that only narrows what is shown. Answers come back from that thread, so a test settles or
 * waits before it reads any result. The toolbar test builds a whole window controller instead,
 * since the segmented control belongs to its toolbar.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <QtTest/QtTest>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/areas_toolbar.h"
#include "app/areas_view_controller.h"
#include "app/browse/browse_fixture.h"
#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/browse/words_view.h"
#include "app/keys/key_chord.h"
#include "app/kit/segmented_control.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "store/projects.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// A main view over a real studio with one project in search, whose
// searches are recorded; the explore commands answer from what the test
// puts in place of the studio's.
struct BrowseWorkArea {
    // Declared first because the initialisers below use its thread, store and link. Members are
    // destroyed in reverse order, so the view goes before the studio it is linked to.
    testing::StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    std::unique_ptr<MainViewController> owned = std::make_unique<MainViewController>(*service.link);
    MainViewController& main = *owned;
    ExploreFlow& flow = *testing::probe(main).explore();
    ExploreViews& explore = flow.explore;

    std::mutex mutex;
    std::vector<SearchRequest> asked;
    // Takes the search command while it is still the original one. The constructor body then
    // installs the wrapper, which forwards here; read after that, it would hold the wrapper and
    // call itself without end.
    std::function<SearchAnswer(Studio&, const SearchRequest&)> real = testing::probe(main).search()->command();

    BrowseWorkArea() {
        // The lock covers the recording alone and is released before the real search runs, so
        // searches() on the test's thread never waits for a whole search to finish.
        testing::probe(main).search()->setCommand([this](Studio& studio, const SearchRequest& ask) {
            {
                const std::lock_guard lock(mutex);
                asked.push_back(ask);
            }
            return real(studio, ask);
        });
        main.resize(1300, 860);
        main.show();
        QApplication::processEvents();
        std::vector<Project> projects = service.thread.run([this] { return tarnix::projects(*service.store); });
        // The first project has to be copied out before the next line moves the vector away.
        probe(main).projects().current = projects.front();
        probe(main).projects().set(std::move(projects));
        settle();
    }

    // Waits for an empty job on the studio's thread before the members go. The recording command
    // captures this object, and its mutex, list and forwarded command are destroyed before the
    // view and the service are.
    ~BrowseWorkArea() {
        service.thread.run([] {});
    }

    std::size_t searches() {
        const std::lock_guard lock(mutex);
        return asked.size();
    }

    void settle() { service.drain(); }
};

TEST(ExploreModes, LeavingWordsEmptiesTheFieldAndSearchesAgain) {
    BrowseWorkArea shown;
    shown.main.setBrowse(Browse::words);
    shown.settle();
    EXPECT_EQ(testing::probe(shown.main).queryField()->placeholderString(), "Find in what was said");
    // Counted once the switch to words has settled, so that a search made by the switch itself is
    // not charged to the typing.
    const std::size_t before = shown.searches();
    testing::probe(shown.main).queryField()->textView->setFocus();
    QTest::keyClicks(testing::probe(shown.main).queryField()->textView, "rings");
    shown.settle();
    // Typing in words narrows the words and searches nothing.
    EXPECT_EQ(shown.explore.words->finding, "rings");
    EXPECT_EQ(probe(shown.main).state().browse, Browse::words);
    EXPECT_EQ(shown.searches(), before);

    shown.main.setBrowse(Browse::results);
    shown.settle();
    EXPECT_EQ(testing::probe(shown.main).queryField()->text(), "");
    EXPECT_EQ(shown.explore.words->finding, "");
    EXPECT_EQ(testing::probe(shown.main).queryField()->placeholderString(), "Search");
    // One search in all: emptying the field and changing the mode must not each start their own.
    EXPECT_EQ(shown.searches(), before + 1);
}

TEST(ExploreModes, TheToolbarSegmentPicksItsMode) {
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    controller.window().show();
    QApplication::processEvents();
    MainViewController& main = controller.areas()->main;
    SegmentedControl& control = *controller.areasToolbar()->browseControl;
    // The index is signed because the loop ends by going below zero, which an unsigned one cannot
    // do. It serves both the control and allBrowseModes, so their orders have to agree.
    for (int index = int(allBrowseModes.size()) - 1; index >= 0; --index) {
        control.segment(index).click();
        QApplication::processEvents();
        EXPECT_EQ(probe(main).state().browse, allBrowseModes[std::size_t(index)]);
        EXPECT_EQ(control.selectedSegment(), index);
    }
}

// The back key ("general.back", Escape) closes an open group; with no group
// open it leaves the groups alone and lets the key go on.
TEST(GroupsMode, TheBackKeyClosesTheOpenGroup) {
    BrowseWorkArea shown;
    // Put in place before the switch to groups, so that the load answers with these two groups:
    // "Vows" at index 0 with two entries and "Cake" at index 1 with one.
    shown.flow.commands.lookAlikes = [](Studio&, ProjectID) {
        return std::vector<LookAlikeGroup>{testing::group("Vows", {1, 2}), testing::group("Cake", {3})};
    };
    shown.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.main, testing::patienceMs));
    shown.main.setBrowse(Browse::groups);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown.explore.loading; }));
    GroupsView& groups = *shown.explore.groups;
    // Calls the action handler directly to get at its result: true means that the key was used,
    // false that it may go on to whatever else wants it.
    const auto back = [&] {
        const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        return probe(shown.main).keys().performAction("general.back", *KeyChord::parse("esc"), escape);
    };
    QTest::keyClick(groups.collection, Qt::Key_Return);
    ASSERT_TRUE(shown.explore.openGroup);
    EXPECT_EQ(probe(shown.main).state().focus, MainViewController::Focus::grid);

    EXPECT_TRUE(back());
    EXPECT_FALSE(shown.explore.openGroup);
    EXPECT_TRUE(groups.isVisible());
    EXPECT_FALSE(shown.explore.groupHeader->isVisible());
    EXPECT_TRUE(groups.collection->hasFocus());
    // Still on "Vows", the group that Return opened, so closing a group does not lose the place in
    // the list.
    EXPECT_EQ(groups.selectedIndex(), 0);

    EXPECT_FALSE(back());
    EXPECT_FALSE(shown.explore.openGroup);
    EXPECT_TRUE(groups.isVisible());
    EXPECT_EQ(probe(shown.main).state().browse, Browse::groups);
}

} // namespace
} // namespace tarnix
