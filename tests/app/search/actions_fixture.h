#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <vector>

#include "app/keys/keymap_center.h"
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
// window asks for it, and back as shipped after each test.
struct ShippedKeymap {
    ShippedKeymap() {
        const ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
    ~ShippedKeymap() { KeymapCenter::shared().resetAll(); }
};

// Six shots found by a search for "beach", a clip a shot, in the search
// area alone or in a window.
template <class Searching>
struct BeachFound : Searching {
    std::vector<ShotID> shots;

    BeachFound() {
        // A clip a shot: a search for words answers one moment a clip.
        for (int clip = 1; clip <= 6; ++clip)
            shots.push_back(this->addClip("beach" + std::to_string(clip) + ".mov", 1).front());
        this->loadProjects();
        this->field.setText("beach");
        this->flow.runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return this->grid.results().size() == 6; }))
            << this->grid.results().size();
    }

    std::vector<ShotID> shownShots() const {
        std::vector<ShotID> ids;
        for (const ShotResult& result : this->grid.results()) ids.push_back(result.shot.id);
        return ids;
    }
    const ShotResult& shown(ShotID shot) const {
        return *std::ranges::find_if(this->grid.results(), [&](const ShotResult& r) { return r.shot.id == shot; });
    }
    bool rejectedInStore(ShotID shot) {
        return this->service.thread.run([&] { return tarnix::shot(*this->service.store, shot)->rejected; });
    }
};

// The search area alone with the six shots found, the grid's first chosen.
struct ActionsArea : ShippedKeymap, BeachFound<SearchArea> {};

} // namespace tarnix::testing
