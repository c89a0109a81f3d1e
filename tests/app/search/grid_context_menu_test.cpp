/*
 * Checks the menu a secondary click opens on a cell of the result grid: when it comes up, which
 * items and chords it lists, and what an item does once triggered. The menu is reached in two
 * ways. rightClick sends a context menu event to the grid's view and reads the popup that appears,
 * while itemMenu(row) builds the menu directly without showing it. Either way itemsOf flattens it
 * to strings, so that one comparison covers titles, chords, separators and their order. Tests that
 * need certain takes, rejects or clip names first replace the fixture's results through
 * setResults.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "actions_fixture.h"

namespace tarnix {
namespace {

using testing::ActionsArea;
using testing::clipOf;
using testing::processEventsUntil;
using testing::resultOf;
using testing::shotOf;

// What a person reads in a menu: titles with their chords, "-" for a
// separator.
std::vector<std::string> itemsOf(const QMenu& menu) {
    std::vector<std::string> items;
    for (const QAction* item : menu.actions()) {
        if (item->isSeparator()) {
            items.emplace_back("-");
            continue;
        }
        // NativeText spells a chord as the platform does, so the expected "Ctrl+R" holds where Qt
        // writes modifiers as words. Two blanks part title and chord; an item without a chord is
        // its title alone.
        const QString keys = item->shortcut().toString(QKeySequence::NativeText);
        items.push_back((keys.isEmpty() ? item->text() : item->text() + "  " + keys).toStdString());
    }
    return items;
}

// A result whose clip file has that name, with `takes` folded takes; the
// shots are rejected as the flags say, the result's own first.
ShotResult resultWithTakes(const std::string& filename, std::vector<bool> rejected) {
    const Clip clip = clipOf(1, MediaKind::video, filename);
    ShotResult result = resultOf(shotOf(10, clip), clip);
    // The flags must hold at least one entry, as the first is read unconditionally.
    result.shot.rejected = rejected[0];
    // Flags {true, false, true} give a rejected shot 10 with two takes folded in: 11, not
    // rejected, and 12, rejected. All share the one clip.
    for (std::size_t take = 1; take < rejected.size(); ++take) {
        ShotResult folded = resultOf(shotOf(10 + std::int64_t(take), clip), clip);
        folded.shot.rejected = rejected[take];
        result.takes.push_back(folded);
    }
    return result;
}

// Right-clicks the grid at a point of its view; answers the items of the
// menu that opened, closing it, or nothing when none did.
std::optional<std::vector<std::string>> rightClick(ActionsArea& window, QPoint at,
                                                   std::vector<std::string>* events = nullptr) {
    std::optional<std::vector<std::string>> seen;
    // A timer finds the menu whether it runs an event loop of its own inside sendEvent or is only
    // shown and left to the wait below, since timeouts are delivered in both.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = itemsOf(*menu);
            if (events) events->push_back("menu");
            // Closing also ends a loop the menu may be running, without which sendEvent would not
            // return.
            menu->close();
        }
    });
    watch.start(10);
    QWidget* viewport = window.grid.collectionView->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    // Leaves time for about three ticks of the watch; if none of them meets a popup, `seen` stays
    // empty and tells the caller that no menu opened.
    QTest::qWait(30);
    return seen;
}

TEST(GridContextMenu, ASecondaryClickSelectsTheCellBeforeItsMenuOpensAndNoneOpensBetweenCells) {
    ActionsArea window;
    std::vector<std::string> events;
    // The grid's callbacks and rightClick write to the same list, so the order of selection and
    // menu is compared, not just that each took place.
    window.grid.onPicked = [&] { events.push_back("picked"); };
    window.grid.onSelect = [&](const std::optional<ShotResult>&) { events.push_back("select"); };
    const QRect third = window.grid.collectionView->itemRect(2);

    ASSERT_TRUE(rightClick(window, third.center(), &events));
    EXPECT_EQ(events, (std::vector<std::string>{"picked", "select", "menu"}));
    EXPECT_EQ(window.grid.selectedIndex(), 2);

    // Again on the chosen cell: the menu only.
    events.clear();
    ASSERT_TRUE(rightClick(window, third.center(), &events));
    EXPECT_EQ(events, std::vector<std::string>{"menu"});

    events.clear();
    // Six pixels past the cell's last column lies in the gap before the next cell. A miss there
    // must also leave the earlier selection alone.
    EXPECT_FALSE(rightClick(window, {third.right() + 6, third.center().y()}, &events));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(window.grid.selectedIndex(), 2);
}

TEST(GridContextMenu, ItemsFollowTheTakesTheirRejectsAndTheClipsName) {
    ActionsArea window;
    struct Case {
        std::string filename;
        std::vector<bool> rejected;
        std::vector<std::string> items;
    };
    // Counts include the result itself, so three flags read "Show 3 Takes", and a single flag
    // drops that item. One take not yet rejected is enough for "Reject All 3"; only a fully
    // rejected group offers to unreject. The last case has no extension to cut off.
    const Case cases[] = {
        {"A001_C002_0412.mov",
         {false},
         {"Add to Stack  E", "More Like This  Ctrl+Shift+M", "Reject  X", "-",
          "Show A001_C002_0412 in File Manager  Ctrl+R"}},
        {"A001_C002_0412.mov",
         {true, true, true},
         {"Add to Stack  E", "More Like This  Ctrl+Shift+M", "Unreject All 3  X", "Show 3 Takes  T", "-",
          "Show A001_C002_0412 in File Manager  Ctrl+R"}},
        {"A001_C002_0412.mov",
         {true, false, true},
         {"Add to Stack  E", "More Like This  Ctrl+Shift+M", "Reject All 3  X", "Show 3 Takes  T", "-",
          "Show A001_C002_0412 in File Manager  Ctrl+R"}},
        {"A001_C002_0412",
         {false},
         {"Add to Stack  E", "More Like This  Ctrl+Shift+M", "Reject  X", "-",
          "Show A001_C002_0412 in File Manager  Ctrl+R"}},
    };
    for (const Case& c : cases) {
        window.grid.setResults({resultWithTakes(c.filename, c.rejected)}, EmptyStateView::NoMatch{}, true);
        const std::unique_ptr<QMenu> menu = window.grid.itemMenu(0);
        ASSERT_TRUE(menu);
        EXPECT_EQ(itemsOf(*menu), c.items) << c.filename;
    }
    EXPECT_FALSE(window.grid.itemMenu(1)) << "outside the results";
}

TEST(GridContextMenu, ChordsFollowTheKeymapInForceWhenTheMenuIsBuilt) {
    ActionsArea window;
    window.grid.setResults({resultWithTakes("A001.mov", {false, false})}, EmptyStateView::NoMatch{}, true);
    KeymapCenter& keys = KeymapCenter::shared();
    // The results were set before these bindings and the menu is built after them, so the new
    // chords can only come from a keymap read at build time.
    ASSERT_TRUE(keys.bind({*KeyBinding::parse("cmd+k@grid")}, "shot.reject").empty());
    ASSERT_TRUE(keys.bind({}, "shot.takes").empty());
    // A chord bound for the viewer only is no hint in the grid.
    ASSERT_TRUE(keys.bind({*KeyBinding::parse("q@viewer")}, "stack.add").empty());
    EXPECT_EQ(itemsOf(*window.grid.itemMenu(0)),
              (std::vector<std::string>{"Add to Stack", "More Like This  Ctrl+Shift+M", "Reject All 2  Ctrl+K",
                                        "Show 2 Takes", "-", "Show A001 in File Manager  Ctrl+R"}));
}

TEST(GridContextMenu, ChoosingAnItemActsOnTheClickedResult) {
    ActionsArea window;
    const QRect fourth = window.grid.collectionView->itemRect(3);
    ASSERT_TRUE(rightClick(window, fourth.center()));
    const ShotID clicked = window.grid.results()[3].shot.id;
    const std::unique_ptr<QMenu> menu = window.grid.itemMenu(3);
    // Index 1 is "More Like This" and the last action is the file manager item, so a change in the
    // menu's order has to be followed here.
    menu->actions()[1]->trigger();
    EXPECT_EQ(window.field.text().toStdString(), "beach like:" + std::to_string(clicked.raw));

    window.grid.itemMenu(3)->actions().back()->trigger();
    EXPECT_EQ(window.host.reveals, 1) << "the file manager is the window's";

    // A callback the window has not set does nothing.
    window.grid.rowActions.onRevealInFinder = nullptr;
    window.grid.itemMenu(3)->actions().back()->trigger();
    EXPECT_EQ(window.grid.selectedIndex(), 3);
}

} // namespace
} // namespace tarnix
