/*
 * Connects the explore flow to the rest of the main view through a host object that owns nothing
 * and passes each call on to the grid, the query field, the viewer, the pass bar's place or the
 * work surface. Control runs from a key to its handler, on to the flow, and back out through the
 * host to whichever part must change. Installing builds the host, then the flow over it, then the
 * key handlers that call the flow, each step leaning on the one before.
 */
#include "app/main_window/browse_host_link.h"

#include <QKeyEvent>
#include <string>

#include "app/browse/browse_box.h"
#include "app/browse/browse_host.h"
#include "app/browse/explore_flow.h"
#include "app/drawer/drawer_controller.h"
#include "app/kit/area.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

// The viewer, drawer, search, cull flow and hooks are held as references to the caller's slots,
// not as copies. A slot filled or emptied after construction is therefore seen at the next call,
// which is why most uses test the slot first. The slots must outlive this host.
class BrowseHostLink final : public BrowseHost {
public:
    BrowseHostLink(QWidget& gridView, ResultsGridController& grid, QueryField& queryField,
                   ViewerController* const& viewer, DrawerController* const& drawer,
                   const std::unique_ptr<SearchFlow>& search, const std::unique_ptr<CullPassFlow>& cullFlow,
                   const std::function<void(Browse)>& onBrowseChanged, const std::function<void(Area)>& onWantsArea,
                   MainViewProjects& projects, MainViewPlacement& placement, MainViewState& state, WorkSurface& surface)
        : gridView_(gridView), grid_(grid), queryField_(queryField), viewer_(viewer), drawer_(drawer), search_(search),
          cullFlow_(cullFlow), onBrowseChanged_(onBrowseChanged), onWantsArea_(onWantsArea), projects_(projects),
          placement_(placement), state_(state), surface_(surface) {}

    std::optional<ProjectID> currentProject() const override {
        if (!projects_.current) return std::nullopt;
        return projects_.current->id;
    }
    Browse browse() const override { return state_.browse; }
    void browseChosen(Browse browse) override {
        // The state changes before the hook runs, so a listener that reads the browse mode back
        // already gets the new one.
        state_.browse = browse;
        if (onBrowseChanged_) onBrowseChanged_(browse);
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }

    void placePassBar(QWidget& bar) override { placement_.placeInColumn(MainViewPlacement::ColumnRow::passBar, bar); }
    void endCullPass() override {
        if (cullFlow_) cullFlow_->endCullPass();
    }
    void showCull() override {
        // Asks for the cull area only out of story mode; otherwise the call does nothing.
        if (state_.storyMode && onWantsArea_) onWantsArea_(Area::cull);
    }

    QWidget& resultsView() override { return gridView_; }
    ThumbnailCache& thumbnails() override { return grid_.thumbnails; }
    void showResults(std::vector<ShotResult> results, const EmptyStateView::State& empty, bool fresh) override {
        grid_.setResults(std::move(results), empty, fresh);
    }
    void showReasons(bool shown) override {
        // Setting the same value again must not cost a reload of the grid.
        if (grid_.showsReasons == shown) return;
        grid_.showsReasons = shown;
        grid_.reloadData();
    }
    void keysToGrid() override {
        // The state's focus is named first, then the view takes the real keyboard focus, and the
        // sync runs last with both in place.
        surface_.setFocus(MainViewState::Focus::grid);
        surface_.view().setFocus(Qt::OtherFocusReason);
        surface_.syncKeyboardFocus();
    }

    QString queryText() const override { return queryField_.text(); }
    void setQueryText(const QString& text) override { queryField_.setText(text); }
    void setQueryPlaceholder(const QString& text) override { queryField_.setPlaceholderString(text); }
    // Needs the search slot filled by the time a mode runs its query; it may still be empty while
    // the host is built.
    void runSearch() override { search_->runSearch(true); }

    // A preview ends here without the viewer's pause: the hit shown next
    // takes the player over at once.
    void showInViewer(const ShotResult& hit, TimeRange range) override {
        if (viewer_ == nullptr) return;
        if (viewer_->state.isPreviewing()) {
            // The drawer is told to end its preview only when one was running, so showing a plain
            // hit leaves it alone. All of this comes before showResult, so that the new hit does
            // not arrive in a viewer still marked as previewing.
            viewer_->state.stopPreviewing();
            viewer_->stopStackPreview();
            if (drawer_ != nullptr) drawer_->endPreview();
        }
        viewer_->showResult(hit, range);
    }

private:
    QWidget& gridView_;
    ResultsGridController& grid_;
    QueryField& queryField_;
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    const std::unique_ptr<SearchFlow>& search_;
    const std::unique_ptr<CullPassFlow>& cullFlow_;
    const std::function<void(Browse)>& onBrowseChanged_;
    const std::function<void(Area)>& onWantsArea_;
    MainViewProjects& projects_;
    MainViewPlacement& placement_;
    MainViewState& state_;
    WorkSurface& surface_;
};

} // namespace

void installExplore(StudioLink& studio, QWidget& browseBox, QWidget& gridView, ResultsGridController& grid,
                    QueryField& queryField, ViewerController* const& viewer, DrawerController* const& drawer,
                    MainViewFlows& flows, const std::function<void(Browse)>& onBrowseChanged,
                    const std::function<void(Area)>& onWantsArea, MainViewProjects& projects,
                    MainViewPlacement& placement, MainViewKeys& keys, MainViewState& state, WorkSurface& surface) {
    // Has to come before the flow, which is given a reference to this very object.
    flows.browseHost =
        std::make_unique<BrowseHostLink>(gridView, grid, queryField, viewer, drawer, flows.search, flows.cullFlow,
                                         onBrowseChanged, onWantsArea, projects, placement, state, surface);
    // The cast is unchecked: the widget passed in must really be a BrowseBox.
    flows.explore = std::make_unique<ExploreFlow>(*flows.browseHost, studio, static_cast<BrowseBox&>(browseBox));
    ExploreFlow& flow = *flows.explore;
    // Each handler refers to the flow in the slot, so it may run only while that flow lives; the
    // selector is copied into it.
    for (const DayKey& key : dayKeys)
        keys.setActionHandler(std::string(key.action),
                              [&flow, selector = key.selector](const KeyChord&, const QKeyEvent&) {
                                  flow.perform(selector);
                                  // The key counts as handled whatever the flow made of the
                                  // selector.
                                  return true;
                              });
}

} // namespace tarnix
