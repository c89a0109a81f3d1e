#pragma once

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_fixture.h"
#include "app/keys/keymap_center.h"
#include "app/kit/status_line.h"
#include "app/main_window/search_window.h"
#include "core/selects/shots_between.h"
#include "core/stacks/stack_commands.h"
#include "store/stacks.h"
#include "support/work_area_probe.h"

namespace tarnix::testing {

// The shipped keymap, made before the window that reads it.
struct ShippedKeys {
    ShippedKeys() { loadShippedKeymap(); }
};

// A whole work area (grid, viewer, drawer) over a real studio, its project
// current and in the drawer, with clips of one-second shots along "beach".
struct KeepWindow : ShippedKeys, SearchWindow {
    ~KeepWindow() { KeymapCenter::shared().resetAll(); }

    // Clips of `shots` one-second shots each, named beach1.mov on.
    std::vector<std::vector<ShotID>> clips;
    void addClips(int count, int shots) {
        for (int clip = 1; clip <= count; ++clip)
            clips.push_back(addClip("beach" + std::to_string(clip) + ".mov", shots));
    }

    // The projects read, the drawer reloaded on the project, the keys on
    // the grid.
    void open() {
        loadProjects();
        settleDrawer();
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
    }

    // A search for "beach", to its answer of `count` results.
    void searchBeach(std::size_t count) {
        field.setText("beach");
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return grid.results().size() == count; })) << grid.results().size();
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
    }

    // The hits of stored shots, shown as the grid's results.
    std::vector<ShotResult> hitsOf(const std::vector<ShotID>& shots) {
        return service.thread.run([&] {
            std::vector<ShotResult> hits;
            for (const ShotID shot : shots) hits.push_back(*shotResult(*service.studio, shot));
            return hits;
        });
    }
    void show(std::vector<ShotResult> results) {
        grid.setResults(std::move(results), EmptyStateView::NoMatch{}, true);
        QApplication::processEvents();
    }

    // A stack made current in the drawer.
    Stack makeStack(const std::string& name) {
        const Stack made = service.thread.run([&] { return createStack(*service.studio, project, name); });
        DrawerController& drawer = *testing::probe(main).drawer();
        bool done = false;
        drawer.reload(made.id, [&] { done = true; });
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        settleDrawer();
        return made;
    }
    std::vector<Range> rangesOf(StackID stack) {
        return service.thread.run([&] { return ranges(*service.store, stack); });
    }
    bool rejectedInStore(ShotID shot) {
        return service.thread.run([&] { return tarnix::shot(*service.store, shot)->rejected; });
    }
    bool seenInStore(ShotID shot) {
        return service.thread.run([&] {
            return scalarCount(*service.store,
                               "SELECT count(*) FROM shot_seen WHERE shot_id = " + std::to_string(shot.raw)) == 1;
        });
    }

    void settleDrawer() {
        service.drain();
        EXPECT_TRUE(processEventsUntil([&] {
            return testing::probe(main).drawer()->running.reloads == 0 &&
                   testing::probe(main).drawer()->running.background == 0;
        }));
        QApplication::processEvents();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&main, key, modifiers);
    }
    QString status() const { return testing::probe(main).drawer()->views.trailingLabel->status(); }
};

} // namespace tarnix::testing
