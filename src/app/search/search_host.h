#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/editorial/stack.h"
#include "domain/footage/shot.h"
#include "domain/projects/project.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_focus.h"
#include "domain/search/search_scope.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

class QWidget;

namespace tarnix {

// What the search area asks of the window it sits in and tells it: what a
// search covers, what the other panels show, the stack drawer's side of a
// keep, what follows an answer elsewhere in the window, the status line,
// and where the keys and the overlays go. The window implements it; the
// search area knows no other area.
class SearchHost {
public:
    virtual ~SearchHost() = default;

    // What a search covers and how its answer reads: the scope setting, the
    // project worked in, the projects once they have been read.
    virtual SearchFocus searchFocus() const = 0;
    virtual const std::optional<Project>& currentProject() const = 0;
    virtual bool projectsLoaded() const = 0;
    virtual const std::vector<Project>& projects() const = 0;
    virtual ResultUnit resultUnit() const = 0;
    // A browse view shows in place of the results: a search reloads it.
    virtual bool exploring() const = 0;

    // The stack drawer has the keys.
    virtual bool stackHasKeys() const = 0;
    // The shot the viewer shows, and the range marked in it.
    virtual std::optional<ShotResult> shownShot() const = 0;
    virtual std::optional<TimeRange> markedRange() const = 0;

    // The stack drawer: whether it is open, the shot of the select chosen
    // in it, and its current stack; none while it has none.
    virtual bool drawerOpen() const = 0;
    virtual std::optional<Shot> chosenSelect() const = 0;
    virtual std::optional<Stack> currentStack() const = 0;
    // Reloads the current stack's lanes, staying on it; calls `done` once
    // the new select shows.
    virtual void reloadStack(std::function<void()> done) = 0;
    // The picture of a kept shot that flies into the drawer, made as the
    // keep starts; none when no picture is at hand.
    virtual std::unique_ptr<QWidget> makeFlyingLayer(const ShotResult& shot) = 0;
    // The keep is in the drawer: the picture, if any, flies to the newest
    // select, and the filmstrip's last frame flashes.
    virtual void keepLanded(std::unique_ptr<QWidget> layer) = 0;

    // The window's one status line.
    virtual void showStatus(const QString& text) = 0;
    // A search while a browse view shows reloads the view instead.
    virtual void reloadBrowse(bool coalesce) = 0;
    // The words of the query changed: the viewer highlights these.
    virtual void queryWordsChanged(const std::set<std::string>& words) = 0;
    // An answer is on show: the row of matches in other projects follows.
    virtual void searched(const std::string& text, const SearchScope& scope,
                          const std::vector<ShotResult>& results) = 0;
    // The labels page opens, from a label category's item in the filter
    // menu.
    virtual void openLabels() = 0;
    // The query's text was edited. The window follows first (a story gives
    // way to the cull, a browse mode to the results); false when the edit
    // searches nothing, as typing in the words mode only narrows the words.
    virtual bool queryEdited() = 0;
    // The grid's selected result, none when it has none: the viewer shows it.
    virtual void resultSelected(const std::optional<ShotResult>& result) = 0;
    // A result was picked in the grid: the grid has the keys, and a Return
    // adds to the stack again.
    virtual void resultPicked() = 0;
    // The selected result's file shows in the file manager.
    virtual void revealInFinder() = 0;
    // The grid's empty state: footage chosen in the open panel or dropped
    // on it is added, and the library shows the projects to pick from.
    virtual void chooseFootage() = 0;
    virtual void footageDropped(const QList<QUrl>& files) = 0;
    virtual void showProjects() = 0;

    // The keys go back to the panels from the query field.
    virtual void focusPanels() = 0;
    // The query field took or lost the keys: the window shows which panel
    // has them.
    virtual void queryFocusChanged(bool focused) = 0;
    // False after a Return in the query field: a Return next adds nothing
    // to the stack until another key is used.
    virtual void setReturnAddsArmed(bool armed) = 0;
    // The completion list changed: the overlays take their places again.
    virtual void overlaysChanged() = 0;
    // What the search area's menus and popovers are put over.
    virtual QWidget& overlayParent() = 0;
};

} // namespace tarnix
