#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/coverage/coverage_flow.h"
#include "app/drawer/drawer_fixture.h"
#include "app/kit/theme.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_shortcuts.h"
#include "app/main_window/main_view_state.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "core/selects/shots_between.h"
#include "support/patience.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// A work area reduced to its root view, writing down what the flow asks of it.
class NotedSurface final : public WorkSurface {
public:
    // The window is the Qt parent and deletes the view; the surface only keeps the pointer.
    explicit NotedSurface(QWidget& window) : root(new KeyView(&window)) {}

    KeyView* root;
    std::vector<QString> statuses;
    // Requests in the order they came, so back() is the latest one.
    std::vector<MainViewState::Focus> focuses;
    int completionsClosed = 0;

    KeyView& view() override { return *root; }
    const KeyView& view() const override { return *root; }
    void showStatus(const QString& text) override { statuses.push_back(text); }
    // Goes into the same list as showStatus and drops the second argument, so a test sees the text
    // but cannot tell a held status from a plain one.
    void holdStatus(const QString& text, double) override { statuses.push_back(text); }
    // Only noted. MainViewState::focus does not change here, so a test that depends on it sets
    // state.focus itself.
    void setFocus(MainViewState::Focus focus) override { focuses.push_back(focus); }
    void setBrowse(Browse) override {}
    ResultUnit resultUnit() const override { return ResultUnit::moments; }
    void syncKeyboardFocus() override {}
    void runSearch(bool) override {}
    void closeCompletions() override { ++completionsClosed; }
    void showElsewhere(const std::string&, const SearchScope&, const std::vector<ShotResult>&) override {}
    void refreshStacked() override {}
    bool inMainWindow() const override { return false; }
};

// The keep flow over a real drawer and studio, with no work area around it:
// the query field, the grid and the panels a filled window hides are made
// here; the viewer, the result actions and the coverage sheet stay empty.
// The root view hands its keys to the keys as the work area's does.
struct KeepAlone : testing::DrawerStudio {
    // Reduce Motion while the test runs: the drawer opens and shuts at once.
    const bool motionBefore = Theme::reduceMotion();
    // Members are built in the order they are declared, and the later ones are handed the earlier
    // ones. Keep keys after the pointers, shortcuts, pane and maximize it takes, and keep last of
    // all.
    NotedSurface surface{window};
    MainViewState state;
    QueryField* queryField = new QueryField(&window);
    ResultsGridController* grid = new ResultsGridController(*service.link, cache, &window);
    ViewerController* viewer = nullptr;
    ExportBanner* exportBanner = nullptr;
    VoiceNoteFlow* voiceNotes = nullptr;
    std::unique_ptr<ResultActions> actions;
    std::unique_ptr<CoverageFlow> coverage;
    // Both hooks start empty and are filled in once keep is built, which the tests check before
    // calling them.
    std::function<void(int position)> onChooseStack;
    std::function<void(int position)> onMoveToStack;
    // Only the filled window's restore reads these.
    MainViewParts filling;
    MainViewDrawer pane{drawer};
    MainViewShortcuts shortcuts{*surface.root};
    MainViewMaximize maximize{filling, state, pane, surface};
    // shutDrawer names keep, which is declared below and not yet built at this point. That works
    // because the lambda looks it up only when it is called, so it must not be called while the
    // members are still being built.
    MainViewKeys keys{queryField,
                      exportBanner,
                      viewer,
                      voiceNotes,
                      state,
                      shortcuts,
                      pane,
                      maximize,
                      surface,
                      {.cullPassTakes = [](const std::string&, const std::string&) { return false; },
                       .closeOpenGroup = [] { return false; },
                       .shutDrawer = [this] { keep.toggleDrawer(); }}};
    // The flow follows the drawer variable, not the object it pointed at here: a test sets the
    // variable to null and back, and the flow's answers change with it.
    KeepFlow keep{*service.link, queryField,    grid,  viewer, drawer, actions,  coverage,
                  onChooseStack, onMoveToStack, state, keys,   pane,   maximize, surface};

    KeepAlone() {
        // motionBefore was read while the members were built, so the old setting is already saved
        // when this overwrites it.
        Theme::setReduceMotion(true);
        filling.drawer = drawer;
        // Bare widgets are enough here, as the tests look at no more than whether they are hidden.
        filling.browseBox = new QWidget(&window);
        filling.viewerView = new QWidget(&window);
        surface.root->onKey = [this](const QKeyEvent& key) { return keys.keyDown(key); };
        surface.root->onKeyEquivalent = [this](const QKeyEvent& key) { return keys.keyEquivalent(key); };
        // Made after the window showed, so shown by hand.
        surface.root->setGeometry(0, 0, 1440, 480);
        queryField->setGeometry(12, 12, 600, 32);
        grid->setGeometry(12, 60, 800, 400);
        for (QWidget* made : {static_cast<QWidget*>(surface.root), static_cast<QWidget*>(queryField),
                              static_cast<QWidget*>(grid), filling.browseBox, filling.viewerView})
            made->show();
        // Qt gives keyboard focus only inside the active window. Without this wait the hasFocus
        // checks could fail and the key presses could miss the root view.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    }
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    ~KeepAlone() { Theme::setReduceMotion(motionBefore); }

    // The stored shots as the grid's results, the first chosen.
    void showInGrid(const std::vector<ShotID>& shots) {
        // Each ID must belong to a stored shot, since the looked-up result is dereferenced at
        // once. An empty list is allowed and leaves the grid with nothing chosen.
        std::vector<ShotResult> hits = service.thread.run([&] {
            std::vector<ShotResult> found;
            for (const ShotID shot : shots) found.push_back(*shotResult(*service.studio, shot));
            return found;
        });
        grid->setResults(std::move(hits), EmptyStateView::NoMatch{}, true);
        QApplication::processEvents();
    }
    // An empty StackID stands for no current stack, so callers can compare without checking first.
    StackID current() const { return drawer->state.currentStack() ? drawer->state.currentStack()->id : StackID{}; }
    // Numbers count from one, as in the keys: nth(2) is stacks()[1]. The number must lie between 1
    // and the number of stacks.
    StackID nth(int number) const { return drawer->state.stacks()[std::size_t(number - 1)].id; }
    void pressOnRoot(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        surface.root->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(surface.root, key, modifiers);
    }
};

TEST(KeepFlowAlone, TheWindowsHooksAndTheKeysChooseAStackByItsNumberFromOneOpeningTheDrawerFirst) {
    KeepAlone alone;
    alone.stack("Interviews");
    alone.stack("B-roll");
    alone.reload();
    // At least two are needed so that numbers 1 and 2 both name a stack. Which stacks they are
    // does not matter, as nth reads the same list.
    ASSERT_GE(alone.drawer->state.stacks().size(), 2U);
    ASSERT_FALSE(alone.pane.expanded());
    ASSERT_TRUE(alone.onChooseStack) << "the flow installs the window's wish";

    alone.onChooseStack(2);
    EXPECT_TRUE(alone.pane.expanded());
    EXPECT_EQ(alone.surface.focuses.back(), MainViewState::Focus::stack);
    ASSERT_TRUE(processEventsUntil([&] { return alone.current() == alone.nth(2); }));

    // Ctrl+1 on the root view, with the drawer shut again.
    alone.pane.setExpanded(false);
    // The current stack is still number 2, so a change to number 1 can only come from this key.
    alone.pressOnRoot(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(alone.pane.expanded());
    ASSERT_TRUE(processEventsUntil([&] { return alone.current() == alone.nth(1); }));

    // A number past the last stack changes nothing.
    alone.onChooseStack(int(alone.drawer->state.stacks().size()) + 1);
    // No event marks a change that does not happen, so pending work is run out first; an unchanged
    // stack means something only after that.
    alone.settle();
    EXPECT_EQ(alone.current(), alone.nth(1));
}

TEST(KeepFlowAlone, TheWindowsHookAndTheKeysMoveTheChosenSelectsToAStackByItsNumber) {
    KeepAlone alone;
    const StackID from = alone.stack("Interviews");
    const StackID to = alone.stack("B-roll");
    const std::vector<RangeID> selects = alone.fill(from, 2, 1.0);
    alone.reload(from);
    alone.open();
    // Position in the drawer's list plus one: a stack at index 1 has number 2. A stack that is not
    // listed would get the size plus one, which names no stack.
    const auto numberOf = [&](StackID stack) {
        const std::vector<Stack>& all = alone.drawer->state.stacks();
        return int(std::ranges::find(all, stack, &Stack::id) - all.begin()) + 1;
    };
    ASSERT_TRUE(alone.onMoveToStack);

    alone.drawer->select(0);
    alone.onMoveToStack(numberOf(to));
    ASSERT_TRUE(processEventsUntil([&] { return alone.rangesOf(to).size() == 1; }));
    EXPECT_EQ(alone.rangesOf(to).front().id, selects[0]);
    // The store may be ahead of the drawer. Without settling, select(0) below could still pick the
    // select that has just moved.
    alone.settle();

    // Ctrl+Alt+number on the root view, while the stack has the keys.
    alone.state.focus = MainViewState::Focus::stack;
    // Index 0 again, but it is now the second select, since the first has left this stack.
    alone.drawer->select(0);
    // Qt's digit keys follow one another, so Key_0 + 2 is Key_2. This holds for numbers up to 9.
    alone.pressOnRoot(Qt::Key(Qt::Key_0 + numberOf(to)), Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([&] { return alone.rangesOf(to).size() == 2; }));
    EXPECT_TRUE(alone.rangesOf(from).empty());
}

TEST(KeepFlowAlone, TheDrawerMadeAfterTheFlowIsTheOneItsCommandsReach) {
    KeepAlone alone;
    DrawerController* const made = alone.drawer;
    alone.drawer = nullptr;
    QAction item;
    EXPECT_FALSE(alone.keep.validate("newStack", item));
    EXPECT_FALSE(alone.keep.validate("deleteStack", item));
    // Commands and hooks are called although validate refused, to show that each one copes with a
    // null drawer by itself.
    alone.keep.newStack();
    alone.onChooseStack(1);
    alone.onMoveToStack(1);
    alone.keep.deleteStack();
    alone.keep.toggleDrawer();
    // The five calls together ask for focus once, and for the grid, as there is no drawer to take
    // the keys.
    EXPECT_EQ(alone.surface.focuses, std::vector<MainViewState::Focus>{MainViewState::Focus::grid});

    alone.drawer = made;
    alone.reload();
    EXPECT_TRUE(alone.keep.validate("newStack", item));
    alone.keep.toggleDrawer();
    EXPECT_TRUE(made->state.isExpanded());
    EXPECT_EQ(alone.surface.focuses.back(), MainViewState::Focus::stack);
}

TEST(KeepFlowAlone, ANewStackOpensTheDrawerFirstAndDeletingTheCurrentOneSaysSo) {
    KeepAlone alone;
    alone.stack("Interviews");
    alone.reload();
    const std::size_t before = alone.stacksNow().size();

    alone.keep.newStack();
    EXPECT_TRUE(alone.pane.expanded());
    ASSERT_TRUE(processEventsUntil([&] { return alone.stacksNow().size() == before + 1; }));
    alone.settle();
    const Stack made = alone.stacksNow().back();
    // The name comes from the number of stacks: with two there before, the new one is "Stack 3".
    EXPECT_EQ(made.name, "Stack " + std::to_string(before + 1));
    ASSERT_EQ(alone.current(), made.id);

    QAction item;
    ASSERT_TRUE(alone.keep.validate("deleteStack", item));
    alone.keep.perform("deleteStack", item);
    // Waits for the first status of the whole test, so it also relies on newStack having shown
    // none.
    ASSERT_TRUE(processEventsUntil([&] { return !alone.surface.statuses.empty(); }));
    EXPECT_EQ(alone.surface.statuses.back(), "Deleted " + QString::fromStdString(made.name));
    EXPECT_EQ(alone.stacksNow().size(), before);
    EXPECT_NE(alone.current(), made.id);
}

TEST(KeepFlowAlone, TheToggleTakesTheKeysFromTheQueryFieldAndLeavesAFilledWindowFirst) {
    KeepAlone alone;
    alone.reload();
    alone.queryField->textView->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(alone.queryField->textView->hasFocus());
    // The filled window is set up by hand, with the panel set here and the browse box hidden
    // below, so the test covers leaving that state and not entering it.
    alone.maximize.panel = MainViewMaximize::Panel::viewer;
    alone.filling.browseBox->hide();

    alone.keep.toggleDrawer();
    EXPECT_EQ(alone.surface.completionsClosed, 1);
    EXPECT_TRUE(alone.surface.root->hasFocus());
    EXPECT_FALSE(alone.maximize.panel);
    EXPECT_FALSE(alone.filling.browseBox->isHidden());
    EXPECT_TRUE(alone.pane.expanded());
    EXPECT_EQ(alone.surface.focuses.back(), MainViewState::Focus::stack);

    alone.keep.toggleDrawer();
    EXPECT_EQ(alone.surface.completionsClosed, 1) << "the field no longer had the keys";
    EXPECT_FALSE(alone.pane.expanded());
    EXPECT_EQ(alone.surface.focuses.back(), MainViewState::Focus::grid);
}

TEST(KeepFlowAlone, DeleteTakesTheOpenDrawersSelectsFirstThenTheGridsChoiceOutsideTheStoryArea) {
    using F = MainViewState::Focus;
    // can is the answer expected from both canDeleteSelection and validate; removesSelect says
    // whether one of the two stored selects goes. A row with can true and removesSelect false is a
    // delete that falls to the grid's result.
    struct Case {
        const char* what;
        F focus;
        bool drawerOpen;
        bool story;
        bool selectChosen;
        bool gridMade;
        bool resultChosen;
        bool can;
        bool removesSelect;
    };
    // The third row shows that an open drawer with the keys and a chosen select comes before the
    // story area. The last shows that the story area does not fall back to the grid: a result is
    // chosen, yet nothing can be deleted.
    const Case cases[] = {
        {"the open drawer's chosen select", F::stack, true, false, true, true, true, true, true},
        {"the open drawer has the keys but no select chosen", F::stack, true, false, false, true, true, false, false},
        {"the open drawer's select in the story area", F::stack, true, true, true, true, false, true, true},
        {"the shut drawer leaves it to the grid", F::stack, false, false, true, true, true, true, false},
        {"the shut drawer leaves it to the grid with nothing chosen", F::stack, false, false, true, true, false, false,
         false},
        {"the grid's chosen result", F::grid, true, false, true, true, true, true, false},
        {"the grid with nothing chosen", F::grid, true, false, true, true, false, false, false},
        {"no grid made yet", F::grid, false, false, false, false, false, false, false},
        {"the story area without its coverage sheet", F::grid, false, true, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh for each case, so a delete in one row cannot change the counts of the next.
        KeepAlone alone;
        const StackID stack = alone.stack("Selects");
        alone.fill(stack, 2, 1.0);
        const ShotID shot = alone.shot("B001.mov", 4);
        alone.reload(stack);
        alone.showInGrid(c.resultChosen ? std::vector<ShotID>{shot} : std::vector<ShotID>{});
        ResultsGridController* const made = alone.grid;
        if (!c.gridMade) alone.grid = nullptr;
        alone.pane.setExpanded(c.drawerOpen);
        alone.drawer->select(c.selectChosen ? std::optional<int>(0) : std::nullopt);
        // Set directly and after the drawer calls, so the row's focus is the one that delete sees.
        alone.state.focus = c.focus;
        alone.state.storyMode = c.story;

        QAction item;
        EXPECT_EQ(alone.keep.canDeleteSelection(), c.can);
        EXPECT_EQ(alone.keep.validate("delete", item), c.can);
        // Performed even where can is false, so those rows also prove that a refused delete leaves
        // the store alone.
        alone.keep.perform("delete", item);
        // An empty job, waited for, gives store work that the delete has queued its turn before
        // the count.
        alone.service.thread.run([] {});
        alone.settle();
        EXPECT_EQ(alone.rangesOf(stack).size(), c.removesSelect ? 1U : 2U);
        alone.grid = made;
    }
}

} // namespace
} // namespace tarnix
