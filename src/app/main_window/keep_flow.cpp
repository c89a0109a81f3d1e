/*
 * Carries out the drawer, stack and delete commands of a work area, whether they arrive by key
 * chord, by one of the two stack hooks or by a menu item's selector. The three ways end in the
 * same methods, so a command behaves alike however it is given. The widgets are reached through
 * references to the work area's own pointers, read afresh at each command, since they may be empty
 * or filled later. Selectors pass through answers(), validate() and perform(), whose names have to
 * agree. The remaining methods link drawer, grid and viewer: back to a select's source shot, and
 * forward with the picture of a kept one.
 */
#include "app/main_window/keep_flow.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <optional>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/flying_picture.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/work_surface.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/viewer_controller.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

// Binds to the slots themselves, not to what they hold now, so a widget made later is found
// without wiring again. The slots must outlive the flow.
KeepFlow::KeepFlow(StudioLink& studio, QueryField* const& queryField, ResultsGridController* const& grid,
                   ViewerController* const& viewer, DrawerController* const& drawer,
                   const std::unique_ptr<ResultActions>& actions, const std::unique_ptr<CoverageFlow>& coverageFlow,
                   std::function<void(int position)>& onChooseStack, std::function<void(int position)>& onMoveToStack,
                   const MainViewState& state, MainViewKeys& keys, MainViewDrawer& drawerPane,
                   MainViewMaximize& maximize, WorkSurface& surface)
    : studio_(studio), queryField_(queryField), grid_(grid), viewer_(viewer), drawer_(drawer), actions_(actions),
      coverageFlow_(coverageFlow), onChooseStack_(onChooseStack), onMoveToStack_(onMoveToStack), state_(state),
      keys_(keys), drawerPane_(drawerPane), maximize_(maximize), surface_(surface) {
    wire();
}

KeepFlow::~KeepFlow() = default;

// Replaces whatever the two hooks held. The hooks and key handlers capture this, so they may run
// only while the flow lives.
void KeepFlow::wire() {
    onChooseStack_ = [this](int number) { chooseStack(number); };
    onMoveToStack_ = [this](int number) { moveToStack(number); };
    keys_.setActionHandler("drawer.toggle", [this](const KeyChord&, const QKeyEvent&) {
        toggleDrawer();
        return true;
    });
    // The keys reach what the menu items do, so that a chord the menu bar
    // does not show works as well.
    keys_.setActionHandler("stack.new", [this](const KeyChord&, const QKeyEvent&) {
        newStack();
        return true;
    });
    keys_.setActionHandler("stack.pick", [this](const KeyChord& chord, const QKeyEvent&) {
        const std::optional<int> digit = stackNumber(chord);
        if (digit) chooseStack(*digit);
        // A chord without a stack number does nothing and is reported as not handled.
        return digit.has_value();
    });
    keys_.setActionHandler("stack.deal", [this](const KeyChord& chord, const QKeyEvent&) {
        const std::optional<int> digit = stackNumber(chord);
        if (digit) moveToStack(*digit);
        return digit.has_value();
    });
}

void KeepFlow::toggleDrawer() {
    // The focus leaves the query field before anything moves, and its completions close with it.
    if (queryField_ != nullptr && queryField_->textView->hasFocus()) {
        surface_.closeCompletions();
        surface_.view().setFocus(Qt::OtherFocusReason);
    }
    if (maximize_.panel) maximize_.restore();
    // Shutting also ends a stack preview that plays.
    drawerPane_.toggle();
    // Read after the toggle, so expanded() is the new state: opening gives the focus to the stack,
    // shutting returns it to the grid.
    surface_.setFocus(drawerPane_.expanded() ? MainViewState::Focus::stack : MainViewState::Focus::grid);
}

void KeepFlow::newStack() {
    DrawerController* drawer = drawer_;
    if (drawer == nullptr) return;
    // Toggling an open drawer would shut it, hence the test. Without a project the drawer still
    // opens, but no stack is made.
    if (!drawer->state.isExpanded()) toggleDrawer();
    if (drawer->state.project()) drawer->newStack();
}

void KeepFlow::deleteStack() {
    DrawerController* drawer = drawer_;
    if (drawer == nullptr || !drawer->state.currentStack()) return;
    // A copy, because the id and the name are used after the current stack has been dropped from
    // the drawer's state.
    const Stack stack = *drawer->state.currentStack();
    // The drawer may be gone by the time the studio answers; the guarded pointer then turns the
    // answer and the report into nothing.
    const QPointer<DrawerController> alive(drawer);
    const auto report = [this, alive](const QString& text) {
        if (alive) surface_.showStatus(text);
    };
    // The namespace is spelled out because deleteStack alone would name this member function.
    studio_.call(
        receiver_, [id = stack.id](Studio& studio) { tarnix::deleteStack(studio, id); },
        [alive, report, name = QString::fromStdString(stack.name)] {
            if (!alive) return;
            // The stack leaves the drawer's state before the reload, and the message is handed to
            // the reload as its callback rather than shown at once.
            alive->state.dropCurrentStack();
            alive->reload(std::nullopt, [report, name] { report("Deleted " + name); });
        },
        report);
}

void KeepFlow::makeStacksFromMenu() {
    if (!coverageFlow_) return;
    CoverageView& coverage = *coverageFlow_->coverage;
    const std::vector<std::string> moments = coverage.state.includedMoments();
    // Nothing happens when no moment is included or the coverage view has no action set.
    if (!moments.empty() && coverage.actions.onMakeStacks) coverage.actions.onMakeStacks(moments);
}

void KeepFlow::chooseStack(int number) {
    DrawerController* drawer = drawer_;
    if (drawer == nullptr) return;
    if (!drawer->state.isExpanded()) toggleDrawer();
    // Stacks are numbered from 1 for the user and from 0 in the drawer: number 3 selects index 2.
    drawer->selectStack(number - 1);
}

// Unlike choosing a stack, this leaves a shut drawer shut.
void KeepFlow::moveToStack(int number) {
    if (drawer_ != nullptr) drawer_->moveToStack(number - 1);
}

void KeepFlow::deleteSelection() {
    // Focus on the stack is not enough: with the drawer shut, the command falls through to the
    // grid or the coverage sheet.
    if (state_.focus == MainViewState::Focus::stack && drawerPane_.expanded()) {
        drawer_->removeSelectedItems();
    } else if (!state_.storyMode) {
        if (actions_) actions_->rejectSelected();
    } else if (coverageFlow_) {
        coverageFlow_->coverage->deleteSelected();
    }
}

// Follows the same order of cases as deleteSelection(), so a change to one belongs in both. The
// story area counts as deletable as soon as its flow exists, whatever is selected there.
bool KeepFlow::canDeleteSelection() const {
    if (state_.focus == MainViewState::Focus::stack && drawerPane_.expanded())
        return !drawer_->state.selectedIndices().empty();
    if (!state_.storyMode) return grid_ != nullptr && grid_->selectedResult().has_value();
    return coverageFlow_ != nullptr;
}

void KeepFlow::showSourceShot(const StackItem& item) {
    ViewerController* viewer = viewer_;
    if (viewer == nullptr) return;
    viewer->endStackPreview();
    surface_.setFocus(MainViewState::Focus::grid);
    // The shot has to be selected first, as selectedResult() is then read for it.
    const bool held = grid_ != nullptr && grid_->selectShot(item.shot.id);
    const std::optional<ShotResult> chosen = held ? grid_->selectedResult() : std::nullopt;
    // When the grid lacks the shot, a plain result is built from the select's own shot and clip,
    // so the viewer can show it even if the search has moved on.
    const ShotResult shown =
        chosen ? *chosen : ShotResult(item.shot, item.clip, 0, item.range.range.start, std::nullopt, {}, {}, false, {});
    viewer->showResult(shown, item.range.range);
    surface_.showStatus(chosen ? "source shot" : "source shot (not in current results)");
}

QWidget* KeepFlow::flightHost() const {
    QWidget* top = surface_.view().window();
    if (top == nullptr) return nullptr;
    // Outside a main window, or in one without a central widget, the top-level widget itself is
    // the host.
    if (auto* window = qobject_cast<QMainWindow*>(top); window != nullptr && window->centralWidget() != nullptr)
        return window->centralWidget();
    return top;
}

std::unique_ptr<FlyingPicture> KeepFlow::makeFlyingLayer(const ShotResult& shot) const {
    // A null result means no flight, and animateKeep() accepts it, so a caller can pass it on
    // untested.
    if (Theme::reduceMotion() || flightHost() == nullptr || !surface_.view().isVisible()) return nullptr;
    QImage picture;
    QRect start;
    if (viewer_ != nullptr)
        if (std::optional<ViewerController::FrameImage> frame = viewer_->currentFrameImage()) {
            picture = std::move(frame->picture);
            start = frame->rect;
        }
    // The thumbnail is the second choice and has no place of its own on screen, so it starts from
    // the viewer's whole area, in window coordinates.
    if (picture.isNull()) {
        const std::optional<QImage> cached = grid_ != nullptr ? grid_->thumbnails.cached(shot.shot.id) : std::nullopt;
        if (!cached || cached->isNull() || viewer_ == nullptr) return nullptr;
        picture = *cached;
        start = QRect(viewer_->mapTo(surface_.view().window(), QPoint(0, 0)), viewer_->size());
    }
    // Worked out before the picture is moved from, since its size is needed here.
    const QRect fitted = fittedRect(picture.size(), start);
    return std::make_unique<FlyingPicture>(std::move(picture), fitted);
}

void KeepFlow::animateKeep(std::unique_ptr<FlyingPicture> picture, QRect target) {
    QWidget* host = flightHost();
    if (!picture || host == nullptr) return;
    // Only the corner is mapped, the size stays: with the main view at (0, 40) in its window, a
    // target at (10, 20) starts at (10, 60).
    FlyingPicture::fly(std::move(picture), *host,
                       QRect(surface_.view().mapTo(surface_.view().window(), target.topLeft()), target.size()));
}

// Each selector listed here needs its branch in perform(), which silently ignores a name it does
// not know.
bool KeepFlow::answers(std::string_view selector) const {
    return selector == "toggleDrawer" || selector == "newStack" || selector == "deleteStack" ||
           selector == "makeStacksFromMenu" || selector == "editShotList" || selector == "chooseStack" ||
           selector == "moveToStack" || selector == "delete";
}

bool KeepFlow::validate(std::string_view selector, QAction&) {
    if (selector == "deleteStack") return drawer_ != nullptr && drawer_->state.currentStack().has_value();
    if (selector == "newStack") return drawer_ != nullptr && drawer_->state.project().has_value();
    if (selector == "delete") return canDeleteSelection();
    // The other commands stay enabled and check for themselves whether there is anything to do.
    return true;
}

void KeepFlow::perform(std::string_view selector, QAction& item) {
    if (selector == "toggleDrawer")
        toggleDrawer();
    else if (selector == "newStack")
        newStack();
    else if (selector == "deleteStack")
        deleteStack();
    else if (selector == "makeStacksFromMenu")
        makeStacksFromMenu();
    else if (selector == "editShotList") {
        if (coverageFlow_) coverageFlow_->editShotList();
    } else if (selector == "chooseStack")
        chooseStack(item.data().toInt());
    else if (selector == "moveToStack")
        moveToStack(item.data().toInt());
    else if (selector == "delete")
        deleteSelection();
}

} // namespace tarnix
