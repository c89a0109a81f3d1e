/*
 * Checks two one-line widgets: the status line shown after an import, and the row that tells of
 * matches in other projects. The status line runs on a manual clock, so its time on show is tested
 * by advancing seconds without waiting. Buttons and rows report back through callbacks that write
 * to locals of the test, which therefore have to outlive the clicks.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/library/elsewhere_row.h"
#include "app/library/import_line.h"
#include "core/search/elsewhere.h"

namespace tarnix {
namespace {

// Lists the buttons present at this moment, so call it again after each show; the old pointers
// belong to the earlier status.
std::vector<QPushButton*> buttonsOf(ImportLine& line) {
    std::vector<QPushButton*> buttons;
    for (QPushButton* button : line.buttons->findChildren<QPushButton*>()) buttons.push_back(button);
    return buttons;
}

// The order of the members matters: the line needs the clock and the window when it is built, and
// the window, its parent, deletes it before the clock goes.
struct Line {
    ManualClock clock;
    QWidget window;
    ImportLine* line = new ImportLine(clock, &window);
    Line() {
        window.resize(700, 60);
        line->setGeometry(10, 10, 680, 32);
        window.show();
    }
};

TEST(ImportLine, ShowingAgainRestartsItsTime) {
    Line view;
    view.line->show("Added 12 clips", {}, 20);
    EXPECT_TRUE(view.line->isVisible());
    EXPECT_TRUE(buttonsOf(*view.line).empty());
    // The second show comes at 15 s and lasts 20 s, so the line hides at 35 s and not at the first
    // deadline of 20 s.
    view.clock.advance(15);
    view.line->show("Added 14 clips", {}, 20);
    view.clock.advance(19.9);
    EXPECT_TRUE(view.line->isVisible()) << "at 34.9 s";
    EXPECT_EQ(view.line->text->text(), "Added 14 clips");
    EXPECT_EQ(view.line->accessibleName(), "Added 14 clips");
    view.clock.advance(0.1);
    EXPECT_FALSE(view.line->isVisible()) << "at 35 s";
}

TEST(ImportLine, AButtonHidesTheLineAndRunsItsActionAlone) {
    Line view;
    std::vector<int> ran;
    view.line->show("Added 3 clips, 2 skipped",
                    {{"Show", [&] { ran.push_back(0); }},
                     {"Relink", [&] { ran.push_back(1); }},
                     {"Undo", [&] { ran.push_back(2); }}},
                    20);
    const std::vector<QPushButton*> buttons = buttonsOf(*view.line);
    ASSERT_EQ(buttons.size(), 3U);
    EXPECT_EQ(buttons[1]->text(), "Relink");
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_FALSE(view.line->isVisible());
    EXPECT_FALSE(view.line->hideTask.running());
    // With three buttons the valid indexes are 0 to 2; 3 and -1 run nothing.
    view.line->press(3);
    view.line->press(-1);
    EXPECT_EQ(ran, std::vector<int>{1});

    // A new status replaces the buttons.
    view.line->show("Relinked 2 clips", {{"Show", [&] { ran.push_back(9); }}}, 20);
    // Counted right after show, so the three old buttons must already have left the widget tree.
    EXPECT_EQ(buttonsOf(*view.line).size(), 1U);
}

TEST(ElsewhereRow, ItTellsTheMatchesElsewhereAndWidensOnAClick) {
    ElsewhereRow row;
    row.resize(500, 32);
    int widened = 0;
    row.onWiden = [&] { ++widened; };
    Elsewhere elsewhere;
    elsewhere.shots = 12;
    // The first project is named and the remaining two are only counted; 8 + 3 + 1 makes the 12.
    elsewhere.projects = {{ProjectID{1}, "Wedding", 8}, {ProjectID{2}, "Party", 3}, {ProjectID{3}, "Rehearsal", 1}};
    row.update(elsewhere, std::nullopt);
    EXPECT_TRUE(row.isVisibleTo(nullptr) || !row.isHidden());
    EXPECT_EQ(row.text->text(), "12 more in Wedding and 2 others");
    EXPECT_EQ(row.accessibleName(), "12 more in Wedding and 2 others");
    EXPECT_EQ(row.key->text(), "");
    row.update(elsewhere, QString("Ctrl+Shift+E"));
    EXPECT_EQ(row.key->text(), "Ctrl+Shift+E");

    // No release follows: the press alone widens, and the accessible press below makes it two.
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(5, 5));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&row);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(widened, 2);

    // Nothing to tell hides the row but leaves its last texts in place.
    row.update(std::nullopt, std::nullopt);
    EXPECT_TRUE(row.isHidden());
    EXPECT_EQ(row.text->text(), "12 more in Wedding and 2 others");
    EXPECT_EQ(row.key->text(), "Ctrl+Shift+E");
}

} // namespace
} // namespace tarnix
