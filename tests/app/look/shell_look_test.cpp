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
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/main_window_controller.h"
#include "app/pieces/speech_language_host.h"
#include "app/pieces/speech_language_menu.h"
#include "app/shell/about_window.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "core/footage/add_media.h"
#include "look_windows.h"
#include "platform/platform_adapters.h"
#include "store/projects.h"
#include "support/logs.h"
#include "support/patience.h"
#include "support/temp_dir.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

TEST(Look, TheMainWindowWithItsMenusOpen) {
    testing::StudioOnThread service;
    testing::LookMainWindow shown(*service.link);
    MainMenu& menus = shown.showMenus();
    shown.show(QRect(40, 40, 1200, 760));
    QMainWindow& window = shown.window();

    QMenuBar& bar = *window.menuBar();
    for (const char* title : {"File", "Edit", "View"}) {
        QMenu& menu = *menus.menu(title);
        menu.popup(bar.mapToGlobal(bar.actionGeometry(menu.menuAction()).bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, testing::patienceMs));
        const QImage screen = saveScreen(std::string("main-window-") + title);
        EXPECT_GT(colours(screen, onScreen(menu)), 4U) << title;
        menu.hide();
    }
    EXPECT_EQ(menus.item("newProject")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Shift+N");
}

// About over the main window: a window of its own with the mark, the name
// and the version, large enough to read, the menu bar free beside it.
TEST(Look, TheAboutWindowOverTheMainWindow) {
    testing::StudioOnThread service;
    testing::LookMainWindow shown(*service.link);
    shown.showMenus();
    shown.show(QRect(40, 40, 1200, 760));
    AboutWindow about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about.window(), testing::patienceMs));
    const QImage screen = saveScreen("about");
    EXPECT_GT(colours(screen, onScreen(about.window())), 6U);
    EXPECT_GE(about.window().width(), 300);
    EXPECT_GE(about.window().height(), 160);
    EXPECT_FALSE(about.window().isModal());
}

TEST(Look, ASpeechLanguageMenu) {
    // The languages this computer's recogniser offers.
    StudioAdapters adapters = testing::plainAdapters();
    adapters.audio = Platform::audioAnalyzer();
    testing::StudioOnThread service(std::move(adapters));
    // A project of the studio with a real clip in it: its menu offers the
    // studio's default beside the languages.
    const std::filesystem::path clip = service.dir / "Harbour.mp4";
    ASSERT_TRUE(testing::writeTestClip(clip));
    const ProjectID project = service.thread.run([&] {
        const ProjectID made = createProject(*service.store, "Harbour", {}, true).id;
        addMedia(*service.studio, {clip}, made);
        return made;
    });
    // An application that is not active closes its popups.
    QWidget window;
    testing::showWindow(window, QRect(40, 40, 420, 300));
    struct OverWindow final : SpeechLanguageHost {
        QWidget& window;
        explicit OverWindow(QWidget& over) : window(over) {}
        QWidget* questionWindow() override { return &window; }
        void speechLanguageChanged(std::optional<ProjectID>, const std::optional<Reindexed>&) override {}
    } host(window);
    SpeechLanguageMenu languages(*service.link, project, host);
    ASSERT_TRUE(testing::processEventsUntil([&] { return languages.setting().has_value(); }));
    QMenu menu;
    languages.attach(menu);
    menu.popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !menu.actions().isEmpty() && menu.isVisible(); }));
    // Visible comes before X has drawn it: on a loaded machine the screen
    // still showed the window beneath.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, testing::patienceMs));
    const QImage screen = saveScreen("speech-language");
    EXPECT_GT(colours(screen, onScreen(menu)), 4U);
}

} // namespace
} // namespace tarnix
