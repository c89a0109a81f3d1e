/*
 * Answers what the labels page asks of the window by passing each question on to the main view's
 * own pieces. The link keeps no state: it holds references and reads them at each call, so it
 * follows the current project, scope and search. makeLabelsHost is the only way to get one, since
 * the class is local to this file.
 */
#include "app/main_window/labels_host_link.h"

#include "app/kit/area.h"
#include "app/labels/labels_host.h"
#include "app/library/library_destination.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"

namespace tarnix {

namespace {

class LabelsHostLink final : public LabelsHost {
public:
    // The query field, the search and the hooks come as references to the slots that hold them, so
    // a slot filled or changed after this call is still seen. Each slot must therefore outlive the
    // link.
    LabelsHostLink(QueryField* const& queryField, const std::unique_ptr<SearchFlow>& search,
                   const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                   const std::function<void(Area)>& onWantsArea, const MainViewProjects& projects,
                   const MainViewScope& scope, WorkSurface& surface)
        : queryField_(queryField), search_(search), onWantsLibrary_(onWantsLibrary), onWantsArea_(onWantsArea),
          projects_(projects), scope_(scope), surface_(surface) {}

    const std::optional<Project>& currentProject() const override { return projects_.current; }
    SearchScope searchScope() const override {
        // A search flow's own scope wins. Without one, the scope is put together from the chosen
        // focus and the current project's id, or no id when no project is open.
        if (search_) return search_->scope();
        const std::optional<Project>& current = projects_.current;
        return SearchScope::focused(scope_.focus, current ? std::optional<ProjectID>(current->id) : std::nullopt);
    }
    void showStatus(const QString& text) override { surface_.showStatus(text); }
    void holdStatus(const QString& text) override { surface_.holdStatus(text, commandStatusHold); }
    void showLabelsInLibrary() override {
        if (onWantsLibrary_) onWantsLibrary_(LibraryDestination::labels());
    }
    void searchAgain(std::function<void()> answered) override {
        // With no search to run, the callback is called at once so that its caller is not left
        // waiting. An empty callback is skipped, because calling one would throw.
        if (search_)
            search_->runSearch(true, std::move(answered));
        else if (answered)
            answered();
    }
    void showShotsLike(ShotID shot) override {
        // The text has to be in the field before searchAgain runs it: shot 42 gives "like:42". The
        // search runs even if the field or the area hook is missing.
        if (queryField_) queryField_->setText("like:" + QString::number(shot.raw));
        if (onWantsArea_) onWantsArea_(Area::cull);
        searchAgain({});
    }

private:
    QueryField* const& queryField_;
    const std::unique_ptr<SearchFlow>& search_;
    const std::function<void(const LibraryDestination&)>& onWantsLibrary_;
    const std::function<void(Area)>& onWantsArea_;
    const MainViewProjects& projects_;
    const MainViewScope& scope_;
    WorkSurface& surface_;
};

} // namespace

std::unique_ptr<LabelsHost> makeLabelsHost(QueryField* const& queryField, const std::unique_ptr<SearchFlow>& search,
                                           const std::function<void(const LibraryDestination&)>& onWantsLibrary,
                                           const std::function<void(Area)>& onWantsArea,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           WorkSurface& surface) {
    return std::make_unique<LabelsHostLink>(queryField, search, onWantsLibrary, onWantsArea, projects, scope, surface);
}

} // namespace tarnix
