#include "app/main_window/search_host_link.h"

#include <QMenu>
#include <QPushButton>
#include <memory>

#include "app/labels/labels_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_flow.h"
#include "app/search/steering_strip.h"

namespace tarnix {

void installSearchHelpers(MainViewController& main) {
    auto* list = new CompletionList(&main);
    main.completionList = list;
    main.completions = list;
    main.completer =
        std::make_unique<CompletionFlow>(main, main.studio, *main.queryField, *list, *main.search, *main.grid);
    main.saved = std::make_unique<SavedSearchFlow>(main, main.studio, *main.queryField, *main.search, *main.grid,
                                                   *main.savedChip);
    CompletionFlow& completer = *main.completer;
    SavedSearchFlow& saved = *main.saved;

    // The labels page is made on first use, after this wiring.
    completer.openLabels = [&main] {
        if (main.labels) main.labels->openLabels();
    };
    list->onPick = [&completer](const Completion& completion) { completer.acceptCompletion(completion); };
    main.search->refreshCompletions = [&completer] { completer.refreshCompletions(); };
    main.search->updateSavedChip = [&saved] { saved.updateSavedChip(); };

    QueryField& field = *main.queryField;
    field.onCommand = [&completer](std::string_view selector) { return completer.handleQueryCommand(selector); };
    field.onMagnifier = [&saved] { saved.popUpSavedSearches(); };
    const std::function<void()> edited = field.onChange;
    field.onChange = [edited, &completer] {
        if (edited) edited();
        completer.refreshCompletions();
    };
    const std::function<void(const Steer&)> steered = main.strip->onSteer;
    main.strip->onSteer = [steered, list](const Steer& steer) {
        if (steered) steered(steer);
        list->clear();
    };

    // The pull-down's button already reads "+ filter": the menu holds only
    // the attributes.
    QPushButton& more = *main.strip->more;
    auto* filters = new QMenu(&more);
    more.setMenu(filters);
    more.setStyleSheet(more.styleSheet() + " QPushButton::menu-indicator { image: none; width: 0; }");
    QObject::connect(filters, &QMenu::aboutToShow, filters,
                     [&completer, filters] { completer.menuNeedsUpdate(*filters); });

    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    main.setActionHandler("search.save", always([&saved] { saved.saveSearch(); }));
    main.setActionHandler("search.showSaved", always([&saved] { saved.popUpSavedSearches(); }));
}

} // namespace tarnix
