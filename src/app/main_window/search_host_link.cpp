#include "app/main_window/search_host_link.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/flying_picture.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/labels/labels_flow.h"
#include "app/main_window/explore_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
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
        return WorkAreaInside::parts(main_).viewer != nullptr ? WorkAreaInside::parts(main_).viewer->state.current()
                                                              : std::nullopt;
    }
    std::optional<TimeRange> markedRange() const override {
        return WorkAreaInside::parts(main_).viewer != nullptr ? WorkAreaInside::parts(main_).viewer->state.markedRange()
                                                              : std::nullopt;
    }
    bool drawerOpen() const override { return main_.drawerPane.expanded(); }
    std::optional<Shot> chosenSelect() const override {
        const DrawerController* const drawer = WorkAreaInside::parts(main_).drawer;
        if (drawer == nullptr || !drawer->state.selectedIndex()) return std::nullopt;
        const std::optional<StackItem> found = drawer->state.item(*drawer->state.selectedIndex());
        return found ? std::optional<Shot>(found->shot) : std::nullopt;
    }
    std::optional<Stack> currentStack() const override {
        return WorkAreaInside::parts(main_).drawer != nullptr
                   ? WorkAreaInside::parts(main_).drawer->state.currentStack()
                   : std::nullopt;
    }
    void reloadStack(std::function<void()> done) override {
        if (WorkAreaInside::parts(main_).drawer == nullptr) return done();
        WorkAreaInside::parts(main_).drawer->reload(std::nullopt, std::move(done));
    }
    std::unique_ptr<QWidget> makeFlyingLayer(const ShotResult& shot) override {
        return WorkAreaInside::flows(main_).keep ? WorkAreaInside::flows(main_).keep->makeFlyingLayer(shot) : nullptr;
    }
    void keepLanded(std::unique_ptr<QWidget> layer) override;

    void reloadBrowse(bool coalesce) override {
        if (WorkAreaInside::flows(main_).explore) WorkAreaInside::flows(main_).explore->reloadExplore(coalesce);
    }
    void queryWordsChanged(const std::set<std::string>& words) override {
        if (WorkAreaInside::parts(main_).viewer == nullptr) return;
        WorkAreaInside::parts(main_).viewer->state.setQueryWords(words);
        WorkAreaInside::parts(main_).viewer->reloadTranscript();
    }
    void searched(const std::string& text, const SearchScope& scope, const std::vector<ShotResult>& results) override {
        main_.showElsewhere(text, scope, results);
    }
    void openLabels() override {
        if (WorkAreaInside::flows(main_).labels) WorkAreaInside::flows(main_).labels->openLabels();
    }

    void focusPanels() override { main_.QWidget::setFocus(Qt::OtherFocusReason); }
    void setReturnAddsArmed(bool armed) override { main_.keys.returnAddsArmed = armed; }
    void overlaysChanged() override { main_.placement.placeOverlays(); }
    QWidget& overlayParent() override { return main_; }

private:
    MainViewController& main_;
};

// The picture flies to where the newest select of the current stack lies,
// and the filmstrip's last frame flashes.
void SearchHostLink::keepLanded(std::unique_ptr<QWidget> layer) {
    DrawerController* const drawer = WorkAreaInside::parts(main_).drawer;
    if (drawer == nullptr) return;
    auto* picture = dynamic_cast<FlyingPicture*>(layer.get());
    if (picture != nullptr && WorkAreaInside::flows(main_).keep)
        if (const std::optional<QRect> landing = drawer->keepLandingRect()) {
            layer.release();
            WorkAreaInside::flows(main_).keep->animateKeep(
                std::unique_ptr<FlyingPicture>(picture),
                QRect(main_.mapFrom(main_.window(), landing->topLeft()), landing->size()));
        }
    if (!drawer->views.filmstrip->cells.empty())
        if (auto* film = dynamic_cast<FilmFrame*>(drawer->views.filmstrip->cells.back())) flashBorder(*film);
}

} // namespace

std::unique_ptr<SearchHost> makeSearchHost(MainViewController& main) { return std::make_unique<SearchHostLink>(main); }

void installResultActions(MainViewController& main) {
    WorkAreaInside::flows(main).actions = std::make_unique<ResultActions>(
        *WorkAreaInside::flows(main).searchHost, main.studio, *WorkAreaInside::parts(main).queryField,
        *WorkAreaInside::flows(main).search, *WorkAreaInside::parts(main).grid);
    ResultActions& actions = *WorkAreaInside::flows(main).actions;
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
}

void installSearchHelpers(MainViewController& main) {
    auto* list = new CompletionList(&main);
    WorkAreaInside::parts(main).completionList = list;
    WorkAreaInside::parts(main).completions = list;
    WorkAreaInside::flows(main).completer = std::make_unique<CompletionFlow>(
        *WorkAreaInside::flows(main).searchHost, main.studio, *WorkAreaInside::parts(main).queryField, *list,
        *WorkAreaInside::flows(main).search, *WorkAreaInside::parts(main).grid);
    WorkAreaInside::flows(main).saved = std::make_unique<SavedSearchFlow>(
        *WorkAreaInside::flows(main).searchHost, main.studio, *WorkAreaInside::parts(main).queryField,
        *WorkAreaInside::flows(main).search, *WorkAreaInside::parts(main).grid, *WorkAreaInside::parts(main).savedChip);
    CompletionFlow& completer = *WorkAreaInside::flows(main).completer;
    SavedSearchFlow& saved = *WorkAreaInside::flows(main).saved;

    list->onPick = [&completer](const Completion& completion) { completer.acceptCompletion(completion); };
    WorkAreaInside::flows(main).search->refreshCompletions = [&completer] { completer.refreshCompletions(); };
    WorkAreaInside::flows(main).search->updateSavedChip = [&saved] { saved.updateSavedChip(); };

    QueryField& field = *WorkAreaInside::parts(main).queryField;
    field.onCommand = [&completer](std::string_view selector) { return completer.handleQueryCommand(selector); };
    field.onMagnifier = [&saved] { saved.popUpSavedSearches(); };
    const std::function<void()> edited = field.onChange;
    field.onChange = [edited, &completer] {
        if (edited) edited();
        completer.refreshCompletions();
    };
    const std::function<void(const Steer&)> steered = WorkAreaInside::parts(main).strip->onSteer;
    WorkAreaInside::parts(main).strip->onSteer = [steered, list](const Steer& steer) {
        if (steered) steered(steer);
        list->clear();
    };

    // The pull-down's button already reads "+ filter": the menu holds only
    // the attributes.
    QPushButton& more = *WorkAreaInside::parts(main).strip->more;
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
