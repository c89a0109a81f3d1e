/*
 * Connects the search widgets to the flows and the host by filling in their callbacks, and gives
 * the strip's filter button its menu. No search runs during the call: control comes back later,
 * when a widget calls what was stored in it. The callbacks hold references to the arguments, so
 * the flows, the widgets and the host must live as long as a widget can still call.
 */
#include "app/search/search_area_wiring.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <string_view>

#include "app/pieces/empty_state_view.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"

namespace tarnix {

void wireSearchArea(SearchHost& host, QueryField& field, SteeringStrip& strip, ResultsGridController& grid,
                    CompletionList& list, SearchFlow& flow, CompletionFlow& completer, SavedSearchFlow& saved) {
    list.onPick = [&completer](const Completion& completion) { completer.acceptCompletion(completion); };
    field.onCommand = [&completer](std::string_view selector) { return completer.handleQueryCommand(selector); };
    field.onMagnifier = [&saved] { saved.popUpSavedSearches(); };
    field.onChange = [&host, &field, &flow, &completer] {
        // An edit that searches nothing (the words mode's) offers nothing
        // to complete either.
        if (!host.queryEdited()) return;
        // The search waits a turn, so that it reads the field as the edit
        // left it.
        QTimer::singleShot(0, &field, [&flow] { flow.searchAfterEdit(); });
        // Runs in the same turn as the edit, so ahead of the search queued above.
        completer.refreshCompletions();
    };
    field.onFocus = [&host, &field](bool focused) {
        field.setFocusRing(focused);
        host.queryFocusChanged(focused);
    };
    // The list is cleared last, so completions brought up while the token is appended are closed
    // too.
    strip.onSteer = [&field, &list](const Steer& steer) {
        field.appendToken(QString::fromStdString(steer.token));
        list.clear();
    };
    grid.onNearEnd = [&flow] { flow.loadMoreResults(); };
    grid.onPicked = [&host] { host.resultPicked(); };
    grid.onSelect = [&host](const std::optional<ShotResult>& result) { host.resultSelected(result); };
    grid.empty->onChooseFolder = [&host] { host.chooseFootage(); };
    grid.empty->onDrop = [&host](const QList<QUrl>& files) { host.footageDropped(files); };
    grid.empty->onOpenScope = [&host] { host.showProjects(); };

    // The pull-down's button already reads "+ filter": the menu holds only
    // the attributes.
    QPushButton& more = *strip.more;
    // setMenu does not take ownership; the menu goes with the button because the button is its
    // parent.
    auto* filters = new QMenu(&more);
    more.setMenu(filters);
    // setStyleSheet replaces the whole sheet, so the button's present one is put in front to keep
    // its colour and padding.
    more.setStyleSheet(more.styleSheet() + " QPushButton::menu-indicator { image: none; width: 0; }");
    // Filled anew at each opening.
    QObject::connect(filters, &QMenu::aboutToShow, filters,
                     [&completer, filters] { completer.menuNeedsUpdate(*filters); });
}

} // namespace tarnix
