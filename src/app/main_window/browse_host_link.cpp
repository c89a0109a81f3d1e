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
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

class BrowseHostLink final : public BrowseHost {
public:
    BrowseHostLink(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks, MainViewProjects& projects,
                   MainViewPlacement& placement, MainViewState& state, WorkSurface& surface)
        : parts_(parts), flows_(flows), hooks_(hooks), projects_(projects), placement_(placement), state_(state),
          surface_(surface) {}

    std::optional<ProjectID> currentProject() const override {
        if (!projects_.current) return std::nullopt;
        return projects_.current->id;
    }
    Browse browse() const override { return state_.browse; }
    void browseChosen(Browse browse) override {
        state_.browse = browse;
        if (hooks_.onBrowseChanged) hooks_.onBrowseChanged(browse);
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }

    void placePassBar(QWidget& bar) override { placement_.placeInColumn(MainViewPlacement::ColumnRow::passBar, bar); }
    void endCullPass() override {
        if (flows_.cullFlow) flows_.cullFlow->endCullPass();
    }
    void showCull() override {
        if (state_.storyMode && hooks_.onWantsArea) hooks_.onWantsArea(Area::cull);
    }

    QWidget& resultsView() override { return *parts_.gridView; }
    ThumbnailCache& thumbnails() override { return parts_.grid->thumbnails; }
    void showResults(std::vector<ShotResult> results, const EmptyStateView::State& empty, bool fresh) override {
        parts_.grid->setResults(std::move(results), empty, fresh);
    }
    void showReasons(bool shown) override {
        ResultsGridController& grid = *parts_.grid;
        if (grid.showsReasons == shown) return;
        grid.showsReasons = shown;
        grid.reloadData();
    }
    void keysToGrid() override {
        surface_.setFocus(MainViewState::Focus::grid);
        surface_.view().setFocus(Qt::OtherFocusReason);
        surface_.syncKeyboardFocus();
    }

    QString queryText() const override { return parts_.queryField->text(); }
    void setQueryText(const QString& text) override { parts_.queryField->setText(text); }
    void setQueryPlaceholder(const QString& text) override { parts_.queryField->setPlaceholderString(text); }
    void runSearch() override { flows_.search->runSearch(true); }

    // A preview ends here without the viewer's pause: the hit shown next
    // takes the player over at once.
    void showInViewer(const ShotResult& hit, TimeRange range) override {
        ViewerController* const viewer = parts_.viewer;
        if (viewer == nullptr) return;
        if (viewer->state.isPreviewing()) {
            viewer->state.stopPreviewing();
            viewer->stopStackPreview();
            if (parts_.drawer != nullptr) parts_.drawer->endPreview();
        }
        viewer->showResult(hit, range);
    }

private:
    MainViewParts& parts_;
    MainViewFlows& flows_;
    MainViewHooks& hooks_;
    MainViewProjects& projects_;
    MainViewPlacement& placement_;
    MainViewState& state_;
    WorkSurface& surface_;
};

} // namespace

void installExplore(StudioLink& studio, MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                    MainViewProjects& projects, MainViewPlacement& placement, MainViewKeys& keys, MainViewState& state,
                    WorkSurface& surface) {
    flows.browseHost = std::make_unique<BrowseHostLink>(parts, flows, hooks, projects, placement, state, surface);
    flows.explore = std::make_unique<ExploreFlow>(*flows.browseHost, studio, *static_cast<BrowseBox*>(parts.browseBox));
    ExploreFlow& flow = *flows.explore;
    for (const DayKey& key : dayKeys)
        keys.setActionHandler(std::string(key.action),
                              [&flow, selector = key.selector](const KeyChord&, const QKeyEvent&) {
                                  flow.perform(selector);
                                  return true;
                              });
}

} // namespace tarnix
