#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <string>

#include "app/shell/main_menu.h"
#include "support/patience.h"

namespace tarnix::testing {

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
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit.isVisible(); }, patienceMs));
    return title;
}

} // namespace tarnix::testing
