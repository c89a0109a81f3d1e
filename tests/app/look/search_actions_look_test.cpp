/*
 * Pictures two menus as they appear on the screen: the context menu of a result in the grid, and
 * the menu of a project that has an update, folders and failed clips. Footage and failures are
 * written through the studio's thread, but the grouped result and the project's facts are then
 * handed to the grid and the scope directly, so the test fixes what they show. Both menus go
 * through shootPopup, which watches for a popup from a timer, saves the screen and closes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/search/scope_controller.h"
#include "search_look.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// Saves the screen once the popup shows, then closes it.
std::optional<QImage> shootPopup(const std::string& name, const std::function<void()>& open) {
    // Empty until a picture has been taken, and returned empty if no menu shows up in time, so
    // callers must test it before use.
    std::optional<QImage> shot;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu up yet, the next tick looks again.
        if (menu == nullptr || shot) return;
        watch.stop();
        // A submenu opened by hand shows as the editor would see it.
        shot = saveScreen(name);
        menu->close();
    });
    // Started before `open` because a menu may hold that call until it closes; the timer then
    // fires inside the menu's own loop. For a menu that opens and returns at once, the wait after
    // it does the job.
    watch.start(300);
    open();
    processEventsUntil([&] { return shot.has_value(); });
    return shot;
}

TEST(Look, SearchActionsGridMenuAndProjectMenu) {
    testing::SearchWindow window;
    // Skies going dark towards a darker ground.
    testing::addFootage(window,
                        {{"A001_C002_0412.mov", 60, 120, 200},
                         {"A001_C003_0413.mov", 210, 130, 60},
                         {"B002_C001_0415.mov", 70, 160, 90}},
                        testing::Light{0.3, false});
    window.service.thread.run([&] {
        // Two clips of another project failed to index.
        const ProjectID other = createProject(*window.service.store, "Pickups", {}, true).id;
        for (const char* name : {"/footage/P1.mov", "/footage/P2.mov"}) {
            const ClipID clip =
                addClip(*window.service.store, other, name, std::nullopt, MediaKind::video, std::nullopt)->id;
            setIndexState(*window.service.store, clip, IndexState::failed, "Unsupported file: " + std::string(name));
        }
    });
    window.loadProjects();
    testing::showForLooks(window);
    window.field.setText("camera:A");
    window.flow.runSearch(true);
    // Three clips of three shots each make nine results.
    ASSERT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 9; }));

    // The first shot of A001_C002_0412 with its two other shots as takes.
    std::vector<ShotResult> list = window.grid.results();
    const auto leader =
        std::ranges::find_if(list, [](const ShotResult& r) { return r.clip.filename == "A001_C002_0412.mov"; });
    // The grid is given a ready-made group: one shot of the clip stands for it and the other two
    // become its takes. Nine results less the clip's three leave six, and the group goes in
    // second, making seven.
    std::vector<ShotResult> folded;
    for (const ShotResult& result : list)
        if (result.clip.id == leader->clip.id && result.shot.id != leader->shot.id) folded.push_back(result);
    ShotResult group = *leader;
    group.takes = folded;
    // Compares with the copy in `group`, not through `leader`: that iterator points into the very
    // list being erased from.
    std::erase_if(list, [&](const ShotResult& r) { return r.clip.id == group.clip.id; });
    list.insert(list.begin() + 1, group);
    window.grid.setResults(list, EmptyStateView::NoMatch{}, true);
    ASSERT_TRUE(processEventsUntil([&] { return !window.grid.cell(1).keyframeImage.isNull(); }));

    QWidget* viewport = window.grid.collectionView->viewport();
    // The rectangle is in the viewport's coordinates, so the event goes to the viewport and
    // carries the same point mapped to the screen.
    const QPoint at = window.grid.collectionView->itemRect(1).center();
    const std::optional<QImage> gridMenu = shootPopup("search-actions-grid-menu", [&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &click);
    });
    ASSERT_TRUE(gridMenu);
    // Opening the menu must also select the cell under the pointer, the group at index 1.
    EXPECT_EQ(window.grid.selectedIndex(), 1);
    EXPECT_GT(colours(*gridMenu, onScreen(*window.grid.collectionView)), 20U) << "pictures behind the menu";

    // The project menu of a project with an update, folders and failures.
    const std::vector<Project> projects =
        window.service.thread.run([&] { return tarnix::projects(*window.service.store); });
    // Relies on Pickups being the last project in the list.
    const ProjectID pickups = projects.back().id;
    ScopeController& scope = *testing::probe(window.main).scope();
    ScopeController::Facts facts;
    facts.updates[pickups] = PackageUpdate{pickups, 4, "Ana Ruiz", "Edit Bay 2"};
    facts.folders[pickups] = {ProjectFolder{pickups, "/media/CARD_A", std::nullopt, true, std::nullopt},
                              ProjectFolder{pickups, "/media/CARD_B", std::nullopt, false, std::nullopt}};
    // Agrees with the store, where both of the project's clips were marked as failed.
    ProjectSummary failing;
    failing.clips = 2;
    failing.failed = 2;
    scope.update(projects, {{pickups, failing}}, facts, std::nullopt);
    // The failed clips arrive some time after update() returns, and the menu is built only once
    // they are there.
    ASSERT_TRUE(processEventsUntil([&] { return scope.failed.contains(pickups); }));
    // The project has both an update and failures; the status shown is the update's, with its
    // number 4 as text.
    EXPECT_EQ(scope.makeFacts(pickups)->status,
              (ProjectStatus{ProjectStatus::Symbol{"arrow.down.circle", "4", "New from Ana Ruiz"}}));
    // Held here because shootPopup only closes the menu, and its place on the screen is still
    // needed for the last check.
    const std::unique_ptr<QMenu> menu = window.main.projectMenu(projects.back().id);
    const std::optional<QImage> projectMenu =
        shootPopup("search-actions-project-menu", [&] { menu->popup(window.main.mapToGlobal(QPoint(420, 120))); });
    ASSERT_TRUE(projectMenu);
    EXPECT_GT(colours(*projectMenu, onScreen(*menu)), 2U);
}

} // namespace
} // namespace tarnix
