#pragma once

#include <QMenu>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window/main_view_controller.h"

namespace tarnix::testing {

// What a test reaches inside a work area: its widgets and flows, to drive and
// read them as a user would see them, and stand-ins for what the menu bar
// asks of it. The one way in for tests; the window itself goes through the
// work area's face.
// Made by probe() on a work area, const or not; a const one only reads.
template <class Main>
class WorkAreaProbe {
public:
    explicit WorkAreaProbe(Main& main) : main_(main) {}

    // The widgets, each the slot the work area keeps it in.
    auto& titleRow() { return main_.parts.titleRow; }
    auto& studioLabel() { return main_.parts.studioLabel; }
    auto& crumbButton() { return main_.parts.crumbButton; }
    auto& scopeLabel() { return main_.parts.scopeLabel; }
    auto& shotCountLabel() { return main_.parts.shotCountLabel; }
    auto& targetChip() { return main_.parts.targetChip; }
    auto& savedChip() { return main_.parts.savedChip; }
    auto& scopeChip() { return main_.parts.scopeChip; }
    auto& queryField() { return main_.parts.queryField; }
    auto& completionList() { return main_.parts.completionList; }
    auto& importLine() { return main_.parts.importLine; }
    auto& elsewhereRow() { return main_.parts.elsewhereRow; }
    auto& exportBanner() { return main_.parts.exportBanner; }
    auto& telemetryNotice() { return main_.parts.telemetryNotice; }
    auto& split() { return main_.parts.split; }
    auto& didPlaceDivider() { return main_.parts.didPlaceDivider; }
    auto& browseBox() { return main_.parts.browseBox; }
    auto& gridView() { return main_.parts.gridView; }
    auto& viewerView() { return main_.parts.viewerView; }
    auto& drawerView() { return main_.parts.drawerView; }
    auto& thumbnails() { return main_.parts.thumbnails; }
    auto& grid() { return main_.parts.grid; }
    auto& strip() { return main_.parts.strip; }
    auto& viewer() { return main_.parts.viewer; }
    auto& drawer() { return main_.parts.drawer; }
    auto& bottomInset() { return main_.parts.bottomInset; }
    auto& elsewhereBottom() { return main_.parts.elsewhereBottom; }
    auto& voiceHUD() { return main_.parts.voiceHUD; }
    auto& completions() { return main_.parts.completions; }

    // The flows, each the slot the work area keeps it in.
    auto& exportFormatProxy() { return main_.flows.exportFormatProxy; }
    auto& transportKeys() { return main_.flows.transportKeys; }
    auto& volumeWatch() { return main_.flows.volumeWatch; }
    auto& searchHost() { return main_.flows.searchHost; }
    auto& viewerHost() { return main_.flows.viewerHost; }
    auto& drawerHost() { return main_.flows.drawerHost; }
    auto& search() { return main_.flows.search; }
    auto& labelsHost() { return main_.flows.labelsHost; }
    auto& labels() { return main_.flows.labels; }
    auto& peopleHost() { return main_.flows.peopleHost; }
    auto& people() { return main_.flows.people; }
    auto& rules() { return main_.flows.rules; }
    auto& explore() { return main_.flows.explore; }
    auto& coverageHost() { return main_.flows.coverageHost; }
    auto& coverageFlow() { return main_.flows.coverageFlow; }
    auto& keep() { return main_.flows.keep; }
    auto& cullFlow() { return main_.flows.cullFlow; }
    auto& notes() { return main_.flows.notes; }
    auto& voiceNotes() { return main_.flows.voiceNotes; }
    auto& actions() { return main_.flows.actions; }
    auto& completer() { return main_.flows.completer; }
    auto& saved() { return main_.flows.saved; }
    auto& scope() { return main_.flows.scope; }
    auto& footage() { return main_.flows.footage; }
    auto& responders() { return main_.flows.responders; }

    // Stand-ins for the drawer's stack names, picking a stack and the
    // project's commands, which the menu bar asks of the work area.
    void setStackNames(std::function<std::vector<QString>()> names) { main_.hooks.stackNames = std::move(names); }
    void setOnChooseStack(std::function<void(int position)> chosen) { main_.hooks.onChooseStack = std::move(chosen); }
    void setProjectMenu(std::function<std::unique_ptr<QMenu>(ProjectID)> menu) {
        main_.hooks.projectMenu = std::move(menu);
    }

    // The work area telling the window its project's title and subtitle.
    void tellTitle(const QString& title, const QString& subtitle) { main_.hooks.onTitle(title, subtitle); }
    // What the window installed to hear of changes of the result unit.
    std::function<void(ResultUnit)> resultUnitListener() const { return main_.hooks.onResultUnitChanged; }

private:
    Main& main_;
};

inline WorkAreaProbe<MainViewController> probe(MainViewController& main) {
    return WorkAreaProbe<MainViewController>(main);
}
inline WorkAreaProbe<const MainViewController> probe(const MainViewController& main) {
    return WorkAreaProbe<const MainViewController>(main);
}
inline WorkAreaProbe<MainViewController> probe(MainViewController* main) { return probe(*main); }

} // namespace tarnix::testing
