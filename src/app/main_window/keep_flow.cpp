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
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/viewer_controller.h"
#include "core/stacks/stack_commands.h"

namespace tarnix {

namespace {

// The digit of a "stack.pick" or "stack.deal" chord, 1 to 9.
std::optional<int> digitOf(const KeyChord& chord) {
    if (chord.key.size() != 1 || chord.key[0] < '1' || chord.key[0] > '9') return std::nullopt;
    return chord.key[0] - '0';
}

} // namespace

KeepFlow::KeepFlow(MainViewController& main) : main(main) { wire(); }

KeepFlow::~KeepFlow() = default;

void KeepFlow::wire() {
    WorkAreaInside::hooks(main).onChooseStack = [this](int number) { chooseStack(number); };
    WorkAreaInside::hooks(main).onMoveToStack = [this](int number) { moveToStack(number); };
    main.keys.setActionHandler("drawer.toggle", [this](const KeyChord&, const QKeyEvent&) {
        toggleDrawer();
        return true;
    });
    // The keys reach what the menu items do, so that a chord the menu bar
    // does not show works as well.
    main.keys.setActionHandler("stack.new", [this](const KeyChord&, const QKeyEvent&) {
        newStack();
        return true;
    });
    main.keys.setActionHandler("stack.pick", [this](const KeyChord& chord, const QKeyEvent&) {
        const std::optional<int> digit = digitOf(chord);
        if (digit) chooseStack(*digit);
        return digit.has_value();
    });
    main.keys.setActionHandler("stack.deal", [this](const KeyChord& chord, const QKeyEvent&) {
        const std::optional<int> digit = digitOf(chord);
        if (digit) moveToStack(*digit);
        return digit.has_value();
    });
}

void KeepFlow::toggleDrawer() {
    if (WorkAreaInside::parts(main).queryField != nullptr &&
        WorkAreaInside::parts(main).queryField->textView->hasFocus()) {
        main.closeCompletions();
        main.QWidget::setFocus(Qt::OtherFocusReason);
    }
    if (main.maximize.panel) main.maximize.restore();
    const bool open = !main.drawerPane.expanded();
    // Shutting also ends a stack preview that plays.
    main.drawerPane.setExpanded(open);
    main.setFocus(open ? MainViewController::Focus::stack : MainViewController::Focus::grid);
}

void KeepFlow::newStack() {
    DrawerController* drawer = WorkAreaInside::parts(main).drawer;
    if (drawer == nullptr) return;
    if (!drawer->state.isExpanded()) toggleDrawer();
    if (drawer->state.project()) drawer->newStack();
}

void KeepFlow::deleteStack() {
    DrawerController* drawer = WorkAreaInside::parts(main).drawer;
    if (drawer == nullptr || !drawer->state.currentStack()) return;
    const Stack stack = *drawer->state.currentStack();
    const QPointer<DrawerController> alive(drawer);
    const auto report = [this, alive](const QString& text) {
        if (alive) main.showStatus(text);
    };
    main.studio.call(
        receiver_, [id = stack.id](Studio& studio) { tarnix::deleteStack(studio, id); },
        [alive, report, name = QString::fromStdString(stack.name)] {
            if (!alive) return;
            alive->state.dropCurrentStack();
            alive->reload(std::nullopt, [report, name] { report("Deleted " + name); });
        },
        report);
}

void KeepFlow::makeStacksFromMenu() {
    if (!WorkAreaInside::flows(main).coverageFlow) return;
    CoverageView& coverage = *WorkAreaInside::flows(main).coverageFlow->coverage;
    const std::vector<std::string> moments = coverage.state.includedMoments();
    if (!moments.empty() && coverage.actions.onMakeStacks) coverage.actions.onMakeStacks(moments);
}

void KeepFlow::chooseStack(int number) {
    DrawerController* drawer = WorkAreaInside::parts(main).drawer;
    if (drawer == nullptr) return;
    if (!drawer->state.isExpanded()) toggleDrawer();
    drawer->selectStack(number - 1);
}

void KeepFlow::moveToStack(int number) {
    if (WorkAreaInside::parts(main).drawer != nullptr) WorkAreaInside::parts(main).drawer->moveToStack(number - 1);
}

void KeepFlow::deleteSelection() {
    if (main.state().focus == MainViewController::Focus::stack && main.drawerPane.expanded()) {
        WorkAreaInside::parts(main).drawer->removeSelectedItems();
    } else if (!main.state().storyMode) {
        if (WorkAreaInside::flows(main).actions) WorkAreaInside::flows(main).actions->rejectSelected();
    } else if (WorkAreaInside::flows(main).coverageFlow) {
        WorkAreaInside::flows(main).coverageFlow->coverage->deleteSelected();
    }
}

bool KeepFlow::canDeleteSelection() const {
    if (main.state().focus == MainViewController::Focus::stack && main.drawerPane.expanded())
        return !WorkAreaInside::parts(main).drawer->state.selectedIndices().empty();
    if (!main.state().storyMode)
        return WorkAreaInside::parts(main).grid != nullptr &&
               WorkAreaInside::parts(main).grid->selectedResult().has_value();
    return WorkAreaInside::flows(main).coverageFlow != nullptr;
}

void KeepFlow::showSourceShot(const StackItem& item) {
    ViewerController* viewer = WorkAreaInside::parts(main).viewer;
    if (viewer == nullptr) return;
    viewer->endStackPreview();
    main.setFocus(MainViewController::Focus::grid);
    const bool held =
        WorkAreaInside::parts(main).grid != nullptr && WorkAreaInside::parts(main).grid->selectShot(item.shot.id);
    const std::optional<ShotResult> chosen = held ? WorkAreaInside::parts(main).grid->selectedResult() : std::nullopt;
    const ShotResult shown =
        chosen ? *chosen : ShotResult(item.shot, item.clip, 0, item.range.range.start, std::nullopt, {}, {}, false, {});
    viewer->showResult(shown, item.range.range);
    main.showStatus(chosen ? "source shot" : "source shot (not in current results)");
}

QWidget* KeepFlow::flightHost() const {
    QWidget* top = main.window();
    if (top == nullptr) return nullptr;
    if (auto* window = qobject_cast<QMainWindow*>(top); window != nullptr && window->centralWidget() != nullptr)
        return window->centralWidget();
    return top;
}

std::unique_ptr<FlyingPicture> KeepFlow::makeFlyingLayer(const ShotResult& shot) const {
    if (Theme::reduceMotion() || flightHost() == nullptr || !main.isVisible()) return nullptr;
    QImage picture;
    QRect start;
    if (WorkAreaInside::parts(main).viewer != nullptr)
        if (std::optional<ViewerController::FrameImage> frame =
                WorkAreaInside::parts(main).viewer->currentFrameImage()) {
            picture = std::move(frame->picture);
            start = frame->rect;
        }
    if (picture.isNull()) {
        const std::optional<QImage> cached = WorkAreaInside::parts(main).thumbnails != nullptr
                                                 ? WorkAreaInside::parts(main).thumbnails->cached(shot.shot.id)
                                                 : std::nullopt;
        if (!cached || cached->isNull() || WorkAreaInside::parts(main).viewer == nullptr) return nullptr;
        picture = *cached;
        start = QRect(WorkAreaInside::parts(main).viewer->mapTo(main.window(), QPoint(0, 0)),
                      WorkAreaInside::parts(main).viewer->size());
    }
    const QRect fitted = fittedRect(picture.size(), start);
    return std::make_unique<FlyingPicture>(std::move(picture), fitted);
}

void KeepFlow::animateKeep(std::unique_ptr<FlyingPicture> picture, QRect target) {
    QWidget* host = flightHost();
    if (!picture || host == nullptr) return;
    FlyingPicture::fly(std::move(picture), *host, QRect(main.mapTo(main.window(), target.topLeft()), target.size()));
}

bool KeepFlow::answers(std::string_view selector) const {
    return selector == "toggleDrawer" || selector == "newStack" || selector == "deleteStack" ||
           selector == "makeStacksFromMenu" || selector == "editShotList" || selector == "chooseStack" ||
           selector == "moveToStack" || selector == "delete";
}

bool KeepFlow::validate(std::string_view selector, QAction&) {
    if (selector == "deleteStack")
        return WorkAreaInside::parts(main).drawer != nullptr &&
               WorkAreaInside::parts(main).drawer->state.currentStack().has_value();
    if (selector == "newStack")
        return WorkAreaInside::parts(main).drawer != nullptr &&
               WorkAreaInside::parts(main).drawer->state.project().has_value();
    if (selector == "delete") return canDeleteSelection();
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
        if (WorkAreaInside::flows(main).coverageFlow) WorkAreaInside::flows(main).coverageFlow->editShotList();
    } else if (selector == "chooseStack")
        chooseStack(item.data().toInt());
    else if (selector == "moveToStack")
        moveToStack(item.data().toInt());
    else if (selector == "delete")
        deleteSelection();
}

} // namespace tarnix
