#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/keys/keymap_center.h"
#include "app/main_window_controller.h"
#include "app/shell/main_menu.h"
#include "app/shell/responder_chain.h"
#include "app/shell/speech_language_menu.h"
#include "app/studio_on_thread.h"
#include "app/theme.h"
#include "core/footage/add_media.h"
#include "look.h"
#include "platform/platform_adapters.h"
#include "store/projects.h"
#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// Nothing reaches the application in these pictures.
struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

TEST(Look, TheMainWindowWithItsMenusOpen) {
    testing::StudioOnThread service;
    Nobody nobody;
    ResponderChain chain(nobody);
    MainMenu menus(chain, {});
    KeymapCenter::shared().applyToMenu(menus.root());
    MainWindowController controller(*service.link, std::nullopt);
    controller.showMenus(menus);
    QMainWindow& window = controller.window();
    window.resize(1200, 760);
    window.move(40, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QMenuBar& bar = *window.menuBar();
    for (const char* title : {"File", "Edit", "View"}) {
        QMenu& menu = *menus.menu(title);
        menu.popup(bar.mapToGlobal(bar.actionGeometry(menu.menuAction()).bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage screen = saveScreen(std::string("main-window-") + title);
        EXPECT_GT(colours(screen, onScreen(menu)), 4U) << title;
        menu.hide();
    }
    EXPECT_EQ(menus.item("newProject")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Shift+N");
}

TEST(Look, ASpeechLanguageMenu) {
    // The languages this computer's recogniser offers.
    StudioAdapters adapters = testing::plainAdapters();
    adapters.audio = Platform::audioAnalyzer();
    testing::StudioOnThread service(std::move(adapters));
    // A project of the studio with a real clip in it: its menu offers the
    // studio's default beside the languages.
    const std::filesystem::path clip = service.dir / "Harbour.mp4";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 -f lavfi "
                           "-i sine=frequency=440:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
                           clip.string() + "'")
                              .c_str()),
              0);
    const ProjectID project = service.thread.run([&] {
        const ProjectID made = createProject(*service.store, "Harbour", {}, true).id;
        addMedia(*service.studio, {clip}, made);
        return made;
    });
    QWidget window;
    window.resize(420, 300);
    window.move(40, 40);
    window.show();
    // An application that is not active closes its popups.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SpeechLanguageMenu languages(*service.link, project, [&] { return &window; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return languages.setting().has_value(); }));
    QMenu menu;
    languages.attach(menu);
    menu.popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !menu.actions().isEmpty() && menu.isVisible(); }));
    const QImage screen = saveScreen("speech-language");
    EXPECT_GT(colours(screen, onScreen(menu)), 4U);
}

} // namespace
} // namespace tarnix
