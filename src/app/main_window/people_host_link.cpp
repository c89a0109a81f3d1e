#include "app/main_window/people_host_link.h"

#include <QWidget>

#include "app/kit/area.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/people/people_host.h"
#include "app/search/query_field.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"
#include "core/stacks/stack_item.h"

namespace tarnix {

namespace {

class PeopleHostLink final : public PeopleHost {
public:
    explicit PeopleHostLink(MainViewController& main) : main_(main) {}

    const std::optional<Project>& currentProject() const override { return main_.projects.current; }
    QWidget* questionWindow() const override {
        QWidget* window = main_.window();
        return window != nullptr && window->isVisible() ? window : nullptr;
    }
    void showStatus(const QString& text) override { main_.showStatus(text); }
    void tagsChanged() override {
        ViewerController* viewer = WorkAreaInside::parts(main_).viewer;
        if (viewer == nullptr) return;
        if (viewer->state.current())
            viewer->loadTags(viewer->state.current()->clip.id);
        else if (viewer->state.shownItem())
            viewer->loadTags(viewer->state.shownItem()->clip.id);
        else
            viewer->loadTags(std::nullopt);
    }
    void searchAgain() override {
        if (WorkAreaInside::flows(main_).search) WorkAreaInside::flows(main_).search->runSearch(true);
    }
    void searchInCull(const std::function<std::string(const std::string& typed)>& rewrite) override {
        if (WorkAreaInside::hooks(main_).onWantsArea) WorkAreaInside::hooks(main_).onWantsArea(Area::cull);
        QueryField* field = WorkAreaInside::parts(main_).queryField;
        if (field == nullptr) return;
        field->setText(QString::fromStdString(rewrite(field->text().toStdString())));
        field->textView->setFocus(Qt::OtherFocusReason);
        field->resetScroll();
        searchAgain();
    }

private:
    MainViewController& main_;
};

} // namespace

std::unique_ptr<PeopleHost> makePeopleHost(MainViewController& main) { return std::make_unique<PeopleHostLink>(main); }

} // namespace tarnix
