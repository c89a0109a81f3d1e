#include "app/main_window/labels_host_link.h"

#include "app/kit/area.h"
#include "app/labels/labels_host.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"

namespace tarnix {

namespace {

class LabelsHostLink final : public LabelsHost {
public:
    LabelsHostLink(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks, const MainViewProjects& projects,
                   const MainViewScope& scope, WorkSurface& surface)
        : parts_(parts), flows_(flows), hooks_(hooks), projects_(projects), scope_(scope), surface_(surface) {}

    const std::optional<Project>& currentProject() const override { return projects_.current; }
    SearchScope searchScope() const override {
        if (flows_.search) return flows_.search->scope();
        const std::optional<Project>& current = projects_.current;
        return SearchScope::focused(scope_.focus, current ? std::optional<ProjectID>(current->id) : std::nullopt);
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void showLabelsInLibrary() override {
        if (hooks_.onWantsLibrary) hooks_.onWantsLibrary(LibraryDestination::labels());
    }
    void searchAgain() override {
        if (flows_.search) flows_.search->runSearch(true);
    }
    void showShotsLike(ShotID shot) override {
        if (parts_.queryField) parts_.queryField->setText("like:" + QString::number(shot.raw));
        if (hooks_.onWantsArea) hooks_.onWantsArea(Area::cull);
        searchAgain();
    }

private:
    MainViewParts& parts_;
    MainViewFlows& flows_;
    MainViewHooks& hooks_;
    const MainViewProjects& projects_;
    const MainViewScope& scope_;
    WorkSurface& surface_;
};

} // namespace

std::unique_ptr<LabelsHost> makeLabelsHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           WorkSurface& surface) {
    return std::make_unique<LabelsHostLink>(parts, flows, hooks, projects, scope, surface);
}

} // namespace tarnix
