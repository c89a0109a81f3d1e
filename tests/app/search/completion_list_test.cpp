/*
 * Checks the completion list without a search behind it: its selection, its moves by key and
 * pointer, and the layout of its rows. The tests fill it through setItems, whose second argument
 * says whether to select the first row, and compare selection and chosenByHand with the marks on
 * the rows. A choice made by hand outlives a refill that offers its token again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <optional>
#include <vector>

#include "app/search/completion_list.h"

namespace tarnix {
namespace {

// The token is built from the value, so "A" gives "camera:A".
Completion offer(const std::string& value, Completion::Kind kind = Completion::Kind::camera) {
    return {kind, "camera", value, 3, "camera:" + value};
}

std::vector<Completion> offers(std::initializer_list<const char*> values) {
    std::vector<Completion> list;
    for (const char* value : values) list.push_back(offer(value));
    return list;
}

// Reads the marks on the rows and not the list's own selection, so a row left marked after a move
// shows up as a second entry.
std::vector<int> selectedRows(const CompletionList& list) {
    std::vector<int> rows;
    for (std::size_t index = 0; index < list.rows().size(); ++index)
        if (list.rows()[index]->isSelected) rows.push_back(int(index));
    return rows;
}

struct Shown {
    QWidget host;
    // The host is the parent and deletes the list, so it is held by reference and never deleted
    // here. The host must be declared first.
    CompletionList& list = *new CompletionList(&host);
    Shown() {
        host.resize(600, 400);
        host.show();
        list.setGeometry(10, 10, 420, 300);
    }
};

TEST(CompletionList, SelectsTheFirstRowOnlyWhenAskedAndTabAndReturnTakeAccordingly) {
    Shown shown;
    CompletionList& list = shown.list;
    EXPECT_TRUE(list.isHidden()) << "empty at first";

    list.setItems(offers({"A", "B", "C", "D", "E"}), false);
    EXPECT_FALSE(list.isHidden());
    EXPECT_EQ(list.rows().size(), 5U);
    EXPECT_EQ(list.selection, std::nullopt);
    EXPECT_TRUE(selectedRows(list).empty());
    ASSERT_TRUE(list.current());
    // current() falls back to the first item, while selection itself stays empty.
    EXPECT_EQ(list.current()->token, "camera:A") << "Tab takes the first without a selection";

    list.setItems(offers({"A", "B", "C", "D", "E"}), true);
    EXPECT_EQ(list.selection, 0);
    EXPECT_EQ(selectedRows(list), std::vector<int>{0});
    // Five rows of 28 make 140, and 4 twice brings it to 148.
    EXPECT_EQ(list.sizeHint().height(), 4 + 5 * 28 + 4);

    // Five items have the indexes 0 to 4; one outside them gives no item instead of failing.
    for (const int index : {-1, 5, 99}) EXPECT_EQ(list.item(index), std::nullopt) << index;
    EXPECT_EQ(list.item(4)->value, "E");

    list.setItems({}, true);
    EXPECT_TRUE(list.isHidden());
    EXPECT_EQ(list.selection, std::nullopt);
    EXPECT_EQ(list.current(), std::nullopt);
}

TEST(CompletionList, MovingWrapsAtBothEndsAndMarksTheChoiceAsMadeByHand) {
    struct Case {
        std::optional<int> from;
        int step;
        int to;
    };
    // Among four rows, a step down from row 3 leads to row 0 and a step up from row 0 to row 3.
    const Case cases[] = {{std::nullopt, +1, 0}, {std::nullopt, -1, 3}, {3, +1, 0}, {0, -1, 3}, {1, +1, 2}};
    Shown shown;
    CompletionList& list = shown.list;
    for (const Case& c : cases) {
        list.setItems(offers({"A", "B", "C", "D"}), false);
        if (c.from) list.selection = c.from;
        list.moveSelection(c.step);
        EXPECT_EQ(list.selection, c.to) << c.from.value_or(-1) << " by " << c.step;
        EXPECT_EQ(selectedRows(list), std::vector<int>{c.to});
        EXPECT_TRUE(list.chosenByHand);
    }

    list.setItems({}, false);
    // The moves above have set this, so it is put back to show that a move in an empty list
    // doesn't set it.
    list.chosenByHand = false;
    list.moveSelection(1);
    EXPECT_EQ(list.selection, std::nullopt);
    EXPECT_FALSE(list.chosenByHand) << "an empty list changes nothing";
}

TEST(CompletionList, ARefillKeepsAHandMadeChoiceWhileItsTokenIsOffered) {
    Shown shown;
    CompletionList& list = shown.list;
    list.setItems(offers({"A", "B", "C"}), false);
    list.moveSelection(1);
    list.moveSelection(1);
    ASSERT_EQ(list.selection, 1);

    // B was chosen at row 1 and is now at row 2. The choice wins over the request to select the
    // first row.
    list.setItems(offers({"Z", "Y", "B", "A"}), true);
    EXPECT_EQ(list.selection, 2) << "the same token at its new row";
    EXPECT_EQ(selectedRows(list), std::vector<int>{2});
    EXPECT_TRUE(list.chosenByHand);

    list.setItems(offers({"Q", "R"}), true);
    EXPECT_EQ(list.selection, 0) << "gone: back to the first row";
    EXPECT_FALSE(list.chosenByHand);

    list.moveSelection(1);
    // The move before chose R, which this refill lacks, and no first row is asked for, so nothing
    // is selected.
    list.setItems(offers({"S", "T"}), false);
    EXPECT_EQ(list.selection, std::nullopt);
    EXPECT_FALSE(list.chosenByHand);

    // Chooses S by hand. The refill after clear() offers S again, so only a forgotten choice
    // leaves the selection empty.
    list.moveSelection(1);
    list.clear();
    EXPECT_TRUE(list.isHidden());
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(list.chosenByHand);
    list.setItems(offers({"S", "T"}), false);
    EXPECT_EQ(list.selection, std::nullopt) << "clear forgot the choice";
}

// Entering a row selects it as a choice by hand but doesn't pick it; the press does.
TEST(CompletionList, ThePointerSelectsByEnteringAndPicksAtThePress) {
    Shown shown;
    CompletionList& list = shown.list;
    std::vector<std::string> picked;
    list.onPick = [&](const Completion& c) { picked.push_back(c.token); };
    list.setItems(offers({"A", "B", "C"}), true);
    QApplication::processEvents();

    // Sent straight to the row, so the place of the real pointer doesn't matter.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(list.rows()[2], &enter);
    EXPECT_EQ(list.selection, 2);
    EXPECT_TRUE(list.chosenByHand);
    EXPECT_TRUE(picked.empty()) << "hovering takes nothing";
    // Entering the same row again must leave it the only one marked.
    QApplication::sendEvent(list.rows()[2], &enter);
    EXPECT_EQ(selectedRows(list), std::vector<int>{2});

    // Row 2 is still selected, yet the press picks B: it takes the row under it, not the selected
    // one.
    QTest::mousePress(list.rows()[1], Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(picked, std::vector<std::string>{"camera:B"}) << "at the press, without a release";
    EXPECT_EQ(list.items.size(), 3U) << "the list itself changes nothing";
}

// In a row 420 wide the detail gets its full width first and the title is shortened to what is
// left.
TEST(CompletionList, ALongValueIsCutAtItsTailWhileItsDetailStaysWhole) {
    Shown shown;
    CompletionList& list = shown.list;
    Completion lengthy{Completion::Kind::label, "subject", std::string(80, 'w') + " the end", 1204, "subject:\"long\""};
    list.setItems({lengthy, offer("A")}, true);
    QApplication::processEvents();
    const CompletionRow& row = *list.rows()[0];
    EXPECT_EQ(row.width(), 420);
    EXPECT_EQ(row.detail->text(), QString::fromStdString(lengthy.detail()));
    EXPECT_GE(row.detail->width(), row.detail->fontMetrics().horizontalAdvance(row.detail->text()));
    // The character is the ellipsis that stands for the cut end of the value.
    EXPECT_TRUE(row.title->text().endsWith(QChar(0x2026))) << row.title->text().toStdString();
    EXPECT_FALSE(row.title->text().contains("the end"));
    EXPECT_LE(row.title->geometry().right(), row.detail->geometry().left());
    // The accessible name holds the whole value, even where the title shows only part of it.
    EXPECT_EQ(row.accessibleName(), QString::fromStdString(lengthy.value + ", " + lengthy.detail()));
    EXPECT_EQ(list.rows()[1]->title->text(), "A");
}

} // namespace
} // namespace tarnix
