#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "app/kit/utility_window.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// Keys sent to a window of controls as the desktop sends them reach the
// control that has the keyboard, though an action of the application holds
// each plain key (as the menus' Play/Pause holds Space): Space presses a
// button and ticks a box, Return and Enter press a button. A box leaves
// Return to the application.
TEST(ControlKeys, SpaceAndReturnAreTheFocusedControlsBeforeTheApplications) {
    QWidget main;
    int played = 0;
    int returned = 0;
    QAction play(&main);
    QAction keep(&main);
    for (QAction* action : {&play, &keep}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        main.addAction(action);
    }
    play.setShortcut(Qt::Key_Space);
    keep.setShortcut(Qt::Key_Return);
    QObject::connect(&play, &QAction::triggered, [&] { ++played; });
    QObject::connect(&keep, &QAction::triggered, [&] { ++returned; });
    main.show();

    UtilityWindow window;
    auto* button = new QPushButton("Save…");
    auto* box = new QCheckBox("Include the log");
    auto* column = new QVBoxLayout(&window);
    column->addWidget(button);
    column->addWidget(box);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    QWindow& desktop = *window.windowHandle();

    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&desktop, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&desktop, Qt::Key_Space);
    QTest::keyClick(&desktop, Qt::Key_Return);
    QTest::keyClick(&desktop, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed, 3);
    EXPECT_EQ(played, 0);
    EXPECT_EQ(returned, 0);

    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&desktop, Qt::Key_Return);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(returned, 1);
}

} // namespace
} // namespace tarnix
