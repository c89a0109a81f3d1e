#include "app/main_window/search_host_link.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "app/labels/labels_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

class SearchHostLink final : public SearchHost {
public:
    explicit SearchHostLink(MainViewController& main) : main_(main) {}

    SearchFocus searchFocus() const override { return main_.searchScope.focus; }
    const std::optional<Project>& currentProject() const override { return main_.projects.current; }
    bool projectsLoaded() const override { return main_.projects.loaded; }
    const std::vector<Project>& projects() const override { return main_.projects.all(); }
    ResultUnit resultUnit() const override { return main_.resultUnit(); }
    bool exploring() const override {
        const Browse browse = main_.state().browse;
        return browse == Browse::day || browse == Browse::groups || browse == Browse::words || browse == Browse::best;
    }
    bool stackHasKeys() const override { return main_.state().focus == MainViewController::Focus::stack; }
    std::optional<ShotResult> shownShot() const override {
        return main_.parts.viewer != nullptr ? main_.parts.viewer->state.current() : std::nullopt;
    }
    std::optional<TimeRange> markedRange() const override {
        return main_.parts.viewer != nullptr ? main_.parts.viewer->state.markedRange() : std::nullopt;
    }
    void focusPanels() override { main_.QWidget::setFocus(Qt::OtherFocusReason); }
    void setReturnAddsArmed(bool armed) override { main_.keys.returnAddsArmed = armed; }
    void overlaysChanged() override { main_.placement.placeOverlays(); }
    QWidget& overlayParent() override { return main_; }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<SearchHost> makeSearchHost(MainViewController& main) { return std::make_unique<SearchHostLink>(main); }

void installResultActions(MainViewController& main) {
    main.flows.actions = std::make_unique<ResultActions>(*main.flows.searchHost, main.studio, *main.parts.queryField,
                                                         *main.flows.search, *main.parts.grid);
    ResultActions& actions = *main.flows.actions;
    actions.drawer.isExpanded = [&main] { return main.drawerPane.expanded(); };
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    main.keys.setActionHandler("shot.moreLike", always([&actions] { actions.moreLikeThis(); }));
    main.keys.setActionHandler("shot.reject", always([&actions] { actions.rejectSelected(); }));
    main.keys.setActionHandler("shot.takes", always([&actions] { actions.showTakes(); }));
    main.keys.setActionHandler("stack.add", [&main, &actions](const KeyChord& chord, const QKeyEvent&) {
        // Return right after Return in the query field adds nothing.
        if (chord.key == "return" && !main.keys.returnAddsArmed) return false;
        actions.addShownRangeToStack();
        return true;
    });

    ResultsGridController& grid = *main.parts.grid;
    grid.rowActions.onAddToStack = [&actions] { actions.addShownRangeToStack(); };
    grid.rowActions.onMoreLikeThis = [&main, &actions] {
        if (const std::optional<ShotResult> selected = main.parts.grid->selectedResult())
            actions.searchLike(selected->shot);
    };
    grid.rowActions.onReject = [&actions] { actions.rejectSelected(); };
    grid.rowActions.onShowTakes = [&actions] { actions.showTakes(); };
    grid.rowActions.dragRange = [&actions](const ShotResult& result) { return actions.dragRange(result); };
}

void installSearchHelpers(MainViewController& main) {
    auto* list = new CompletionList(&main);
    main.parts.completionList = list;
    main.parts.completions = list;
    main.flows.completer = std::make_unique<CompletionFlow>(*main.flows.searchHost, main.studio, *main.parts.queryField,
                                                            *list, *main.flows.search, *main.parts.grid);
    main.flows.saved = std::make_unique<SavedSearchFlow>(*main.flows.searchHost, main.studio, *main.parts.queryField,
                                                         *main.flows.search, *main.parts.grid, *main.parts.savedChip);
    CompletionFlow& completer = *main.flows.completer;
    SavedSearchFlow& saved = *main.flows.saved;

    // The labels page is made on first use, after this wiring.
    completer.openLabels = [&main] {
        if (main.flows.labels) main.flows.labels->openLabels();
    };
    list->onPick = [&completer](const Completion& completion) { completer.acceptCompletion(completion); };
    main.flows.search->refreshCompletions = [&completer] { completer.refreshCompletions(); };
    main.flows.search->updateSavedChip = [&saved] { saved.updateSavedChip(); };

    QueryField& field = *main.parts.queryField;
    field.onCommand = [&completer](std::string_view selector) { return completer.handleQueryCommand(selector); };
    field.onMagnifier = [&saved] { saved.popUpSavedSearches(); };
    const std::function<void()> edited = field.onChange;
    field.onChange = [edited, &completer] {
        if (edited) edited();
        completer.refreshCompletions();
    };
    const std::function<void(const Steer&)> steered = main.parts.strip->onSteer;
    main.parts.strip->onSteer = [steered, list](const Steer& steer) {
        if (steered) steered(steer);
        list->clear();
    };

    // The pull-down's button already reads "+ filter": the menu holds only
    // the attributes.
    QPushButton& more = *main.parts.strip->more;
    auto* filters = new QMenu(&more);
    more.setMenu(filters);
    more.setStyleSheet(more.styleSheet() + " QPushButton::menu-indicator { image: none; width: 0; }");
    QObject::connect(filters, &QMenu::aboutToShow, filters,
                     [&completer, filters] { completer.menuNeedsUpdate(*filters); });

    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    main.keys.setActionHandler("search.save", always([&saved] { saved.saveSearch(); }));
    main.keys.setActionHandler("search.showSaved", always([&saved] { saved.popUpSavedSearches(); }));
}

} // namespace tarnix
