#include "app/main_window/labels_host_link.h"

#include "app/kit/area.h"
#include "app/labels/labels_host.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"

namespace tarnix {

namespace {

class LabelsHostLink final : public LabelsHost {
public:
    explicit LabelsHostLink(MainViewController& main) : main_(main) {}

    const std::optional<Project>& currentProject() const override { return main_.projects.current; }
    SearchScope searchScope() const override {
        if (WorkAreaInside::flows(main_).search) return WorkAreaInside::flows(main_).search->scope();
        const std::optional<Project>& current = main_.projects.current;
        return SearchScope::focused(main_.searchScope.focus,
                                    current ? std::optional<ProjectID>(current->id) : std::nullopt);
    }
    void showStatus(const QString& text) override { main_.showStatus(text); }
    void showLabelsInLibrary() override {
        if (WorkAreaInside::hooks(main_).onWantsLibrary)
            WorkAreaInside::hooks(main_).onWantsLibrary(LibraryDestination::labels());
    }
    void searchAgain() override {
        if (WorkAreaInside::flows(main_).search) WorkAreaInside::flows(main_).search->runSearch(true);
    }
    void showShotsLike(ShotID shot) override {
        if (WorkAreaInside::parts(main_).queryField)
            WorkAreaInside::parts(main_).queryField->setText("like:" + QString::number(shot.raw));
        if (WorkAreaInside::hooks(main_).onWantsArea) WorkAreaInside::hooks(main_).onWantsArea(Area::cull);
        searchAgain();
    }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<LabelsHost> makeLabelsHost(MainViewController& main) { return std::make_unique<LabelsHostLink>(main); }

} // namespace tarnix
