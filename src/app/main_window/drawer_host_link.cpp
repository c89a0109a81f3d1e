#include "app/main_window/drawer_host_link.h"

#include <QKeyEvent>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/editor_applications.h"
#include "app/drawer/export_sheet.h"
#include "app/keys/keymap_center.h"
#include "app/kit/area.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/search/result_actions.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

// The main view as the host of its drawer and the drawer's export sheet:
// the viewer shows and plays the drawer's selects, the keep flow opens the
// drawer and finds a select's source, the scope's target chip follows the
// current stack.
class DrawerHostLink final : public DrawerHost {
public:
    explicit DrawerHostLink(MainViewController& main) : main_(main) {}

    std::optional<Project> currentProject() const override { return main_.projects.current; }
    void showStatus(const QString& text) override { main_.showStatus(text); }

    void toggleExpanded() override {
        if (WorkAreaInside::flows(main_).keep) WorkAreaInside::flows(main_).keep->toggleDrawer();
    }
    void openCoverage() override {
        if (WorkAreaInside::hooks(main_).onWantsArea) WorkAreaInside::hooks(main_).onWantsArea(Area::story);
    }
    void stackChosen(const std::optional<Stack>& stack) override {
        main_.searchScope.targetName = stack ? QString::fromStdString(stack->name) : QString();
        main_.searchScope.rebuildTargetChip();
    }

    void showItem(const std::optional<StackItem>& item) override {
        ViewerController* const viewer = WorkAreaInside::parts(main_).viewer;
        if (!item || viewer == nullptr) return;
        main_.setFocus(MainViewController::Focus::stack);
        viewer->showStackItem(item->range, item->clip, item->shot);
    }
    void preview(const std::vector<StackItem>& items, int start) override {
        ViewerController* const viewer = WorkAreaInside::parts(main_).viewer;
        if (viewer == nullptr) return;
        main_.setFocus(MainViewController::Focus::stack);
        std::vector<ViewerController::PreviewItem> preview;
        preview.reserve(items.size());
        for (const StackItem& item : items) preview.push_back({item.clip, item.range.range, item.shot});
        viewer->startStackPreview(std::move(preview), start);
    }
    void seekPreview(double seconds) override {
        if (WorkAreaInside::parts(main_).viewer != nullptr) WorkAreaInside::parts(main_).viewer->seekPreview(seconds);
    }
    void revealSource(const StackItem& item) override {
        if (WorkAreaInside::flows(main_).keep) WorkAreaInside::flows(main_).keep->showSourceShot(item);
    }
    void searchLike(const Shot& shot) override {
        if (WorkAreaInside::flows(main_).actions) WorkAreaInside::flows(main_).actions->searchLike(shot);
    }
    void revealInFileManager() override { ResponderChain::sendAction("revealInFinder"); }

    void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                      std::function<void()> reveal) override {
        WorkAreaInside::parts(main_).exportBanner->showExport(title, openTitle, std::move(open), std::move(reveal));
    }

private:
    MainViewController& main_;
};

// The stack's keys act on the drawer while it is open and has the keys.
void routeStackKeys(MainViewController& main, DrawerController* drawer) {
    const auto onDrawer = [&main, drawer](std::function<void(DrawerController&, const KeyChord&)> run) {
        return [&main, drawer, run = std::move(run)](const KeyChord& chord, const QKeyEvent&) {
            if (!drawer->state.isExpanded() || main.state().focus != MainViewController::Focus::stack) return false;
            run(*drawer, chord);
            return true;
        };
    };
    const auto plain = [&](std::function<void(DrawerController&)> run) {
        return onDrawer([run = std::move(run)](DrawerController& d, const KeyChord&) { run(d); });
    };
    main.keys.setActionHandler("stack.reorderEarlier", plain([](DrawerController& d) { d.moveSelectedItems(-1); }));
    main.keys.setActionHandler("stack.reorderLater", plain([](DrawerController& d) { d.moveSelectedItems(1); }));
    main.keys.setActionHandler("stack.remove", plain([](DrawerController& d) { d.removeSelectedItems(); }));
    main.keys.setActionHandler("stack.claim", plain([](DrawerController& d) { d.claimSelectedItems(); }));
    main.keys.setActionHandler("stack.preview", plain([](DrawerController& d) { d.previewFromSelection(0, true); }));
    main.keys.setActionHandler("stack.trimInEarlier", plain([](DrawerController& d) { d.trim(false, false); }));
    main.keys.setActionHandler("stack.trimInLater", plain([](DrawerController& d) { d.trim(false, true); }));
    main.keys.setActionHandler("stack.trimOutEarlier", plain([](DrawerController& d) { d.trim(true, false); }));
    main.keys.setActionHandler("stack.trimOutLater", plain([](DrawerController& d) { d.trim(true, true); }));
    const auto large = [&](bool out, bool later) {
        return plain(
            [out, later](DrawerController& d) { d.trim(out, later, KeymapCenter::shared().keymap().largeStep); });
    };
    main.keys.setActionHandler("stack.trimInEarlierLarge", large(false, false));
    main.keys.setActionHandler("stack.trimInLaterLarge", large(false, true));
    main.keys.setActionHandler("stack.trimOutEarlierLarge", large(true, false));
    main.keys.setActionHandler("stack.trimOutLaterLarge", large(true, true));
    // The drawer's select while it has the keys and one is chosen, else
    // the select the viewer shows.
    main.keys.setActionHandler("stack.revealSource", [&main, drawer](const KeyChord&, const QKeyEvent&) {
        if (drawer->state.isExpanded() && main.state().focus == MainViewController::Focus::stack &&
            drawer->state.selectedItem())
            drawer->goToSourceShot();
        else if (WorkAreaInside::parts(main).viewer != nullptr)
            WorkAreaInside::parts(main).viewer->goToSourceShot();
        return true;
    });
    main.keys.setActionHandler("stack.rename", [drawer](const KeyChord&, const QKeyEvent&) {
        drawer->renameCurrentStack();
        return true;
    });
    main.keys.setActionHandler("list.move", onDrawer([](DrawerController& d, const KeyChord& chord) {
                                   if (chord.key == "up" || chord.key == "down")
                                       d.switchLane(chord.key == "up" ? -1 : 1);
                                   else if (chord.key == "left" || chord.key == "right")
                                       d.moveSelection(chord.key == "left" ? -1 : 1, false);
                               }));
    main.keys.setActionHandler("list.extend", onDrawer([](DrawerController& d, const KeyChord& chord) {
                                   if (chord.key == "left" || chord.key == "right")
                                       d.moveSelection(chord.key == "left" ? -1 : 1, true);
                               }));
}

} // namespace

void installDrawer(MainViewController& main) {
    WorkAreaInside::flows(main).drawerHost = std::make_unique<DrawerHostLink>(main);
    auto* drawer =
        new DrawerController(main.studio, *WorkAreaInside::parts(main).thumbnails,
                             *WorkAreaInside::flows(main).drawerHost, WorkAreaInside::parts(main).drawerView);
    pinEdges(*drawer, *WorkAreaInside::parts(main).drawerView, {});
    WorkAreaInside::parts(main).drawer = drawer;
    // Statuses of searches share the work area's one status line.
    if (WorkAreaInside::flows(main).search)
        WorkAreaInside::flows(main).search->trailingLabel = drawer->views.trailingLabel;
    drawer->invalidateLayout();

    WorkAreaInside::hooks(main).stackNames = [drawer] {
        std::vector<QString> names;
        for (const Stack& stack : drawer->state.stacks()) names.push_back(QString::fromStdString(stack.name));
        return names;
    };

    routeStackKeys(main, drawer);
}

ExportSheet* makeExportSheet(MainViewController& main) {
    auto* sheet =
        new ExportSheet(main.studio, *WorkAreaInside::parts(main).drawer, *WorkAreaInside::flows(main).drawerHost, main,
                        WorkAreaInside::flows(main).exportFormatProxy, EditorApplications::installed(), &main);
    main.keys.setActionHandler("stack.export", [sheet](const KeyChord&, const QKeyEvent&) {
        sheet->exportStack();
        return true;
    });
    return sheet;
}

} // namespace tarnix
