/*
 * Drives a drawer with mouse clicks and key presses, then checks what its list, its state and the
 * recording host hold; the remaining tests check row texts, the store of strip pictures and
 * picture reduction without a studio. The drawer tests share one course: make stacks in the
 * studio, reload so that the drawer lists them, open it, act, then settle or process events until
 * the state has followed. Rows are addressed by index, so the order in which a test makes its
 * stacks is one its checks rely on.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <string>

#include "app/drawer/stack_list.h"
#include "app/drawer/strip_frames.h"
#include "drawer_fixture.h"

namespace tarnix {
namespace {

using testing::DrawerStudio;
using testing::processEventsUntil;

// The rectangle is in the viewport's coordinates, so a click at this point has to go to
// list.viewport().
QPoint rowCentre(StackListView& list, int row) { return list.visualRect(list.rows->index(row)).center(); }

TEST(StackList, RowsNumberTheFirstNineAndHintTheirChords) {
    testing::loadShippedKeymap();
    const Stack stack{StackID{1}, ProjectID{1}, "Interviews", 0, std::nullopt, std::nullopt};
    // The last argument is the row's number counted from one. 220 seconds are 3 × 60 + 40, hence
    // "3:40" after the count of 12.
    const StackCell ninth = StackCell::configure(stack, 12, 220, 9);
    EXPECT_EQ(ninth.number, "9");
    EXPECT_EQ(ninth.summary, "12 · 3:40");
    EXPECT_EQ(ninth.toolTip, "Ctrl+9 to go here · Ctrl+Alt+9 to move the selection here");
    // From the tenth row on there is no chord to hint at: the number is empty and the tool tip
    // falls back to the stack's name.
    const StackCell tenth = StackCell::configure(stack, 0, 0, 10);
    EXPECT_TRUE(tenth.number.isEmpty());
    EXPECT_EQ(tenth.toolTip, "Interviews");
    EXPECT_EQ(tenth.summary, "0 · 0:00");
    // Tabs are trimmed like spaces. A text with nothing else in it yields no name at all, which is
    // how a rename can tell it from a real one.
    EXPECT_EQ(StackCell::committedName(" \tB-roll \t"), "B-roll");
    EXPECT_FALSE(StackCell::committedName("  \t "));
}

TEST(StackList, ChosenRowsBecomeLanesAndTheFirstIsCurrent) {
    DrawerStudio studio;
    std::vector<StackID> made;
    for (const char* name : {"One", "Two", "Three", "Four"}) {
        made.push_back(studio.stack(name));
        studio.fill(made.back(), 2, 3, name);
    }
    // Reloading on the first stack makes row 0 the selected one, so the clicks below start from a
    // known selection.
    studio.reload(made.front());
    studio.open();
    DrawerController& drawer = *studio.drawer;
    StackListView& list = *drawer.views.table;
    ASSERT_EQ(list.rows->rowCount(), 4);
    ASSERT_EQ(list.selectedRows(), (std::vector<int>{0}));
    // The plain click replaces the selection, which drops row 0; the click with Ctrl adds row 3 to
    // row 1. The lanes are therefore "Two" and "Four", and "Two", the upper row, is current.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(list, 3));
    studio.settle();
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_EQ(drawer.state.currentStack()->name, "Two");
    ASSERT_EQ(drawer.state.laneStacks().size(), 2u);
    EXPECT_EQ(drawer.state.laneStacks()[0].name, "Two");
    EXPECT_EQ(drawer.state.laneStacks()[1].name, "Four");
    EXPECT_EQ(drawer.views.blocks->lanes.size(), 2u);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.rows->current, drawer.state.currentStack()->id);
    // The list never takes the keyboard.
    EXPECT_EQ(list.focusPolicy(), Qt::NoFocus);
}

TEST(StackList, NewStackIsNamedOnAndOpensItsNameForTyping) {
    DrawerStudio studio;
    for (const char* name : {"A", "B", "C"}) studio.stack(name);
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    // The host by itself just counts the request to open. Without this the drawer would stay shut,
    // with no open list to type the name in.
    studio.host.atToggle = [&] { studio.open(); };
    // Shut, as the New Stack key finds it.
    drawer.newStack();
    ASSERT_TRUE(processEventsUntil([&] { return drawer.state.renaming().has_value(); }));
    EXPECT_EQ(studio.host.toggles, 1);
    ASSERT_TRUE(drawer.state.currentStack());
    EXPECT_EQ(drawer.state.currentStack()->name, "Stack 4");
    EXPECT_EQ(*drawer.state.renaming(), drawer.state.currentStack()->id);
    // The new stack comes after A, B and C, so its row is 3. None of those is called "Stack" with
    // a number, yet the new one is "Stack 4": the three stacks there count.
    auto* field = qobject_cast<QLineEdit*>(drawer.views.table->indexWidget(drawer.views.table->rows->index(3)));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Stack 4");
    // The whole name is selected, so the first letter typed replaces it.
    EXPECT_EQ(field->selectedText(), "Stack 4");
}

TEST(StackList, EscapeSpacesAndTheSameNameRenameNothing) {
    DrawerStudio studio;
    studio.stack("Interviews");
    const StackID broll = studio.stack("B-roll");
    studio.reload();
    studio.open();
    DrawerController& drawer = *studio.drawer;
    // Renames row 1 as a person would: opens the field, replaces its text, ends with the key, and
    // waits until the state has left renaming. The field is looked up afresh on each call, as each
    // rename opens its own.
    const auto edit = [&](const QString& typed, int key) {
        drawer.views.table->onDoubleClick(1);
        auto* field = qobject_cast<QLineEdit*>(drawer.views.table->indexWidget(drawer.views.table->rows->index(1)));
        EXPECT_NE(field, nullptr);
        if (field == nullptr) return;
        field->setText(typed);
        QTest::keyClick(field, Qt::Key(key));
        EXPECT_TRUE(processEventsUntil([&] { return !drawer.state.renaming(); }));
        studio.settle();
    };
    edit("Cutaways", Qt::Key_Escape);
    EXPECT_EQ(drawer.views.table->rows->cells()[1].name, "B-roll");
    edit("   ", Qt::Key_Return);
    EXPECT_EQ(drawer.views.table->rows->cells()[1].name, "B-roll");
    edit("B-roll", Qt::Key_Return);
    // Counted after all three tries, so neither Escape after a new name, nor spaces alone, nor the
    // unchanged name has sent a command.
    EXPECT_EQ(studio.commandsRun("rename_stack"), 0);

    edit("  Cutaways ", Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return studio.commandsRun("rename_stack") == 1; }));
    studio.settle();
    // The store is read on the service's own thread; the row is checked separately, so the name
    // has reached both the store and the list.
    EXPECT_EQ(studio.service.thread.run([&] { return stack(*studio.service.store, broll)->name; }), "Cutaways");
    EXPECT_EQ(drawer.views.table->rows->cells()[1].name, "Cutaways");
}

// While a name is typed, the row draws no name of its own under the field:
// the field's text is the only one there.
TEST(StackList, ANameBeingTypedIsTheOnlyNameTheRowShows) {
    DrawerStudio studio;
    studio.stack("Stack 1");
    studio.reload();
    studio.open();
    StackListView& list = *studio.drawer->views.table;
    list.onDoubleClick(0);
    auto* field = qobject_cast<QLineEdit*>(list.indexWidget(list.rows->index(0)));
    ASSERT_NE(field, nullptr);
    // The letters go to the window, not to the field, so they arrive there just when the field has
    // the focus. The text ends as "Morning" alone because the first letter replaces the old name.
    for (const char letter : std::string("Morning")) QTest::keyClick(field->window()->windowHandle(), letter);
    ASSERT_EQ(field->text(), "Morning");

    // The row as the list paints it, the field left out.
    QImage painted(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Without DrawChildren in the flags, the field, a child of the viewport, is not painted.
    list.viewport()->render(&painted, {}, {}, QWidget::DrawWindowBackground);
    const QImage under =
        painted.copy(StackCellDelegate::nameRect(list.visualRect(list.rows->index(0))).intersected(painted.rect()));
    // Counts pixels that differ from the corner one. A plain background gives 0; a letter drawn
    // there would raise the count.
    int inked = 0;
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x) inked += under.pixel(x, y) != under.pixel(0, 0);
    EXPECT_EQ(inked, 0) << "the row's own name shows under the field";
}

TEST(StripFrames, KeepsTheMostRecentlyUsedFourHundred) {
    StripFrames frames;
    const QImage picture(4, 4, QImage::Format_ARGB32);
    for (int key = 0; key < 400; ++key) frames.insert(QString::number(key), picture);
    // A look-up protects 0 from the next eviction; 1 goes instead.
    EXPECT_TRUE(frames.image("0"));
    // The 401st key is one more than is kept, so one picture has to go.
    frames.insert("400", picture);
    EXPECT_TRUE(frames.image("0"));
    EXPECT_FALSE(frames.image("1"));
    EXPECT_EQ(frames.size(), 400u);
    // Storing again replaces the picture and keeps its place.
    const std::vector<QString> order = frames.order();
    frames.insert("200", QImage(8, 8, QImage::Format_ARGB32));
    // Compared before the look-up below, because a look-up itself changes the order.
    EXPECT_EQ(frames.order(), order);
    EXPECT_EQ(frames.image("200")->width(), 8);
}

TEST(StripFrames, OnlyPicturesWellOverTheHeightAreReduced) {
    // 320 × 200 halves to 160 × 100. A height of 120 is near enough to 100 to be left alone, and 1
    // × 400, which would shrink to a quarter of a pixel across, keeps a width of 1.
    EXPECT_EQ(downscaled(QImage(320, 200, QImage::Format_ARGB32), 100).size(), QSize(160, 100));
    EXPECT_EQ(downscaled(QImage(200, 120, QImage::Format_ARGB32), 100).size(), QSize(200, 120));
    EXPECT_EQ(downscaled(QImage(1, 400, QImage::Format_ARGB32), 100).width(), 1);
}

} // namespace
} // namespace tarnix
