#pragma once

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

#include "app/keys/keymap_center.h"
#include "app/shell/main_menu.h"
#include "support/patience.h"

namespace tarnix::testing {

// The menu bar with the keymap's chords installed in the window, which is
// shown and active, as the application opens it.
inline void showWithMenus(QMainWindow& window, MainMenu& menus) {
    KeymapCenter& keys = KeymapCenter::shared();
    keys.applyToMenu(menus.root());
    keys.setMainMenu(&menus.root());
    menus.install(window);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, patienceMs));
}

// The Edit menu opened by a click on its title in the window's menu bar, as
// a person opens it: its Undo item as it reads then ("greyed " before a
// disabled one). Escape closes it.
inline std::string undoTitleInTheOpenMenu(QWidget& window, MainMenu& menus) {
    auto* bar = window.findChild<QMenuBar*>();
    QMenu& edit = *menus.menu("Edit");
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      bar->mapTo(&window, bar->actionGeometry(edit.menuAction()).center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &edit; }, patienceMs));
    const QAction& undo = *menus.item("undo");
    const std::string title = (undo.isEnabled() ? "" : "greyed ") + undo.text().toStdString();
    QTest::keyClick(edit.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit.isVisible(); }, patienceMs));
    return title;
}

} // namespace tarnix::testing
