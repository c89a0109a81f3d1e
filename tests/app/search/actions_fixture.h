#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <vector>

#include "app/keys/keymap_center.h"
#include "app/kit/status_line.h"
#include "app/search/result_actions.h"
#include "search_fixture.h"
#include "support/scoped_variable.h"

namespace tarnix::testing {

// A menu's items as their texts, a separator as "---".
inline QStringList titles(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? "---" : action->text());
    return texts;
}

// The keymap the application ships, made once for the run before any
// window asks for it.
struct ShippedKeymap {
    ShippedKeymap() {
        const ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

// A search window whose keys go to the grid, with a status line to read and
// six shots found by a search for "beach".
struct ActionsWindow : ShippedKeymap, SearchWindow {
    StatusLine status;
    ResultActions& actions = *main.flows.actions;
    std::vector<ShotID> shots;

    ActionsWindow() {
        flow.trailingLabel = &status;
        // A clip a shot: a search for words answers one moment a clip.
        for (int clip = 1; clip <= 6; ++clip)
            shots.push_back(addClip("beach" + std::to_string(clip) + ".mov", 1).front());
        loadProjects();
        field.setText("beach");
        flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return grid.results().size() == 6; })) << grid.results().size();
        // The keys come from the work area, not from typing a query.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        main.setFocus(MainViewController::Focus::grid);
    }
    ~ActionsWindow() { KeymapCenter::shared().resetAll(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&main, key, modifiers);
    }

    std::vector<ShotID> shownShots() const {
        std::vector<ShotID> ids;
        for (const ShotResult& result : grid.results()) ids.push_back(result.shot.id);
        return ids;
    }
    const ShotResult& shown(ShotID shot) const {
        return *std::ranges::find_if(grid.results(), [&](const ShotResult& r) { return r.shot.id == shot; });
    }
    bool rejectedInStore(ShotID shot) {
        return service.thread.run([&] { return tarnix::shot(*service.store, shot)->rejected; });
    }
};

} // namespace tarnix::testing
