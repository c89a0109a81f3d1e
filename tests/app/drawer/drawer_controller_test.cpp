#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <string>

#include "app/drawer/drawer_grip.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/kit/segmented_control.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/search/query_field.h"
#include "core/stacks/stack_commands.h"
#include "drawer_fixture.h"

namespace tarnix {
namespace {

using testing::DrawerStudio;
using testing::probe;

TEST(DrawerController, StartsAsAClosedStripWithProportionalBlocks) {
    DrawerStudio studio;
    DrawerController& drawer = *studio.drawer;
    EXPECT_EQ(drawer.height(), 40);
    EXPECT_FALSE(drawer.state.isExpanded());
    EXPECT_TRUE(drawer.views.body->isHidden());
    EXPECT_FALSE(drawer.views.strip->isHidden());
    EXPECT_EQ(drawer.views.modeControl->selectedSegment(), 1);
    EXPECT_EQ(drawer.views.modeControl->segment(1).text(), "Proportional");
    EXPECT_TRUE(drawer.views.stripLabel->text().isEmpty());
    EXPECT_TRUE(drawer.views.stripCount->text().isEmpty());
    EXPECT_TRUE(drawer.views.trailingLabel->status().isEmpty());
    EXPECT_EQ(drawer.views.exportButton->focusPolicy(), Qt::NoFocus);
}

// The drawer lies over the grid; nothing under it may show through.
TEST(DrawerController, PaintsItsPanelOverWhatLiesUnderIt) {
    DrawerStudio studio;
    QPalette under = studio.slot->palette();
    under.setColor(QPalette::Window, Qt::red);
    studio.slot->setPalette(under);
    studio.slot->setAutoFillBackground(true);
    const QImage shown = studio.window.grab(studio.slot->geometry()).toImage();
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_EQ(middle.name(), Theme::panel().resolve().name());
    // Only the rounded corners leave the ground under them.
    EXPECT_EQ(shown.pixelColor(0, 0).name(), QColor(Qt::red).name());
}

// The status line is read open or shut: the hint how to leave a filled
// window is written while the drawer is open.
TEST(DrawerController, TheStatusLineShowsWhetherTheDrawerIsOpenOrShut) {
    DrawerStudio studio;
    DrawerController& drawer = *studio.drawer;
    drawer.views.trailingLabel->setStatus("press Ctrl+Shift+F to restore");
    EXPECT_TRUE(drawer.views.trailingLabel->isVisible());
    studio.open();
    EXPECT_TRUE(drawer.views.trailingLabel->isVisible()) << "open";
    EXPECT_GT(drawer.views.trailingLabel->width(), 100);
    drawer.applyExpanded(false);
    EXPECT_TRUE(drawer.views.trailingLabel->isVisible()) << "shut again";
    EXPECT_TRUE(drawer.views.strip->isAncestorOf(drawer.views.trailingLabel));
}

TEST(DrawerController, OpenHeightFollowsLanesOrTheStoredHeight) {
    DrawerStudio studio;
    DrawerController& drawer = *studio.drawer;
    struct Case {
        int lanes;
        std::optional<double> stored;
        int open;
        int lanesArea;
    };
    const std::vector<Case> cases{{0, {}, 284, 104},   {1, {}, 284, 104},   {2, {}, 354, 174},
                                  {3, {}, 444, 264},   {4, {}, 480, 300},   {5, {}, 480, 300},
                                  {2, 150.0, 200, 72}, {1, 200.0, 200, 72}, {1, 500.0, 500, 356}};
    for (const Case& c : cases) {
        if (c.stored)
            storeDrawerHeight(*c.stored);
        else
            userDefaults()->remove("drawerHeight");
        std::vector<Stack> lanes;
        for (int lane = 0; lane < c.lanes; ++lane)
            lanes.push_back(Stack{StackID{lane + 1}, {}, "S", 0, std::nullopt, std::nullopt});
        drawer.state.showLanes(lanes);
        drawer.applyExpanded(true);
        EXPECT_EQ(drawer.heights.drawer, c.open) << c.lanes << " lanes";
        EXPECT_EQ(drawer.heights.blocks, c.lanesArea) << c.lanes << " lanes";
    }
}

TEST(DrawerController, GripResizesOnlyTheOpenDrawerWithinTheWindow) {
    DrawerStudio studio;
    DrawerController& drawer = *studio.drawer;
    DrawerGrip& grip = *drawer.views.grip;
    const auto drag = [&](double rise) {
        QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(100, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 5 - rise), grip.mapToGlobal(QPointF(100, 5 - rise)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grip, &move);
        QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(100, int(5 - rise)));
    };

    // A drag with no press before it reports nothing.
    double reported = 0;
    const auto keep = grip.onDrag;
    grip.onDrag = [&](double delta) { reported += delta; };
    QMouseEvent stray(QEvent::MouseMove, QPointF(100, 0), grip.mapToGlobal(QPointF(100, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grip, &stray);
    EXPECT_EQ(reported, 0);
    grip.onDrag = keep;

    drag(60);
    EXPECT_EQ(drawer.height(), 40);
    EXPECT_FALSE(storedDrawerHeight().has_value());

    studio.open();
    EXPECT_EQ(drawer.height(), 284);
    drag(40);
    EXPECT_EQ(drawer.heights.drawer, 324);
    EXPECT_EQ(storedDrawerHeight(), 324.0);
    drag(-500);
    EXPECT_EQ(drawer.heights.drawer, 200);
    EXPECT_EQ(storedDrawerHeight(), 200.0);
    drag(2000);
    const int upper = drawer.window()->frameGeometry().height() - 220;
    EXPECT_EQ(drawer.heights.drawer, upper);
    EXPECT_EQ(storedDrawerHeight(), double(upper));
    EXPECT_EQ(drawer.height(), upper);
}

TEST(DrawerController, BlockPicturesAreKeyedByClipHalfSecondAndHeight) {
    DrawerStudio studio;
    const StackID stack = studio.stack("Selects");
    const ShotID shot = studio.shot("A001.mov", 30);
    studio.select(stack, shot, 12.1, 12.2);
    studio.select(stack, shot, 12.25, 12.4);
    studio.reload();
    DrawerController& drawer = *studio.drawer;
    // Nothing for a lane or select that is not there, and no load starts.
    EXPECT_FALSE(drawer.views.blocks->hooks.frameAt(3, 0, 0.5));
    EXPECT_FALSE(drawer.views.blocks->hooks.frameAt(0, 9, 0.5));
    EXPECT_TRUE(studio.cache.framesInflight.empty());

    const auto frame = [&](int index, double fraction) {
        drawer.views.blocks->hooks.frameAt(0, index, fraction);
        return testing::processEventsUntil(
            [&] { return drawer.views.blocks->hooks.frameAt(0, index, fraction).has_value(); });
    };
    ASSERT_TRUE(frame(0, 0));
    ASSERT_TRUE(frame(0, 1));
    ASSERT_TRUE(frame(1, 0));
    ASSERT_TRUE(frame(1, 1));
    const QString clip = QString::number(drawer.state.items().front().clip.id.raw);
    const int pixels = 2 * std::max(drawer.views.blocks->height(), 64);
    std::vector<QString> keys = drawer.stripFrames.order();
    std::ranges::sort(keys);
    EXPECT_EQ(keys,
              (std::vector<QString>{clip + "@24/" + QString::number(pixels), clip + "@25/" + QString::number(pixels)}));
}

TEST(DrawerController, SeekOnAnEmptyStackDoesNothing) {
    DrawerStudio studio;
    studio.stack("Empty");
    studio.reload();
    studio.drawer->views.progress->onSeek(0.5);
    EXPECT_TRUE(studio.host.previews.empty());
    EXPECT_TRUE(studio.host.seeks.empty());
}

// Either of the drawer's fields typed in, then a menu opened over it by a
// click and closed with Escape: the menu's Undo is for the typing, the field
// keeps the keyboard and what was typed, the studio is given nothing, and
// Ctrl+Z undoes the typing. Return then gives the name, and Escape in the
// target field still drops what it holds.
TEST(DrawerController, AMenuOpenedOverAFieldLeavesTheTypingToIt) {
    testing::DrawerWindow window;
    DrawerController& drawer = window.drawer;

    window.press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return drawer.state.renaming().has_value(); }));
    const QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(name);
    ASSERT_TRUE(drawer.views.table->isAncestorOf(name));
    window.type("Morning");
    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo");
    ASSERT_TRUE(name) << "the field was closed";
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->text(), "Morning");
    EXPECT_EQ(window.stored().name, "Stack 1");
    EXPECT_EQ(window.undoStep(), "");
    window.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), "Stack 1");
    window.press(Qt::Key_A, Qt::ControlModifier);
    window.type("Morning");
    window.press(Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.stored().name == "Morning"; }));
    EXPECT_EQ(window.undoStep(), "Rename Stack");

    QLineEdit& target = *drawer.views.targetField;
    // Once the drawer has opened all the way, where a click reaches it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !drawer.state.renaming() && window.clickable(target); }));
    window.click(target);
    ASSERT_EQ(QApplication::focusWidget(), &target);
    window.type("1:30");
    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo");
    EXPECT_EQ(QApplication::focusWidget(), &target);
    EXPECT_EQ(target.text(), "1:30");
    EXPECT_EQ(window.stored().targetSeconds, std::nullopt);
    EXPECT_EQ(window.undoStep(), "Rename Stack");
    window.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(target.text(), "");
    window.type("1:30");
    window.press(Qt::Key_Escape);
    EXPECT_NE(QApplication::focusWidget(), &target);
    EXPECT_EQ(window.stored().targetSeconds, std::nullopt);
    EXPECT_EQ(window.undoStep(), "Rename Stack");
}

// The drawer's two fields, each opened as a person opens it: the stack's
// name by Ctrl+Alt+R, the target by a click once the drawer is open.
struct DrawerField {
    const char* name;
    const char* typed;
    // Returns the field, with the keyboard.
    std::function<QLineEdit*(testing::DrawerWindow&)> open;
    // A change of the stack made elsewhere, and the drawer showing it.
    std::function<void(Studio&, StackID)> elsewhere;
    std::function<bool(const DrawerController&)> shown;
    // What was typed reached the studio.
    std::function<bool(const Stack&)> given;
    // A change elsewhere of what the field itself shows, and the drawer
    // showing it as soon as the field is left.
    std::function<void(Studio&, StackID)> own;
    std::function<bool(const DrawerController&)> showsOwn;
};

const DrawerField drawerFields[] = {
    {"the target", "1:30",
     [](testing::DrawerWindow& window) {
         probe(window.main()).drawerPane().setExpanded(true);
         QLineEdit& target = *window.drawer.views.targetField;
         EXPECT_TRUE(testing::processEventsUntil([&] { return window.clickable(target); }));
         window.click(target);
         return &target;
     },
     [](Studio& studio, StackID stack) { renameStack(studio, stack, "Elsewhere"); },
     [](const DrawerController& drawer) { return drawer.views.titleLabel->text() == "Elsewhere"; },
     [](const Stack& stored) { return stored.targetSeconds == 90.0; },
     [](Studio& studio, StackID stack) { setStackTarget(studio, stack, 45.0); },
     [](const DrawerController& drawer) { return drawer.views.targetField->text() == "Target 0:45"; }},
    {"the stack's name", "Morning",
     [](testing::DrawerWindow& window) {
         window.press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
         EXPECT_TRUE(testing::processEventsUntil([&] { return window.drawer.state.renaming().has_value(); }));
         return qobject_cast<QLineEdit*>(QApplication::focusWidget());
     },
     [](Studio& studio, StackID stack) { setStackTarget(studio, stack, 45.0); },
     [](const DrawerController& drawer) { return drawer.views.progress->target == 45.0; },
     [](const Stack& stored) { return stored.name == "Morning"; },
     [](Studio& studio, StackID stack) { renameStack(studio, stack, "Elsewhere"); },
     [](const DrawerController& drawer) {
         const StackListView& list = *drawer.views.table;
         return !drawer.state.renaming() && list.indexWidget(list.rows->index(0)) == nullptr &&
                drawer.views.titleLabel->text() == "Elsewhere";
     }},
};

// A field given the keyboard and left with nothing typed, while the stack
// changed elsewhere: once left it shows what the studio holds, and gives
// the studio nothing of its own. The list goes on following the studio.
TEST(DrawerController, AFieldLeftUntypedShowsWhatTheStudioHolds) {
    for (const DrawerField& field : drawerFields) {
        SCOPED_TRACE(field.name);
        testing::DrawerWindow window;
        // Given back once with Return, nothing typed, then opened again.
        ASSERT_TRUE(field.open(window));
        window.press(Qt::Key_Return);
        window.service.drain();
        const QPointer<QLineEdit> typing = field.open(window);
        ASSERT_TRUE(typing);
        ASSERT_EQ(QApplication::focusWidget(), typing);
        const int stacksShown = int(window.drawer.state.stacks().size());
        window.service.thread.run([&] { field.own(*window.service.studio, window.stack); });
        const Stack changed = window.stored();
        // The drawer has reloaded to the end, the field still in use.
        ASSERT_TRUE(testing::processEventsUntil([&] {
            const DrawerController& drawer = window.drawer;
            return drawer.state.currentStack() && *drawer.state.currentStack() == changed &&
                   drawer.running.reloads == 0;
        }));
        ASSERT_EQ(QApplication::focusWidget(), typing);
        QWidget& query = *probe(window.main()).queryField()->textView;
        window.click(query);
        EXPECT_EQ(QApplication::focusWidget(), &query);
        EXPECT_TRUE(field.showsOwn(window.drawer));
        EXPECT_EQ(window.stored(), changed);
        const StackListView& list = *window.drawer.views.table;
        EXPECT_TRUE(testing::processEventsUntil([&] {
            return list.rows->cells().size() == 1 && list.rows->cells()[0].name == QString::fromStdString(changed.name);
        }));
        // A stack made elsewhere afterwards reaches the list.
        window.service.thread.run(
            [&] { createStack(*window.service.studio, window.drawer.state.project().value(), "Later"); });
        EXPECT_TRUE(testing::processEventsUntil(
            [&] { return window.drawer.views.table->rows->rowCount() == stacksShown + 1; }));
    }
}

// A reload that lands while a field is typed in (the stack changed over
// MCP) leaves the field its text and the keyboard: the letters typed after
// it join the first, and Return gives the whole.
TEST(DrawerController, AReloadLeavesAFieldBeingTypedInAsItIs) {
    for (const DrawerField& field : drawerFields) {
        SCOPED_TRACE(field.name);
        testing::DrawerWindow window;
        const QPointer<QLineEdit> typing = field.open(window);
        ASSERT_TRUE(typing);
        ASSERT_EQ(QApplication::focusWidget(), typing);
        const std::string typed = field.typed;
        window.type(typed.substr(0, 2).c_str());
        window.service.thread.run([&] { field.elsewhere(*window.service.studio, window.stack); });
        ASSERT_TRUE(testing::processEventsUntil([&] { return field.shown(window.drawer); }));
        ASSERT_TRUE(typing) << "the field was closed";
        EXPECT_EQ(QApplication::focusWidget(), typing);
        EXPECT_EQ(typing->text().toStdString(), typed.substr(0, 2));
        window.type(typed.substr(2).c_str());
        EXPECT_EQ(typing->text().toStdString(), typed);
        window.press(Qt::Key_Return);
        EXPECT_TRUE(testing::processEventsUntil([&] { return field.given(window.stored()); }));
    }
}

// The menu bar taken with Alt while a field is typed in, then a click on
// another control: the click ends the editing, and what was typed is given.
TEST(DrawerController, AClickAfterAltEndsTheEditingOfAField) {
    for (const DrawerField& field : drawerFields) {
        SCOPED_TRACE(field.name);
        testing::DrawerWindow window;
        ASSERT_TRUE(field.open(window));
        window.type(field.typed);
        QTest::keyPress(&window.desktop(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&window.desktop(), Qt::Key_Alt);
        ASSERT_EQ(QApplication::focusWidget(), window.controller.window().findChild<QMenuBar*>());
        QWidget& query = *probe(window.main()).queryField()->textView;
        window.click(query);
        EXPECT_EQ(QApplication::focusWidget(), &query);
        EXPECT_TRUE(testing::processEventsUntil([&] { return field.given(window.stored()); }))
            << "stored: " << window.stored().name << ", " << window.stored().targetSeconds.value_or(-1);
    }
}

} // namespace
} // namespace tarnix
