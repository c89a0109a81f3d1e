/*
 * Photographs the studio overview and then the File menu with its list of recent studios open. One
 * real clip is added through the same addMedia path that reads footage, so the overview has
 * something to count. The recent list and the open studio's path live in state shared by the
 * program: they are set before the window and its menus are made, and cleared at the end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/areas_view_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/user_defaults.h"
#include "app/launch/app_delegate.h"
#include "app/library/library_page.h"
#include "app/library/studio_files.h"
#include "app/library_view_controller.h"
#include "app/main_window_controller.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "core/footage/add_media.h"
#include "look_windows.h"
#include "media/composite_media_source.h"
#include "media/media_source.h"
#include "platform/platform_adapters.h"
#include "store/projects.h"
#include "store/stacks.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

TEST(Look, TheLibraryWithTheStudioOverview) {
    // The computer's own media reading, so that real footage is added.
    StudioAdapters adapters = testing::plainAdapters();
    adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
    testing::StudioOnThread service(std::move(adapters));
    // A real clip in a project, so the overview has footage to measure.
    const std::filesystem::path clip = service.dir / "Harbour.mp4";
    ASSERT_TRUE(testing::writeTestClip(clip));
    service.thread.run([&] {
        const ProjectID project = createProject(*service.store, "Harbour", {}, true).id;
        EXPECT_EQ(addMedia(*service.studio, {clip}, project).size(), 1U);
        insertStack(*service.store, project, "Selects", std::nullopt);
    });

    const std::filesystem::path open = service.dir / "Test.tarnixstudio";
    // The list is expected to hold exactly three entries below, so older ones must go first.
    userDefaults()->clear();
    StudioFiles::remember(service.dir / "Films" / "Wedding.tarnixstudio");
    // The open studio is remembered second of three, so it stands in the middle whether the list
    // runs from newest or oldest. That is why action 1 is the one expected to be ticked.
    StudioFiles::remember(open);
    StudioFiles::remember(service.dir / "Shuttle 2" / "Harbour Days.tarnixstudio");
    AppDelegate::studioDatabase = open / "Studio.sqlite";

    testing::LookMainWindow shown(*service.link);
    MainMenu& menus = shown.showMenus();
    MainWindowController& controller = shown.controller;
    controller.areas()->setArea(Area::library);
    shown.show(QRect(0, 0, 1440, 860));
    QMainWindow& window = shown.window();

    LibraryPage& page = controller.areas()->library.page;
    page.showStudio();
    ASSERT_TRUE(testing::processEventsUntil([&] { return page.findChild<QLabel*>("studioCounts") != nullptr; }));
    // Only the start is compared; what follows the last dot depends on the footage and is left
    // open.
    EXPECT_TRUE(page.findChild<QLabel*>("studioCounts")->text().startsWith("1 project · 1 clip · "));
    const QImage overview = saveScreen("library-overview");
    EXPECT_GT(colours(overview, onScreen(page)), 4U);

    QMenuBar& bar = *window.menuBar();
    QMenu& file = *menus.menu("File");
    // popup returns at once, where exec would wait for a choice, so the test can go on with the
    // menu open. It is placed under its title in the menu bar.
    file.popup(bar.mapToGlobal(bar.actionGeometry(file.menuAction()).bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&file, testing::patienceMs));
    QMenu& recent = *menus.menu(MainMenu::openRecentTitle);
    // Marks the entry in the File menu as the pointer would, then the submenu is opened by hand at
    // that entry's right edge. The File menu must already be on screen for its geometry to hold.
    file.setActiveAction(recent.menuAction());
    recent.popup(file.mapToGlobal(file.actionGeometry(recent.menuAction()).topRight()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&recent, testing::patienceMs));
    // Stops the test before the second action is read from a shorter list.
    ASSERT_EQ(recent.actions().size(), 3);
    EXPECT_TRUE(recent.actions()[1]->isChecked());
    const QImage menu = saveScreen("library-open-recent-studio");
    EXPECT_GT(colours(menu, onScreen(recent)), 4U);
    recent.hide();
    file.hide();
    // The path is static and would otherwise outlive this test's folder.
    AppDelegate::studioDatabase.reset();
    userDefaults()->clear();
}

} // namespace
} // namespace tarnix
