/*
 * Checks three small building blocks of the library pages: the text for a duration, a row of
 * buttons, and a titled box of labelled values. The widgets are shown and measured after layout,
 * so the expectations concern real positions and widths as well as texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/kit/elided_label.h"
#include "app/library/duration_text.h"
#include "app/library/group_box.h"

namespace tarnix {
namespace {

TEST(DurationText, ReadsWholeMinutesThenHours) {
    // Minutes are cut, not rounded: 119 seconds is still "1 m" and 3599 is "59 m". Anything below
    // a minute, zero and negative values included, reads "1 m". From 3600 on, the minutes get two
    // digits, so 3660 is "1 h 01 m", and hours run past a day: 90000 / 3600 gives 25.
    const struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1 m"},         {30, "1 m"},        {119, "1 m"},       {120, "2 m"},         {3599, "59 m"},
        {3600, "1 h 00 m"}, {3660, "1 h 01 m"}, {5400, "1 h 30 m"}, {90000, "25 h 00 m"}, {-300, "1 m"},
    };
    for (const Case& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

TEST(ButtonRow, KeepsItsOrderFromTheLeadingEdge) {
    int shown = 0;
    QWidget* row = buttonRow({{"Show in File Manager", "showStudioInFinder", [&] { ++shown; }},
                              {"Back Up Now…", "backUpStudio", {}},
                              {"Move…", "moveStudio", {}}});
    // The row has no parent here, so the test owns it; deleting it deletes the buttons too.
    std::unique_ptr<QWidget> owned(row);
    row->show();
    QList<QPushButton*> buttons = row->findChildren<QPushButton*>();
    // findChildren() follows the object tree and says nothing about the layout, so the buttons are
    // sorted by where they stand.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "Show in File Manager");
    EXPECT_EQ(buttons[1]->text(), "Back Up Now…");
    EXPECT_EQ(buttons[2]->text(), "Move…");
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A button at 0 that
    // is 100 wide has right() 99; with the next one at 108, the gap is 108 - 99 - 1 = 8.
    EXPECT_EQ(buttons[1]->x() - buttons[0]->geometry().right() - 1, 8);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(shown, 1);
}

TEST(GroupBox, SeparatesItsRowsAndLetsTheValueGiveWay) {
    for (const int count : {1, 3}) {
        std::vector<GroupBox::Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(
                {"Row " + QString::number(i), new ElidedLabel("Value " + QString::number(i), Qt::ElideMiddle)});
        GroupBox box("Size", rows);
        box.show();
        EXPECT_EQ(box.title->text(), "Size");
        EXPECT_EQ(box.labels.size(), std::size_t(count));
        // Separators stand between rows, none above the first or below the last: one row has 0,
        // three rows have 2.
        EXPECT_EQ(box.separators.size(), std::size_t(count - 1));
    }

    // The pointer is kept so that the same label can be measured at both box widths.
    auto* value =
        new ElidedLabel("/Volumes/Shuttle 2/Films/A very long folder name/Wedding.tarnixstudio", Qt::ElideMiddle);
    GroupBox box("Size", {{"Footage", value}});
    box.resize(800, 80);
    box.show();
    QApplication::processEvents();
    // Wide enough: the value keeps its width at the trailing edge.
    EXPECT_EQ(value->width(), value->sizeHint().width());
    EXPECT_EQ(value->text(), value->fullText());
    EXPECT_GT(value->geometry().left(), box.labels[0]->geometry().right() + 8);

    box.resize(220, 80);
    // The new widths exist only after the layout has handled the resize.
    QApplication::processEvents();
    EXPECT_EQ(box.labels[0]->width(), box.labels[0]->sizeHint().width());
    // The size hint goes on describing the full text while the label itself is narrower, so the
    // comparison shows that the value gave way and the row's label did not.
    EXPECT_LT(value->width(), value->sizeHint().width());
    EXPECT_TRUE(value->text().contains("…")) << value->text().toStdString();
}

} // namespace
} // namespace tarnix
