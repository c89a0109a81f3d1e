/*
 * Connects the stack drawer to the main view in both directions. Calls from the drawer arrive at
 * the DrawerHostLink, which passes them to the viewer, the keep flow, the search actions, the
 * target chip or the export banner, while key presses reach the drawer through the handlers
 * routeStackKeys registers. installDrawer must run before makeExportSheet, since it creates the
 * host that the sheet is built with. The link and the handlers read slots such as the viewer's
 * when they are called, so a piece may be filled in after the wiring is done.
 */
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
#include "app/link/studio_link.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/work_surface.h"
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
    // The viewer, the keep flow, the result actions and the area hook are held as references to
    // their slots, not as copies of what the slots contain now. A slot may be empty at this point,
    // which is why the methods test it on each call and do nothing when it is. The slots
    // themselves must outlive this object.
    DrawerHostLink(ViewerController* const& viewer, ExportBanner& exportBanner, const std::unique_ptr<KeepFlow>& keep,
                   const std::unique_ptr<ResultActions>& actions, const std::function<void(Area)>& onWantsArea,
                   const MainViewProjects& projects, MainViewScope& scope, WorkSurface& surface)
        : viewer_(viewer), exportBanner_(exportBanner), keep_(keep), actions_(actions), onWantsArea_(onWantsArea),
          projects_(projects), scope_(scope), surface_(surface) {}

    std::optional<Project> currentProject() const override { return projects_.current; }
    void showStatus(const QString& text) override { surface_.showStatus(text); }

    void toggleExpanded() override {
        if (keep_) keep_->toggleDrawer();
    }
    void openCoverage() override {
        if (onWantsArea_) onWantsArea_(Area::story);
    }
    // With no stack chosen the target name becomes empty instead of keeping the last stack's. The
    // name is set before the chip is rebuilt, so the rebuild works from the new one.
    void stackChosen(const std::optional<Stack>& stack) override {
        scope_.targetName = stack ? QString::fromStdString(stack->name) : QString();
        scope_.rebuildTargetChip();
    }

    // Without an item the viewer and the focus both stay as they are. With one, the focus moves to
    // the stack first, which is what lets the stack's keys act on the drawer afterwards.
    void showItem(const std::optional<StackItem>& item) override {
        if (!item || viewer_ == nullptr) return;
        surface_.setFocus(MainViewState::Focus::stack);
        viewer_->showStackItem(item->range, item->clip, item->shot);
    }
    // The viewer's list keeps the order and length of the drawer's, so start means the same place
    // in both. If items were filtered out here, start would point at the wrong one.
    void preview(const std::vector<StackItem>& items, int start) override {
        if (viewer_ == nullptr) return;
        surface_.setFocus(MainViewState::Focus::stack);
        std::vector<ViewerController::PreviewItem> preview;
        preview.reserve(items.size());
        for (const StackItem& item : items) preview.push_back({item.clip, item.range.range, item.shot});
        viewer_->startStackPreview(std::move(preview), start);
    }
    void seekPreview(double seconds) override {
        if (viewer_ != nullptr) viewer_->seekPreview(seconds);
    }
    void revealSource(const StackItem& item) override {
        if (keep_) keep_->showSourceShot(item);
    }
    void searchLike(const Shot& shot) override {
        if (actions_) actions_->searchLike(shot);
    }
    // The request goes up the responder chain by name, so this string has to match the selector
    // that the answering object knows.
    void revealInFileManager() override { ResponderChain::sendAction("revealInFinder"); }

    void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                      std::function<void()> reveal, const QString& note) override {
        exportBanner_.showExport(title, openTitle, std::move(open), std::move(reveal), note);
    }

private:
    ViewerController* const& viewer_;
    ExportBanner& exportBanner_;
    const std::unique_ptr<KeepFlow>& keep_;
    const std::unique_ptr<ResultActions>& actions_;
    const std::function<void(Area)>& onWantsArea_;
    const MainViewProjects& projects_;
    MainViewScope& scope_;
    WorkSurface& surface_;
};

// The stack's keys act on the drawer while it is open and has the keys.
void routeStackKeys(MainViewKeys& keys, const MainViewState& state, ViewerController* const& viewer,
                    DrawerController* drawer) {
    // Wraps an action so that it runs only while the drawer is expanded and the focus is on the
    // stack. Both are read at each key press, through a reference to the state, not when the
    // handler is registered. Otherwise the wrapper returns false and leaves the drawer untouched.
    // The drawer is captured as a plain pointer, so it must exist whenever one of these keys is
    // handled.
    const auto onDrawer = [&state, drawer](std::function<void(DrawerController&, const KeyChord&)> run) {
        return [&state, drawer, run = std::move(run)](const KeyChord& chord, const QKeyEvent&) {
            if (!drawer->state.isExpanded() || state.focus != MainViewState::Focus::stack) return false;
            run(*drawer, chord);
            return true;
        };
    };
    // For actions that don't depend on which key was pressed; the chord is dropped.
    const auto plain = [&](std::function<void(DrawerController&)> run) {
        return onDrawer([run = std::move(run)](DrawerController& d, const KeyChord&) { run(d); });
    };
    keys.setActionHandler("stack.reorderEarlier", plain([](DrawerController& d) { d.moveSelectedItems(-1); }));
    keys.setActionHandler("stack.reorderLater", plain([](DrawerController& d) { d.moveSelectedItems(1); }));
    keys.setActionHandler("stack.remove", plain([](DrawerController& d) { d.removeSelectedItems(); }));
    keys.setActionHandler("stack.claim", plain([](DrawerController& d) { d.claimSelectedItems(); }));
    keys.setActionHandler("stack.preview", plain([](DrawerController& d) { d.previewFromSelection(0, true); }));
    // The first argument of trim picks the edge, false for in and true for out, and the second the
    // direction, true for later. So "stack.trimOutEarlier" is trim(true, false).
    keys.setActionHandler("stack.trimInEarlier", plain([](DrawerController& d) { d.trim(false, false); }));
    keys.setActionHandler("stack.trimInLater", plain([](DrawerController& d) { d.trim(false, true); }));
    keys.setActionHandler("stack.trimOutEarlier", plain([](DrawerController& d) { d.trim(true, false); }));
    keys.setActionHandler("stack.trimOutLater", plain([](DrawerController& d) { d.trim(true, true); }));
    // The step is looked up in the keymap at each press, so a changed largeStep takes effect
    // without registering the keys again.
    const auto large = [&](bool out, bool later) {
        return plain(
            [out, later](DrawerController& d) { d.trim(out, later, KeymapCenter::shared().keymap().largeStep); });
    };
    keys.setActionHandler("stack.trimInEarlierLarge", large(false, false));
    keys.setActionHandler("stack.trimInLaterLarge", large(false, true));
    keys.setActionHandler("stack.trimOutEarlierLarge", large(true, false));
    keys.setActionHandler("stack.trimOutLaterLarge", large(true, true));
    // The drawer's select while it has the keys and one is chosen, else
    // the select the viewer shows.
    keys.setActionHandler("stack.revealSource", [&state, &viewer, drawer](const KeyChord&, const QKeyEvent&) {
        // All three conditions are needed: an open, focused drawer with nothing selected still
        // falls through to the viewer's select. The handler returns true even when neither branch
        // runs.
        if (drawer->state.isExpanded() && state.focus == MainViewState::Focus::stack && drawer->state.selectedItem())
            drawer->goToSourceShot();
        else if (viewer != nullptr)
            viewer->goToSourceShot();
        return true;
    });
    // Not wrapped in onDrawer, so the current stack can be renamed while the drawer is closed or
    // the focus is elsewhere.
    keys.setActionHandler("stack.rename", [drawer](const KeyChord&, const QKeyEvent&) {
        drawer->renameCurrentStack();
        return true;
    });
    // Up and down change the lane by -1 or 1, left and right move the selection by the same steps.
    // Another key bound to this action changes nothing, yet it still counts as handled while the
    // drawer has the keys.
    keys.setActionHandler("list.move", onDrawer([](DrawerController& d, const KeyChord& chord) {
                              if (chord.key == "up" || chord.key == "down")
                                  d.switchLane(chord.key == "up" ? -1 : 1);
                              else if (chord.key == "left" || chord.key == "right")
                                  d.moveSelection(chord.key == "left" ? -1 : 1, false);
                          }));
    // The true argument is the one difference from the plain move to the left or right. Up and
    // down do nothing here, as extending does not cross lanes.
    keys.setActionHandler("list.extend", onDrawer([](DrawerController& d, const KeyChord& chord) {
                              if (chord.key == "left" || chord.key == "right")
                                  d.moveSelection(chord.key == "left" ? -1 : 1, true);
                          }));
}

} // namespace

void installDrawer(StudioLink& studio, ThumbnailCache& thumbnails, QWidget& drawerView, DrawerController*& drawerSlot,
                   ViewerController* const& viewer, ExportBanner& exportBanner, MainViewFlows& flows,
                   const std::function<void(Area)>& onWantsArea, std::function<std::vector<QString>()>& stackNames,
                   const MainViewProjects& projects, MainViewScope& scope, MainViewKeys& keys,
                   const MainViewState& state, WorkSurface& surface) {
    // The host comes first because the drawer is constructed with a reference to it. It receives
    // the keep and actions slots of flows, not their present contents.
    flows.drawerHost = std::make_unique<DrawerHostLink>(viewer, exportBanner, flows.keep, flows.actions, onWantsArea,
                                                        projects, scope, surface);
    auto* drawer = new DrawerController(studio, thumbnails, *flows.drawerHost, &drawerView);
    pinEdges(*drawer, drawerView, {});
    drawerSlot = drawer;
    drawer->invalidateLayout();

    // The names are collected from the drawer's state at each call, so choosers see stacks that
    // were added or renamed since.
    stackNames = [drawer] {
        std::vector<QString> names;
        for (const Stack& stack : drawer->state.stacks()) names.push_back(QString::fromStdString(stack.name));
        return names;
    };

    routeStackKeys(keys, state, viewer, drawer);
}

// Needs flows.drawerHost to be set already, as it is dereferenced here. The key handler keeps a
// plain pointer to the sheet, which belongs to the surface's view.
ExportSheet* makeExportSheet(StudioLink& studio, DrawerController& drawer, MainViewFlows& flows, MainViewKeys& keys,
                             WorkSurface& surface) {
    auto* sheet = new ExportSheet(studio, drawer, *flows.drawerHost, surface.view(), flows.exportFormatProxy,
                                  EditorApplications::installed(), &surface.view());
    keys.setActionHandler("stack.export", [sheet](const KeyChord&, const QKeyEvent&) {
        sheet->exportStack();
        return true;
    });
    return sheet;
}

} // namespace tarnix
