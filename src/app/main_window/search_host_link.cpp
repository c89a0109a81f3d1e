/*
 * Answers the search area from the live parts of the main view, passes its requests on to them,
 * and installs the flows and key handlers that work through this host. A call reads its slot at
 * that moment: an empty one gives nullopt, a null pointer or no action, except that reloadStack
 * still calls back. Both install functions dereference flows.searchHost and flows.search, so these
 * must be set first. The flag keys.returnAddsArmed joins the two sides: the host sets it, and the
 * "stack.add" handler reads it when Return is pressed.
 */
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
    // The slot parameters refer to the pointer variables themselves and are not copies of the
    // pointers, so a viewer assigned to its slot later is seen by the next call. The variables
    // must outlive this host.
    SearchHostLink(ViewerController* const& viewer, DrawerController* const& drawer,
                   const std::unique_ptr<KeepFlow>& keep, const std::unique_ptr<ExploreFlow>& explore,
                   const std::unique_ptr<LabelsFlow>& labels, ProjectCommands* const& commands,
                   FootageFlow* const& footage, const std::function<void(Area)>& onWantsArea,
                   const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                   const MainViewProjects& projects, const MainViewScope& scope, const MainViewState& state,
                   MainViewKeys& keys, MainViewPlacement& placement, const MainViewDrawer& drawerPane,
                   WorkSurface& surface)
        : viewer_(viewer), drawer_(drawer), keep_(keep), explore_(explore), labels_(labels), commands_(commands),
          footage_(footage), onWantsArea_(onWantsArea), onWantsLibrary_(onWantsLibrary), projects_(projects),
          scope_(scope), state_(state), keys_(keys), placement_(placement), drawerPane_(drawerPane), surface_(surface) {
    }

    SearchFocus searchFocus() const override { return scope_.focus; }
    const std::optional<Project>& currentProject() const override { return projects_.current; }
    bool projectsLoaded() const override { return projects_.loaded; }
    const std::vector<Project>& projects() const override { return projects_.all(); }
    ResultUnit resultUnit() const override { return surface_.resultUnit(); }
    // True while day, groups, words or best is browsed. The results and people modes give false,
    // the same two that queryEdited leaves in place.
    bool exploring() const override {
        const Browse browse = state_.browse;
        return browse == Browse::day || browse == Browse::groups || browse == Browse::words || browse == Browse::best;
    }
    bool stackHasKeys() const override { return state_.focus == MainViewState::Focus::stack; }
    std::optional<ShotResult> shownShot() const override {
        return viewer_ != nullptr ? viewer_->state.current() : std::nullopt;
    }
    std::optional<TimeRange> markedRange() const override {
        return viewer_ != nullptr ? viewer_->state.markedRange() : std::nullopt;
    }
    bool drawerOpen() const override { return drawerPane_.expanded(); }
    std::optional<Shot> chosenSelect() const override {
        const DrawerController* const drawer = drawer_;
        // Two steps can come up empty: no index is selected, or the drawer's state has no item for
        // that index. Either gives nullopt; a found item gives a copy of its shot.
        if (drawer == nullptr || !drawer->state.selectedIndex()) return std::nullopt;
        const std::optional<StackItem> found = drawer->state.item(*drawer->state.selectedIndex());
        return found ? std::optional<Shot>(found->shot) : std::nullopt;
    }
    std::optional<Stack> currentStack() const override {
        return drawer_ != nullptr ? drawer_->state.currentStack() : std::nullopt;
    }
    void reloadStack(std::function<void()> done) override {
        // Without a drawer there is nothing to reload, but done still runs, before this returns,
        // so a caller that goes on from done is not left waiting.
        if (drawer_ == nullptr) return done();
        drawer_->reload(std::nullopt, std::move(done));
    }
    std::unique_ptr<QWidget> makeFlyingLayer(const ShotResult& shot) override {
        return keep_ ? keep_->makeFlyingLayer(shot) : nullptr;
    }
    void keepLanded(std::unique_ptr<QWidget> layer) override;

    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void reloadBrowse(bool coalesce) override {
        if (explore_) explore_->reloadExplore(coalesce);
    }
    void queryWordsChanged(const std::set<std::string>& words) override {
        if (viewer_ == nullptr) return;
        viewer_->state.setQueryWords(words);
        viewer_->reloadTranscript();
    }
    void searched(const std::string& text, const SearchScope& scope, const std::vector<ShotResult>& results) override {
        surface_.showElsewhere(text, scope, results);
    }
    void openLabels() override {
        if (labels_) labels_->openLabels();
    }
    // Tells whether the edit goes on to a search. From day the view changes to results and the
    // answer is true; people stays people, also true; in words the explore flow takes the typing
    // and the answer is false. Words without an explore flow falls through to results and true.
    bool queryEdited() override {
        if (state_.storyMode && onWantsArea_) onWantsArea_(Area::cull);
        // Typing in words mode narrows the words and searches nothing.
        if (state_.browse == Browse::words && explore_) {
            explore_->typedInWords();
            return false;
        }
        if (state_.browse != Browse::results && state_.browse != Browse::people) surface_.setBrowse(Browse::results);
        return true;
    }
    // A grid selection ends a stack preview before it shows the result.
    void resultSelected(const std::optional<ShotResult>& result) override {
        if (viewer_ == nullptr) return;
        viewer_->endStackPreview();
        viewer_->showResult(result);
    }
    void resultPicked() override {
        surface_.setFocus(MainViewState::Focus::grid);
        // From here on Return may add the shown range to the stack; the "stack.add" handler turns
        // Return down while this is false.
        keys_.returnAddsArmed = true;
    }
    void revealInFinder() override {
        if (commands_ != nullptr) commands_->revealInFinder();
    }
    // As the window's Add Media and its drops do.
    void chooseFootage() override {
        if (footage_ != nullptr) footage_->addMedia();
    }
    void footageDropped(const QList<QUrl>& files) override {
        if (surface_.view().onDrop) surface_.view().onDrop(files);
    }
    void showProjects() override {
        if (onWantsLibrary_) onWantsLibrary_(LibraryDestination::projects());
    }

    void focusPanels() override { surface_.view().setFocus(Qt::OtherFocusReason); }
    void queryFocusChanged(bool) override { surface_.syncKeyboardFocus(); }
    void setReturnAddsArmed(bool armed) override { keys_.returnAddsArmed = armed; }
    void overlaysChanged() override { placement_.placeOverlays(); }
    QWidget& overlayParent() override { return surface_.view(); }

private:
    // The members down to onWantsLibrary_ refer to slots that can be null or empty, so test them
    // before use. From projects_ on they refer to objects that exist already and need no test.
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    const std::unique_ptr<KeepFlow>& keep_;
    const std::unique_ptr<ExploreFlow>& explore_;
    const std::unique_ptr<LabelsFlow>& labels_;
    ProjectCommands* const& commands_;
    FootageFlow* const& footage_;
    const std::function<void(Area)>& onWantsArea_;
    const std::function<void(const LibraryDestination&)>& onWantsLibrary_;
    const MainViewProjects& projects_;
    const MainViewScope& scope_;
    const MainViewState& state_;
    MainViewKeys& keys_;
    MainViewPlacement& placement_;
    const MainViewDrawer& drawerPane_;
    WorkSurface& surface_;
};

// The picture flies to where the newest select of the current stack lies,
// and the filmstrip's last frame flashes.
void SearchHostLink::keepLanded(std::unique_ptr<QWidget> layer) {
    DrawerController* const drawer = drawer_;
    if (drawer == nullptr) return;
    // Null for an empty layer or one of another type. The flight is then skipped, the layer is
    // destroyed with the parameter, and the last frame can still flash.
    auto* picture = dynamic_cast<FlyingPicture*>(layer.get());
    if (picture != nullptr && keep_)
        if (const std::optional<QRect> landing = drawer->keepLandingRect()) {
            // Ownership passes from layer to the new pointer below. Both would point to the same
            // object, so without the release it would be deleted twice.
            layer.release();
            // The landing corner is mapped from the window into the view, and the size is kept.
            // With the view at 200, 40 in the window, a corner at 900, 640 becomes 700, 600.
            keep_->animateKeep(
                std::unique_ptr<FlyingPicture>(picture),
                QRect(surface_.view().mapFrom(surface_.view().window(), landing->topLeft()), landing->size()));
        }
    // Calling back() on an empty list is undefined, so a strip without cells is passed over. This
    // runs whether or not a picture flew.
    if (!drawer->views.filmstrip->cells.empty())
        if (auto* film = dynamic_cast<FilmFrame*>(drawer->views.filmstrip->cells.back())) flashBorder(*film);
}

} // namespace

std::unique_ptr<SearchHost> makeSearchHost(ViewerController* const& viewer, DrawerController* const& drawer,
                                           const std::unique_ptr<KeepFlow>& keep,
                                           const std::unique_ptr<ExploreFlow>& explore,
                                           const std::unique_ptr<LabelsFlow>& labels, ProjectCommands* const& commands,
                                           FootageFlow* const& footage, const std::function<void(Area)>& onWantsArea,
                                           const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           const MainViewState& state, MainViewKeys& keys, MainViewPlacement& placement,
                                           const MainViewDrawer& drawerPane, WorkSurface& surface) {
    return std::make_unique<SearchHostLink>(viewer, drawer, keep, explore, labels, commands, footage, onWantsArea,
                                            onWantsLibrary, projects, scope, state, keys, placement, drawerPane,
                                            surface);
}

void installResultActions(StudioLink& studio, QueryField& queryField, ResultsGridController& grid, MainViewFlows& flows,
                          MainViewKeys& keys) {
    // The key handlers below keep a reference to this object. Putting another into flows.actions
    // means setting the handlers again, since the old ones would still refer to the destroyed one.
    flows.actions = std::make_unique<ResultActions>(*flows.searchHost, studio, queryField, *flows.search, grid);
    ResultActions& actions = *flows.actions;
    // Wraps an action without a result as a key handler that ignores the chord and the event and
    // returns true, whether or not the action found anything to do.
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    keys.setActionHandler("shot.moreLike", always([&actions] { actions.moreLikeThis(); }));
    keys.setActionHandler("shot.reject", always([&actions] { actions.rejectSelected(); }));
    keys.setActionHandler("shot.takes", always([&actions] { actions.showTakes(); }));
    // The flag is read at the key press, not when the handler is set. Return with the flag false
    // gives false; another chord bound to this action adds without looking at the flag.
    keys.setActionHandler("stack.add", [&keys, &actions](const KeyChord& chord, const QKeyEvent&) {
        // Return right after Return in the query field adds nothing.
        if (chord.key == "return" && !keys.returnAddsArmed) return false;
        actions.addShownRangeToStack();
        return true;
    });
}

void installSearchHelpers(StudioLink& studio, QueryField& queryField, ResultsGridController& grid, SteeringStrip& strip,
                          QWidget& savedChip, CompletionList*& completionList, QPointer<QWidget>& completions,
                          MainViewFlows& flows, MainViewKeys& keys, WorkSurface& surface) {
    // The view is the list's parent and deletes it; the two slots set next own nothing. The
    // QPointer turns null by itself once the list is gone.
    auto* list = new CompletionList(&surface.view());
    completionList = list;
    completions = list;
    flows.completer =
        std::make_unique<CompletionFlow>(*flows.searchHost, studio, queryField, *list, *flows.search, grid);
    flows.saved =
        std::make_unique<SavedSearchFlow>(*flows.searchHost, studio, queryField, *flows.search, grid, savedChip);
    CompletionFlow& completer = *flows.completer;
    SavedSearchFlow& saved = *flows.saved;

    // Comes after both flows are made, because they and the list are handed to it.
    wireSearchArea(*flows.searchHost, queryField, strip, grid, *list, *flows.search, completer, saved);

    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    // These handlers refer to the saved search flow itself, so they are valid while flows.saved
    // holds this object.
    keys.setActionHandler("search.save", always([&saved] { saved.saveSearch(); }));
    keys.setActionHandler("search.showSaved", always([&saved] { saved.popUpSavedSearches(); }));
}

} // namespace tarnix
