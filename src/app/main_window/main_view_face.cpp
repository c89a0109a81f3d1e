/*
 * Passes the window's calls on to the topic or flow that does the work, keeping no state of its
 * own here. Requests go down to projects, searchScope, keys and the flows, while the setOn...
 * methods store listeners in hooks for news going up. Hooks and some flows are checked before use,
 * and a call without them does nothing or gives an empty answer. The commands, keep, labels,
 * people and rules flows are used unchecked, so they must be made before the calls that need them.
 */
#include "app/main_window/main_view_controller.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "app/coverage/coverage_flow.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_flow.h"
#include "app/library/archive_page.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/project_commands.h"
#include "app/people/people_flow.h"
#include "app/people/rules_flow.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/scope_controller.h"

namespace tarnix {

void MainViewController::openProject(ProjectID project, std::function<void()> then) {
    projects.open(project, std::move(then));
}

// Returned by value, so a caller that keeps it does not see a later change of project.
std::optional<Project> MainViewController::currentProject() const { return projects.current; }

SearchFocus MainViewController::searchFocus() const { return searchScope.focus; }

bool MainViewController::drawerExpanded() const { return drawerPane.expanded(); }

KeyContext MainViewController::keyContext() const { return state_.keyContext(drawerPane.expanded()); }

bool MainViewController::performKeyAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event) {
    return keys.performAction(actionID, chord, event);
}

// The parameter hides the member of the same name, hence this->.
void MainViewController::setStoryMode(bool story) { this->story.setMode(story); }

void MainViewController::editShortcuts() { shortcuts.edit(); }

Browse MainViewController::browse() const { return state_.browse; }

void MainViewController::openCoverage(ProjectID project) {
    if (flows.coverageFlow) flows.coverageFlow->openCoverage(project);
}

void MainViewController::searchFor(const QString& text) {
    parts.queryField->setText(text);
    // The timer only queues the search, so the caller gets control back before it runs, and two
    // calls in one turn queue two searches. Nothing runs if the work area is gone by then.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self) self->runSearch(true);
    });
}

void MainViewController::setProjectInSearch(ProjectID project, bool inSearch) {
    searchScope.setProjectInSearch(project, inSearch);
}

// The caller owns the menu. It is null until the hook is installed, so check it before showing it.
std::unique_ptr<QMenu> MainViewController::projectMenu(ProjectID project) const {
    return hooks.projectMenu ? hooks.projectMenu(project) : nullptr;
}

// None also while there is no scope controller, which a caller cannot tell from an unknown
// project.
std::optional<ProjectFacts> MainViewController::projectFacts(ProjectID project) const {
    return flows.scope ? flows.scope->makeFacts(project) : std::nullopt;
}

void MainViewController::renameProject(ProjectID project, const QString& name) {
    flows.commands->renameProject(project, name);
}

void MainViewController::deleteProject(ProjectID project) { flows.commands->askToDelete(project); }

// A named project goes to the project commands even when there is no footage flow; only a drop
// without a project needs that flow, and is ignored without it.
void MainViewController::dropMedia(const QList<QUrl>& files, std::optional<ProjectID> project) {
    if (project)
        flows.commands->dropMedia(files, *project);
    else if (flows.footage)
        flows.footage->addMediaURLs(files);
}

// Changes nothing here: the window's listener does the opening, and without one the call is
// dropped.
void MainViewController::beginRename(const Project& project) {
    if (hooks.onWantsRename) hooks.onWantsRename(project);
}

// The explicit nullopt names no project, leaving the choice to the footage flow.
void MainViewController::addMedia(const std::vector<std::filesystem::path>& files) {
    if (flows.footage) flows.footage->addMediaURLs(files, std::nullopt);
}

// Asking for labels, people or rules also shows that page through its flow, so this is more than a
// lookup. An archive destination without a footage flow falls through to null like an unlisted
// one, so callers must handle null.
QWidget* MainViewController::organizePage(const LibraryDestination& destination) {
    if (destination == LibraryDestination::labels()) return &flows.labels->showLabelsPage().view();
    if (destination == LibraryDestination::people()) return &flows.people->showPeoplePage();
    if (destination == LibraryDestination::rules()) return &flows.rules->showRulesPage();
    if (destination == LibraryDestination::archive() && flows.footage) return flows.footage->archivePage();
    return nullptr;
}

TelemetryNotice* MainViewController::telemetryNotice() const { return parts.telemetryNotice; }

// Empty both for an empty field and before the field is made; searchFor and takeKeyboard, by
// contrast, need the field to exist.
QString MainViewController::queryText() const { return parts.queryField ? parts.queryField->text() : QString(); }

std::optional<ShotResult> MainViewController::selectedResult() const {
    return parts.grid ? parts.grid->selectedResult() : std::nullopt;
}

std::vector<QString> MainViewController::stackNames() const {
    return hooks.stackNames ? hooks.stackNames() : std::vector<QString>{};
}

// The position is handed on unchanged, so 1 stays the first stack; converting it to an index is
// left to the hook.
void MainViewController::chooseStack(int position) {
    if (hooks.onChooseStack) hooks.onChooseStack(position);
}

void MainViewController::moveToStack(int position) {
    if (hooks.onMoveToStack) hooks.onMoveToStack(position);
}

// The focus is compared with the field's inner text view, since that is the widget that holds it
// while typing. The qualified call moves Qt's own focus to the work area rather than choosing a
// panel. The panels' display is synced in both cases, as it may be stale even when the focus stays
// put.
void MainViewController::takeKeyboard() {
    if (window()->focusWidget() != parts.queryField->textView) QWidget::setFocus(Qt::OtherFocusReason);
    syncKeyboardFocus();
}

void MainViewController::focusSearch() { flows.commands->focusSearch(); }

void MainViewController::makeStacks() { flows.keep->makeStacksFromMenu(); }

// Like the other setters, this only stores the listener: it replaces the one before, and the
// current value is not reported on installing.
void MainViewController::setOnTitle(std::function<void(const QString&, const QString&)> told) {
    hooks.onTitle = std::move(told);
}

void MainViewController::setOnWantsArea(std::function<void(Area)> told) { hooks.onWantsArea = std::move(told); }

void MainViewController::setOnWantsLibrary(std::function<void(const LibraryDestination&)> told) {
    hooks.onWantsLibrary = std::move(told);
}

void MainViewController::setOnBrowseChanged(std::function<void(Browse)> told) {
    hooks.onBrowseChanged = std::move(told);
}

void MainViewController::setOnResultUnitChanged(std::function<void(ResultUnit)> told) {
    hooks.onResultUnitChanged = std::move(told);
}

void MainViewController::setOnArchiveChanged(std::function<void(const std::optional<QString>&)> told) {
    hooks.onArchiveChanged = std::move(told);
}

void MainViewController::setOnProjectsChanged(std::function<void()> told) { hooks.onProjectsChanged = std::move(told); }

// Installing an empty function turns beginRename into a call that does nothing.
void MainViewController::setOnWantsRename(std::function<void(const Project&)> told) {
    hooks.onWantsRename = std::move(told);
}

void MainViewController::setOnShowFailedClips(std::function<void()> told) { hooks.onShowFailedClips = std::move(told); }

void MainViewController::setOnMakeStacksPossible(std::function<void(bool)> told) {
    hooks.onMakeStacksPossible = std::move(told);
}

} // namespace tarnix
