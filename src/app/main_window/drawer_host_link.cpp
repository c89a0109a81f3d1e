#include "app/main_window/drawer_host_link.h"

#include <QKeyEvent>

#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/editor_applications.h"
#include "app/drawer/export_sheet.h"
#include "app/keys/keymap_center.h"
#include "app/kit/area.h"
#include "app/kit/export_banner.h"
#include "app/kit/responder_chain.h"
#include "app/kit/theme.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

namespace {

// The drawer plays and shows its selects in the viewer; the viewer's host
// reports the preview's progress and the marks set on a shown select back.
void wireViewer(MainViewController& main, DrawerController& drawer) {
    ViewerController* const viewer = main.parts.viewer;
    if (viewer == nullptr) return;
    drawer.hooks.onSelectItem = [&main, viewer](const std::optional<StackItem>& item) {
        if (!item) return;
        main.setFocus(MainViewController::Focus::stack);
        viewer->showStackItem(item->range, item->clip, item->shot);
    };
    drawer.hooks.onPreview = [&main, viewer](const std::vector<StackItem>& items, int start) {
        main.setFocus(MainViewController::Focus::stack);
        std::vector<ViewerController::PreviewItem> preview;
        preview.reserve(items.size());
        for (const StackItem& item : items) preview.push_back({item.clip, item.range.range, item.shot});
        viewer->startStackPreview(std::move(preview), start);
    };
    drawer.hooks.onSeekPreview = [viewer](double seconds) { viewer->seekPreview(seconds); };
}

// The main view as the host of its drawer's flows; the main view's child.
class DrawerHostLink final : public QObject, public DrawerHost {
public:
    explicit DrawerHostLink(MainViewController& main) : QObject(&main), main_(main) {}

    std::optional<Project> currentProject() const override { return main_.projects.current; }
    void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                      std::function<void()> reveal) override {
        main_.parts.exportBanner->showExport(title, openTitle, std::move(open), std::move(reveal));
    }

private:
    MainViewController& main_;
};

// The stack's keys act on the drawer while it is open and has the keys.
void routeStackKeys(MainViewController& main, DrawerController* drawer) {
    const auto onDrawer = [&main, drawer](std::function<void(DrawerController&, const KeyChord&)> run) {
        return [&main, drawer, run = std::move(run)](const KeyChord& chord, const QKeyEvent&) {
            if (!drawer->state.isExpanded || main.state().focus != MainViewController::Focus::stack) return false;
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
        if (drawer->state.isExpanded && main.state().focus == MainViewController::Focus::stack &&
            drawer->state.selectedItem())
            drawer->goToSourceShot();
        else if (main.parts.viewer != nullptr)
            main.parts.viewer->goToSourceShot();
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
    auto* drawer = new DrawerController(main.studio, *main.parts.thumbnails, main.parts.drawerView);
    pinEdges(*drawer, *main.parts.drawerView, {});
    main.parts.drawer = drawer;
    // Statuses of searches share the work area's one status line.
    if (main.flows.search) main.flows.search->trailingLabel = drawer->views.trailingLabel;
    drawer->invalidateLayout();

    drawer->hooks.onStatus = [&main](const QString& text) { main.showStatus(text); };
    wireViewer(main, *drawer);
    drawer->hooks.onRevealInFinder = [] { ResponderChain::sendAction("revealInFinder"); };
    drawer->hooks.onOpenCoverage = [&main] {
        if (main.hooks.onWantsArea) main.hooks.onWantsArea(Area::story);
    };
    main.hooks.stackNames = [drawer] {
        std::vector<QString> names;
        for (const Stack& stack : drawer->state.stacks) names.push_back(QString::fromStdString(stack.name));
        return names;
    };

    routeStackKeys(main, drawer);
}

void drawerFollowsProject(MainViewController& main) {
    if (main.parts.drawer == nullptr) return;
    const std::optional<ProjectID> project =
        main.projects.current ? std::optional<ProjectID>(main.projects.current->id) : std::nullopt;
    if (project == main.parts.drawer->state.project) return;
    main.parts.drawer->state.project = project;
    main.parts.drawer->reload();
}

ExportSheet* makeExportSheet(MainViewController& main) {
    auto* host = new DrawerHostLink(main);
    auto* sheet = new ExportSheet(main.studio, *main.parts.drawer, *host, main, main.flows.exportFormatProxy,
                                  EditorApplications::installed(), &main);
    main.parts.drawer->hooks.onExport = [sheet] { sheet->exportStack(); };
    main.keys.setActionHandler("stack.export", [sheet](const KeyChord&, const QKeyEvent&) {
        sheet->exportStack();
        return true;
    });
    return sheet;
}

} // namespace tarnix
