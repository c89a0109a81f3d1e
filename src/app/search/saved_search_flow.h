#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/search/saved_search_namer.h"
#include "app/search/search_flow.h"
#include "domain/search/saved_search.h"

class QAction;
class QMenu;

namespace tarnix {

class Chip;
class SearchHost;
class QueryField;
class ResultsGridController;
class StudioLink;

// The most recent queries kept, newest first.
inline constexpr int recentQueryLimit = 8;

// A window's saved and recent searches: the menu under the query field,
// the chip beside it while the query on screen is a saved search (looked at
// again as each run of the search starts), saving, renaming and deleting
// through the studio's commands with the namer, and running a saved or
// recent search. The list follows the studio: the window reloads it
// whenever the studio tells of a change, and the commands here never reload
// it themselves. Recent queries live in the user defaults under
// "recentQueries", shared by every window. GUI thread only.
class SavedSearchFlow final : private SearchFollower {
public:
    SavedSearchFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, SearchFlow& search,
                    ResultsGridController& grid, QWidget& savedChip);
    SavedSearchFlow(const SavedSearchFlow&) = delete;
    SavedSearchFlow& operator=(const SavedSearchFlow&) = delete;
    ~SavedSearchFlow();

    // In the store's order; empty after a failed read.
    std::vector<SavedSearch> savedSearches;
    // The namer while it is open; at most one at a time.
    QPointer<NamerPopover> namerPopover;
    QPointer<SavedSearchNamer> namer;
    // The menu popped up last, while it lives.
    QPointer<QMenu> shownMenu;

    // Built anew on every call.
    std::unique_ptr<QMenu> savedSearchesMenu();
    // The menu with its top-left corner 4 pixels under the field's
    // bottom-left one.
    void popUpSavedSearches();
    // The saved search whose query, trimmed, is the field's text trimmed;
    // case counts.
    std::optional<SavedSearch> savedSearchMatchingQuery() const;
    void updateSavedChip();
    // The chip on show, if any.
    Chip* savedChipView() const;
    void reloadSavedSearches();
    // A query committed with Return goes first in the recent list.
    static void recordRecentQuery(const QString& text);
    static QStringList recentQueries();

    void saveSearch();
    // Each takes the id or the text the menu item carries; an item without
    // a usable one does nothing.
    void renameSavedSearch(const QAction& item);
    void deleteSavedSearch(const QAction& item);
    void openSavedSearch(const QAction& item);
    void openRecentSearch(const QAction& item);
    // Puts the query in the field, gives the keyboard to the work area and
    // runs it, even when it is the query on show.
    void runSavedSearch(const QString& query);
    void presentNamer(const QString& heading, const QString& name, SavedSearchNamer::Commit commit);

private:
    void runStarting() override;

    std::optional<SavedSearch> carried(const QAction& item) const;
    void showStatus(const QString& text);

    SearchHost& host_;
    StudioLink& studio_;
    QueryField& queryField_;
    SearchFlow& search_;
    ResultsGridController& grid_;
    QWidget& savedChip_;
    QObject receiver_;
};

} // namespace tarnix
