#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/responder_chain.h"
#include "core/stacks/stack_item.h"
#include "domain/search/shot_result.h"

class QAction;
class QWidget;

namespace tarnix {

class CoverageFlow;
class DrawerController;
class FlyingPicture;
class MainViewDrawer;
class MainViewKeys;
class MainViewMaximize;
class MainViewState;
class QueryField;
class ResultActions;
class ResultsGridController;
class StudioLink;
class ViewerController;
class WorkSurface;

// Where the results grid, the viewer and the stack drawer of a work area
// meet: opening and shutting the drawer, keeping the shown shot (the
// picture that flies into the drawer around the studio's add_range), the
// stack commands of the menus and their keys, the Delete item, and going
// from a select back to its source shot. Owned by the main view, on the
// GUI thread; every command goes through the studio link and its answer
// is dropped once the flow is gone.
class KeepFlow final : public Responder {
public:
    // The widgets and flows by their slots in the work area, each empty
    // until it is made (and the flow does without it meanwhile): the query
    // field, which gives the keys back before the drawer toggles; the grid
    // (whose cache also gives a kept shot its picture) and the viewer; the
    // stack drawer; what the grid's Delete does and the coverage sheet's
    // flow. The window's wishes to pick or deal to a stack by its number
    // are installed on the two hooks.
    KeepFlow(StudioLink& studio, QueryField* const& queryField, ResultsGridController* const& grid,
             ViewerController* const& viewer, DrawerController* const& drawer,
             const std::unique_ptr<ResultActions>& actions, const std::unique_ptr<CoverageFlow>& coverageFlow,
             std::function<void(int position)>& onChooseStack, std::function<void(int position)>& onMoveToStack,
             const MainViewState& state, MainViewKeys& keys, MainViewDrawer& drawerPane, MainViewMaximize& maximize,
             WorkSurface& surface);
    KeepFlow(const KeepFlow&) = delete;
    KeepFlow& operator=(const KeepFlow&) = delete;
    ~KeepFlow() override;

    // "drawer.toggle": the query field gives the keys back first, a panel
    // filling the window gives way, and the keys follow the drawer.
    void toggleDrawer();
    // The drawer opens first; then a new stack named by its number.
    void newStack();
    // No confirmation: the studio's undo puts the stack back.
    void deleteStack();
    void makeStacksFromMenu();
    // By the stack's number from 1.
    void chooseStack(int number);
    void moveToStack(int number);
    // The Delete item: the selects while the open drawer has the keys, else
    // the chosen results outside the story area, else the coverage sheet's
    // selection.
    void deleteSelection();
    bool canDeleteSelection() const;
    // Shows the shot a select was cut from with the select's range, from
    // the grid when it holds that shot.
    void showSourceShot(const StackItem& item);

    // The kept shot's picture: the frame on screen, else the grid's cached
    // thumbnail over the viewer; none under Reduce Motion, outside a
    // window, or without a picture at hand.
    std::unique_ptr<FlyingPicture> makeFlyingLayer(const ShotResult& shot) const;
    // Flies it to `target`, in the main view's coordinates.
    void animateKeep(std::unique_ptr<FlyingPicture> picture, QRect target);
    // The window's content, over which pictures fly.
    QWidget* flightHost() const;

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    void wire();

    StudioLink& studio_;
    QueryField* const& queryField_;
    ResultsGridController* const& grid_;
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    const std::unique_ptr<ResultActions>& actions_;
    const std::unique_ptr<CoverageFlow>& coverageFlow_;
    std::function<void(int position)>& onChooseStack_;
    std::function<void(int position)>& onMoveToStack_;
    const MainViewState& state_;
    MainViewKeys& keys_;
    MainViewDrawer& drawerPane_;
    MainViewMaximize& maximize_;
    WorkSurface& surface_;

    QObject receiver_;
};

} // namespace tarnix
