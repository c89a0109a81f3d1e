#include "app/main_window/search_host_link.h"

#include <QKeyEvent>
#include <memory>

#include "app/browse/explore_flow.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/flying_picture.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/kit/area.h"
#include "app/labels/labels_flow.h"
#include "app/link/studio_link.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/project_commands.h"
#include "app/main_window/work_surface.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_area_wiring.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

class SearchHostLink final : public SearchHost {
public:
    SearchHostLink(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks, const MainViewProjects& projects,
                   const MainViewScope& scope, const MainViewState& state, MainViewKeys& keys,
                   MainViewPlacement& placement, const MainViewDrawer& drawer, WorkSurface& surface)
        : parts_(parts), flows_(flows), hooks_(hooks), projects_(projects), scope_(scope), state_(state), keys_(keys),
          placement_(placement), drawer_(drawer), surface_(surface) {}

    SearchFocus searchFocus() const override { return scope_.focus; }
    const std::optional<Project>& currentProject() const override { return projects_.current; }
    bool projectsLoaded() const override { return projects_.loaded; }
    const std::vector<Project>& projects() const override { return projects_.all(); }
    ResultUnit resultUnit() const override { return surface_.resultUnit(); }
    bool exploring() const override {
        const Browse browse = state_.browse;
        return browse == Browse::day || browse == Browse::groups || browse == Browse::words || browse == Browse::best;
    }
    bool stackHasKeys() const override { return state_.focus == MainViewState::Focus::stack; }
    std::optional<ShotResult> shownShot() const override {
        return parts_.viewer != nullptr ? parts_.viewer->state.current() : std::nullopt;
    }
    std::optional<TimeRange> markedRange() const override {
        return parts_.viewer != nullptr ? parts_.viewer->state.markedRange() : std::nullopt;
    }
    bool drawerOpen() const override { return drawer_.expanded(); }
    std::optional<Shot> chosenSelect() const override {
        const DrawerController* const drawer = parts_.drawer;
        if (drawer == nullptr || !drawer->state.selectedIndex()) return std::nullopt;
        const std::optional<StackItem> found = drawer->state.item(*drawer->state.selectedIndex());
        return found ? std::optional<Shot>(found->shot) : std::nullopt;
    }
    std::optional<Stack> currentStack() const override {
        return parts_.drawer != nullptr ? parts_.drawer->state.currentStack() : std::nullopt;
    }
    void reloadStack(std::function<void()> done) override {
        if (parts_.drawer == nullptr) return done();
        parts_.drawer->reload(std::nullopt, std::move(done));
    }
    std::unique_ptr<QWidget> makeFlyingLayer(const ShotResult& shot) override {
        return flows_.keep ? flows_.keep->makeFlyingLayer(shot) : nullptr;
    }
    void keepLanded(std::unique_ptr<QWidget> layer) override;

    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void reloadBrowse(bool coalesce) override {
        if (flows_.explore) flows_.explore->reloadExplore(coalesce);
    }
    void queryWordsChanged(const std::set<std::string>& words) override {
        if (parts_.viewer == nullptr) return;
        parts_.viewer->state.setQueryWords(words);
        parts_.viewer->reloadTranscript();
    }
    void searched(const std::string& text, const SearchScope& scope, const std::vector<ShotResult>& results) override {
        surface_.showElsewhere(text, scope, results);
    }
    void openLabels() override {
        if (flows_.labels) flows_.labels->openLabels();
    }
    bool queryEdited() override {
        if (state_.storyMode && hooks_.onWantsArea) hooks_.onWantsArea(Area::cull);
        // Typing in words mode narrows the words and searches nothing.
        if (state_.browse == Browse::words && flows_.explore) {
            flows_.explore->typedInWords();
            return false;
        }
        if (state_.browse != Browse::results && state_.browse != Browse::people) surface_.setBrowse(Browse::results);
        return true;
    }
    // A grid selection ends a stack preview before it shows the result.
    void resultSelected(const std::optional<ShotResult>& result) override {
        if (parts_.viewer == nullptr) return;
        parts_.viewer->endStackPreview();
        parts_.viewer->showResult(result);
    }
    void resultPicked() override {
        surface_.setFocus(MainViewState::Focus::grid);
        keys_.returnAddsArmed = true;
    }
    void revealInFinder() override {
        if (flows_.commands != nullptr) flows_.commands->revealInFinder();
    }
    // As the window's Add Media and its drops do.
    void chooseFootage() override {
        if (flows_.footage != nullptr) flows_.footage->addMedia();
    }
    void footageDropped(const QList<QUrl>& files) override {
        if (surface_.view().onDrop) surface_.view().onDrop(files);
    }
    void showProjects() override {
        if (hooks_.onWantsLibrary) hooks_.onWantsLibrary(LibraryDestination::projects());
    }

    void focusPanels() override { surface_.view().setFocus(Qt::OtherFocusReason); }
    void queryFocusChanged(bool) override { surface_.syncKeyboardFocus(); }
    void setReturnAddsArmed(bool armed) override { keys_.returnAddsArmed = armed; }
    void overlaysChanged() override { placement_.placeOverlays(); }
    QWidget& overlayParent() override { return surface_.view(); }

private:
    MainViewParts& parts_;
    MainViewFlows& flows_;
    MainViewHooks& hooks_;
    const MainViewProjects& projects_;
    const MainViewScope& scope_;
    const MainViewState& state_;
    MainViewKeys& keys_;
    MainViewPlacement& placement_;
    const MainViewDrawer& drawer_;
    WorkSurface& surface_;
};

// The picture flies to where the newest select of the current stack lies,
// and the filmstrip's last frame flashes.
void SearchHostLink::keepLanded(std::unique_ptr<QWidget> layer) {
    DrawerController* const drawer = parts_.drawer;
    if (drawer == nullptr) return;
    auto* picture = dynamic_cast<FlyingPicture*>(layer.get());
    if (picture != nullptr && flows_.keep)
        if (const std::optional<QRect> landing = drawer->keepLandingRect()) {
            layer.release();
            flows_.keep->animateKeep(
                std::unique_ptr<FlyingPicture>(picture),
                QRect(surface_.view().mapFrom(surface_.view().window(), landing->topLeft()), landing->size()));
        }
    if (!drawer->views.filmstrip->cells.empty())
        if (auto* film = dynamic_cast<FilmFrame*>(drawer->views.filmstrip->cells.back())) flashBorder(*film);
}

} // namespace

std::unique_ptr<SearchHost> makeSearchHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           const MainViewState& state, MainViewKeys& keys, MainViewPlacement& placement,
                                           const MainViewDrawer& drawer, WorkSurface& surface) {
    return std::make_unique<SearchHostLink>(parts, flows, hooks, projects, scope, state, keys, placement, drawer,
                                            surface);
}

void installResultActions(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys) {
    flows.actions =
        std::make_unique<ResultActions>(*flows.searchHost, studio, *parts.queryField, *flows.search, *parts.grid);
    ResultActions& actions = *flows.actions;
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    keys.setActionHandler("shot.moreLike", always([&actions] { actions.moreLikeThis(); }));
    keys.setActionHandler("shot.reject", always([&actions] { actions.rejectSelected(); }));
    keys.setActionHandler("shot.takes", always([&actions] { actions.showTakes(); }));
    keys.setActionHandler("stack.add", [&keys, &actions](const KeyChord& chord, const QKeyEvent&) {
        // Return right after Return in the query field adds nothing.
        if (chord.key == "return" && !keys.returnAddsArmed) return false;
        actions.addShownRangeToStack();
        return true;
    });
}

void installSearchHelpers(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewKeys& keys,
                          WorkSurface& surface) {
    auto* list = new CompletionList(&surface.view());
    parts.completionList = list;
    parts.completions = list;
    flows.completer = std::make_unique<CompletionFlow>(*flows.searchHost, studio, *parts.queryField, *list,
                                                       *flows.search, *parts.grid);
    flows.saved = std::make_unique<SavedSearchFlow>(*flows.searchHost, studio, *parts.queryField, *flows.search,
                                                    *parts.grid, *parts.savedChip);
    CompletionFlow& completer = *flows.completer;
    SavedSearchFlow& saved = *flows.saved;

    wireSearchArea(*flows.searchHost, *parts.queryField, *parts.strip, *parts.grid, *list, *flows.search, completer,
                   saved);

    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    keys.setActionHandler("search.save", always([&saved] { saved.saveSearch(); }));
    keys.setActionHandler("search.showSaved", always([&saved] { saved.popUpSavedSearches(); }));
}

} // namespace tarnix
