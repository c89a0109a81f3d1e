#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "app/studio_on_thread.h"
#include "look.h"

namespace tarnix::testing {

// Nothing reaches the application in these pictures.
struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

// Two seconds of a moving test picture and a tone, as a camera writes
// them; whether the file was written.
inline bool writeTestClip(const std::filesystem::path& file) {
    return std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 -f lavfi "
                        "-i sine=frequency=440:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
                        file.string() + "'")
                           .c_str()) == 0;
}

// A main window over a studio, shown where a person would see it.
struct LookMainWindow {
    explicit LookMainWindow(StudioLink& link) : controller(link, std::nullopt) {}
    ~LookMainWindow() { KeymapCenter::shared().setMainMenu(nullptr); }

    // The window gets a bar of the application's menus, the loop menus among
    // them when asked for, whose items reach nobody and carry the keymap's
    // chords.
    MainMenu& showMenus(bool withLoops = false) {
        if (withLoops) loops.emplace([this] { return &main; });
        menus.emplace(chain, withLoops ? loops->makeMenus() : QList<QMenu*>{});
        KeymapCenter::shared().applyToMenu(menus->root());
        menus->install(controller.window());
        return *menus;
    }

    QMainWindow& window() { return controller.window(); }
    void show(const QRect& where) { showWindow(window(), where); }
    // Shown at `at`, the window as large as a work area of `area` needs
    // beside the column and the bars.
    void showWorkArea(QPoint at, QSize area) {
        show(QRect(at, area));
        const QSize wanted = window().size() + area - main.size();
        window().resize(wanted);
        EXPECT_TRUE(processEventsUntil([&] { return window().size() == wanted && main.size() == area; }))
            << "the work area is " << main.width() << " by " << main.height();
    }

    MainWindowController controller;
    MainViewController& main = controller.areas()->main;
    Nobody nobody;
    ResponderChain chain{nobody};
    std::optional<LoopMenus> loops;
    std::optional<MainMenu> menus;
};

} // namespace tarnix::testing
