#pragma once

#include <QMenu>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"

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
    auto& titleRow() { return WorkAreaInside::parts(main_).titleRow; }
    auto& studioLabel() { return WorkAreaInside::parts(main_).studioLabel; }
    auto& crumbButton() { return WorkAreaInside::parts(main_).crumbButton; }
    auto& scopeLabel() { return WorkAreaInside::parts(main_).scopeLabel; }
    auto& shotCountLabel() { return WorkAreaInside::parts(main_).shotCountLabel; }
    auto& targetChip() { return WorkAreaInside::parts(main_).targetChip; }
    auto& savedChip() { return WorkAreaInside::parts(main_).savedChip; }
    auto& scopeChip() { return WorkAreaInside::parts(main_).scopeChip; }
    auto& queryField() { return WorkAreaInside::parts(main_).queryField; }
    auto& completionList() { return WorkAreaInside::parts(main_).completionList; }
    auto& importLine() { return WorkAreaInside::parts(main_).importLine; }
    auto& elsewhereRow() { return WorkAreaInside::parts(main_).elsewhereRow; }
    auto& exportBanner() { return WorkAreaInside::parts(main_).exportBanner; }
    auto& telemetryNotice() { return WorkAreaInside::parts(main_).telemetryNotice; }
    auto& split() { return WorkAreaInside::parts(main_).split; }
    auto& didPlaceDivider() { return WorkAreaInside::parts(main_).didPlaceDivider; }
    auto& browseBox() { return WorkAreaInside::parts(main_).browseBox; }
    auto& gridView() { return WorkAreaInside::parts(main_).gridView; }
    auto& viewerView() { return WorkAreaInside::parts(main_).viewerView; }
    auto& drawerView() { return WorkAreaInside::parts(main_).drawerView; }
    auto& thumbnails() { return WorkAreaInside::parts(main_).thumbnails; }
    auto& grid() { return WorkAreaInside::parts(main_).grid; }
    auto& strip() { return WorkAreaInside::parts(main_).strip; }
    auto& viewer() { return WorkAreaInside::parts(main_).viewer; }
    auto& drawer() { return WorkAreaInside::parts(main_).drawer; }
    auto& bottomInset() { return WorkAreaInside::parts(main_).bottomInset; }
    auto& elsewhereBottom() { return WorkAreaInside::parts(main_).elsewhereBottom; }
    auto& voiceHUD() { return WorkAreaInside::parts(main_).voiceHUD; }
    auto& completions() { return WorkAreaInside::parts(main_).completions; }

    // The topics, the studio link and which panel has the keys. A const
    // probe reads the state only.
    auto& state() { return WorkAreaInside::state(main_); }
    auto& studio() { return WorkAreaInside::studio(main_); }
    auto& drawerPane() { return WorkAreaInside::drawerPane(main_); }
    auto& shortcuts() { return WorkAreaInside::shortcuts(main_); }
    auto& placement() { return WorkAreaInside::placement(main_); }
    auto& indexing() { return WorkAreaInside::indexing(main_); }
    auto& searchScope() { return WorkAreaInside::searchScope(main_); }
    auto& projects() { return WorkAreaInside::projects(main_); }
    auto& story() { return WorkAreaInside::story(main_); }
    auto& maximize() { return WorkAreaInside::maximize(main_); }
    auto& keys() { return WorkAreaInside::keys(main_); }

    // The flows, each the slot the work area keeps it in.
    auto& exportFormatProxy() { return WorkAreaInside::flows(main_).exportFormatProxy; }
    auto& transportKeys() { return WorkAreaInside::flows(main_).transportKeys; }
    auto& volumeWatch() { return WorkAreaInside::flows(main_).volumeWatch; }
    auto& searchHost() { return WorkAreaInside::flows(main_).searchHost; }
    auto& viewerHost() { return WorkAreaInside::flows(main_).viewerHost; }
    auto& drawerHost() { return WorkAreaInside::flows(main_).drawerHost; }
    auto& search() { return WorkAreaInside::flows(main_).search; }
    auto& labelsHost() { return WorkAreaInside::flows(main_).labelsHost; }
    auto& labels() { return WorkAreaInside::flows(main_).labels; }
    auto& peopleHost() { return WorkAreaInside::flows(main_).peopleHost; }
    auto& people() { return WorkAreaInside::flows(main_).people; }
    auto& rules() { return WorkAreaInside::flows(main_).rules; }
    auto& explore() { return WorkAreaInside::flows(main_).explore; }
    auto& coverageHost() { return WorkAreaInside::flows(main_).coverageHost; }
    auto& coverageFlow() { return WorkAreaInside::flows(main_).coverageFlow; }
    auto& keep() { return WorkAreaInside::flows(main_).keep; }
    auto& cullFlow() { return WorkAreaInside::flows(main_).cullFlow; }
    auto& notes() { return WorkAreaInside::flows(main_).notes; }
    auto& voiceNotes() { return WorkAreaInside::flows(main_).voiceNotes; }
    auto& actions() { return WorkAreaInside::flows(main_).actions; }
    auto& completer() { return WorkAreaInside::flows(main_).completer; }
    auto& saved() { return WorkAreaInside::flows(main_).saved; }
    auto& scope() { return WorkAreaInside::flows(main_).scope; }
    auto& footage() { return WorkAreaInside::flows(main_).footage; }
    auto& responders() { return WorkAreaInside::flows(main_).responders; }

    // Stand-ins for the drawer's stack names, picking a stack and the
    // project's commands, which the menu bar asks of the work area.
    void setStackNames(std::function<std::vector<QString>()> names) {
        WorkAreaInside::hooks(main_).stackNames = std::move(names);
    }
    void setOnChooseStack(std::function<void(int position)> chosen) {
        WorkAreaInside::hooks(main_).onChooseStack = std::move(chosen);
    }
    void setProjectMenu(std::function<std::unique_ptr<QMenu>(ProjectID)> menu) {
        WorkAreaInside::hooks(main_).projectMenu = std::move(menu);
    }

    // The work area telling the window its project's title and subtitle.
    void tellTitle(const QString& title, const QString& subtitle) {
        WorkAreaInside::hooks(main_).onTitle(title, subtitle);
    }
    // What the window installed to hear of changes of the result unit.
    std::function<void(ResultUnit)> resultUnitListener() const {
        return WorkAreaInside::hooks(main_).onResultUnitChanged;
    }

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
