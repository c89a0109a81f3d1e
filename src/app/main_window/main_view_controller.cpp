/*
 * Builds the main work area and joins its parts: the constructor makes the views, then the search,
 * then the flows and key handlers, in that order because later steps take references to earlier
 * pieces. Keys come in through the KeyView handlers and go to the key table. Menu commands come in
 * through answers, validate and perform, which ask the flows first and the controller's own list
 * after them. The first show event starts the listening to the studio's announcements.
 * syncKeyboardFocus turns panel focus, typing and the drawer's state into the keyboard look of
 * each panel.
 */
#include "app/main_window/main_view_controller.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/browse/browse_box.h"
#include "app/browse/browse_host.h"
#include "app/browse/explore_flow.h"
#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/export_sheet.h"
#include "app/keys/keymap_center.h"
#include "app/keys/sheet_keys.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/action_proxy.h"
#include "app/kit/area.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/labels/labels_flow.h"
#include "app/labels/labels_host.h"
#include "app/library/elsewhere_row.h"
#include "app/library/import_line.h"
#include "app/main_window/browse_host_link.h"
#include "app/main_window/coverage_host_link.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/drawer_host_link.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/labels_host_link.h"
#include "app/main_window/people_host_link.h"
#include "app/main_window/project_commands.h"
#include "app/main_window/search_host_link.h"
#include "app/main_window/studio_undo.h"
#include "app/main_window/viewer_host_link.h"
#include "app/main_window/work_area_inside.h"
#include "app/people/people_flow.h"
#include "app/people/people_host.h"
#include "app/people/rules_flow.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"
#include "app/viewer/player_view.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_note_flow.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/search/elsewhere.h"

namespace tarnix {

namespace {

// The height the drawer view is given in buildViews, before anything has expanded it.
constexpr int collapsedDrawerHeight = 40;
constexpr int paneMinimum = 420;

// Any value other than "clips", a missing one included, means moments. setResultUnit writes the
// two words read here, so both places must change together.
ResultUnit storedResultUnit() {
    return userDefaults()->value("resultUnit").toString() == "clips" ? ResultUnit::clips : ResultUnit::moments;
}

// Returns an empty row for others to fill. The parent owns the widget and the widget owns its
// layout, so callers keep a plain pointer and delete nothing.
QWidget* chipRow(QWidget& parent) {
    auto* chip = new QWidget(&parent);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    return chip;
}

QLabel* titleLabel(const QString& text, QWidget& parent) {
    auto* label = new QLabel(text, &parent);
    label->setFont(Theme::bodyFont());
    return label;
}

// Sees every mouse press of the application and lets it go on. A child of
// the view it tells, so it never outlives it.
class ClickMonitor final : public QObject {
public:
    using Pressed = std::function<void(const QWindow* window, QPoint at)>;

    // Being installed on the application, the filter sees the events of its objects in every
    // window, not just this view's. Qt removes the filter by itself when the monitor is destroyed
    // with its owner.
    ClickMonitor(QObject& owner, Pressed pressed) : QObject(&owner), pressed_(std::move(pressed)) {
        QApplication::instance()->installEventFilter(this);
    }

    // Taken where the press reaches its window, before a widget that takes
    // focus on a click has taken the keyboard from the query field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's filter meets the same press again at each widget it is delivered to.
        // Letting only window objects through keeps those repeats out, and it is also what makes
        // the cast to QWindow below valid.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType()) return false;
        const auto* press = static_cast<const QMouseEvent*>(event);
        // An event sent to a window carries its position in that window's coordinates, which is
        // what childAt on the top-level widget expects later. Other buttons are not reported.
        if (press->button() == Qt::LeftButton) pressed_(static_cast<QWindow*>(watched), press->position().toPoint());
        return false;
    }

private:
    Pressed pressed_;
};

// isAncestorOf does not count a widget as its own ancestor, hence the separate comparison. A null
// container holds nothing, so a completion list that has not been made yet can be passed as it is.
bool inside(const QWidget* view, const QWidget* container) {
    return container != nullptr && (view == container || container->isAncestorOf(view));
}

} // namespace

// The stored result unit is read in the initialiser list, so it is already right when the search
// is built further down.
MainViewController::MainViewController(StudioLink& studio, QWidget* parent)
    : KeyView(parent), studio(studio), resultUnit_(storedResultUnit()) {
    // These pieces are made before buildViews, which lays most of them into its rows. As children
    // of this view they are deleted with it, whether or not a layout holds them.
    parts.studioLabel = titleLabel("Studio", *this);
    parts.crumbButton = new QPushButton(this);
    parts.scopeLabel = titleLabel({}, *this);
    parts.shotCountLabel = titleLabel({}, *this);
    parts.targetChip = chipRow(*this);
    parts.savedChip = chipRow(*this);
    parts.scopeChip = chipRow(*this);
    parts.importLine = new ImportLine(TaskClock::continuous(), this);
    parts.elsewhereRow = new ElsewhereRow(this);
    parts.exportBanner = new ExportBanner(TaskClock::continuous(), this);
    applySurface(*this, Theme::background(), std::nullopt, 0);
    // KeyView offers each key event to these before the normal widget handling. A false answer
    // lets the event go on, so the key table must return true only for keys it has used.
    onKey = [this](const QKeyEvent& key) { return keys.keyDown(key); };
    onKeyUp = [this](const QKeyEvent& key) { return keys.releaseHeldKey(key); };
    onKeyEquivalent = [this](const QKeyEvent& key) { return keys.keyEquivalent(key); };
    // The topics that know only their own pieces tell the work area what
    // follows from them for the others.
    placement.onInsetsChanged = [this] { story.place(); };
    indexing.onRunChanged = [this] {
        if (story.indexingChanged) story.indexingChanged();
    };
    // Coverage is read again only in story mode, while the people strip is told of every switch.
    // The checks matter because both are filled in later than this hook.
    projects.onSwitched = [this] {
        if (state_.storyMode && story.refreshCoverage) story.refreshCoverage();
        if (flows.explore) flows.explore->peopleChanged();
    };
    // The drawer can ask for the layout to be restored without knowing the maximize topic, which
    // it reaches only through this hook.
    drawerPane.restoreLayout = [this] { maximize.restore(); };
    // Shutting the drawer ends a stack preview in the viewer. The keyboard look is worked out
    // again either way, because it depends on whether the drawer is expanded.
    drawerPane.onExpanded = [this](bool expanded) {
        if (!expanded && parts.viewer != nullptr) parts.viewer->endStackPreview();
        syncKeyboardFocus();
    };
    shortcuts.onCovering = [this](bool covering) {
        if (parts.viewer != nullptr && parts.viewer->views.playerView != nullptr)
            parts.viewer->views.playerView->setVisible(!covering);
    };
    // First of the building steps: the lines below dereference the query field, grid, strip,
    // thumbnails, browse box and the viewer and drawer views that it makes.
    buildViews();
    wireSearch();
    // The host keeps references to these slots, not to what is in them now. They are members of
    // this controller, as is the host, so the references stay good as long as it needs them.
    flows.labelsHost = makeLabelsHost(parts.queryField, flows.search, hooks.onWantsLibrary, hooks.onWantsArea, projects,
                                      searchScope, *this);
    flows.labels = std::make_unique<LabelsFlow>(*flows.labelsHost, studio);
    flows.peopleHost =
        makePeopleHost(parts.viewer, parts.queryField, flows.search, flows.explore, hooks.onWantsArea, projects, *this);
    flows.people = std::make_unique<PeopleFlow>(*flows.peopleHost, studio);
    flows.rules = std::make_unique<RulesFlow>(*flows.peopleHost, studio);
    // Sets the work area's own actions before the viewer, drawer and other pieces set theirs.
    // wireKeys comes after those installs for the opposite reason: its "list.move" has to replace
    // the drawer's.
    installHandlers();
    installViewer(studio, *parts.viewerView, parts.bottomInset, parts.viewer, parts.voiceHUD, parts.thumbnails,
                  parts.drawer, flows, keys, placement, state_, *this);
    installDrawer(studio, *parts.thumbnails, *parts.drawerView, parts.drawer, parts.viewer, *parts.exportBanner, flows,
                  hooks.onWantsArea, hooks.stackNames, projects, searchScope, keys, state_, *this);
    installResultActions(studio, *parts.queryField, *parts.grid, flows, keys);
    installSearchHelpers(studio, *parts.queryField, *parts.grid, *parts.strip, *parts.savedChip, parts.completionList,
                         parts.completions, flows, keys, *this);
    installExplore(studio, *parts.browseBox, *parts.gridView, *parts.grid, *parts.queryField, parts.viewer,
                   parts.drawer, flows, hooks.onBrowseChanged, hooks.onWantsArea, projects, placement, keys, state_,
                   *this);
    installCoverage(studio, parts.thumbnails, parts.queryField, parts.viewer, parts.drawer, flows, hooks.onWantsArea,
                    hooks.onMakeStacksPossible, projects, story, keys, state_, *this);
    flows.commands = new ProjectCommands(studio,
                                         {.drawer = parts.drawer,
                                          .grid = parts.grid,
                                          .queryField = parts.queryField,
                                          .footage = flows.footage,
                                          .onShowFailedClips = hooks.onShowFailedClips,
                                          .onWantsRename = hooks.onWantsRename},
                                         state_, projects, keys, maximize, *this);
    flows.scope = new ScopeController(*flows.commands, this);
    flows.scope->studio = &studio;
    // Set only once flows.scope exists, since the lambda calls through it without a check.
    hooks.projectMenu = [this](ProjectID project) { return flows.scope->projectMenu(project); };
    wireProjects();
    wireKeys();
    // flowResponder returns the first flow that answers a selector, so the order of these
    // push_back calls decides who gets a command that two flows know. The list holds plain
    // pointers and owns none of them.
    flows.responders.push_back(flows.commands);
    // After the wiring above: the keep flow answers the drawer's toggle and
    // the stack keys, the cull pass is asked first for every key.
    flows.keep = std::make_unique<KeepFlow>(studio, parts.queryField, parts.grid, parts.viewer, parts.drawer,
                                            flows.actions, flows.coverageFlow, hooks.onChooseStack, hooks.onMoveToStack,
                                            state_, keys, drawerPane, maximize, *this);
    flows.cullFlow =
        std::make_unique<CullPassFlow>(studio, parts.grid, parts.viewer, parts.drawer, parts.browseBox, flows.search,
                                       flows.actions, flows.explore, hooks.onWantsArea, state_, keys, maximize, *this);
    flows.responders.push_back(flows.keep.get());
    flows.responders.push_back(flows.cullFlow.get());
    flows.responders.push_back(makeExportSheet(studio, *parts.drawer, flows, keys, *this));
    // The inner assignment puts the same pointer in flows.footage and in the list, so the flow can
    // be called directly as well as through the menus.
    flows.responders.push_back(flows.footage = new FootageFlow(studio,
                                                               {.drawer = parts.drawer,
                                                                .importLine = parts.importLine,
                                                                .labels = flows.labels,
                                                                .onWantsRename = hooks.onWantsRename,
                                                                .onArchiveChanged = hooks.onArchiveChanged,
                                                                .onWantsLibrary = hooks.onWantsLibrary},
                                                               projects, keys, *this));
    // Last: a text view with the keyboard answers Undo and Redo before the
    // work area does.
    flows.responders.push_back(new StudioUndo(studio, *this));
    indexing.installBar();
}

// Defined here, where the flows' headers are included, because destroying a unique_ptr needs the
// complete type it points to.
MainViewController::~MainViewController() = default;

// The search always runs again, the labels reload if their flow exists, and coverage is read only
// in story mode.
void MainViewController::refreshAfterIndexChange() {
    runSearch(true);
    if (flows.labels) flows.labels->reloadLabels();
    if (state_.storyMode && story.refreshCoverage) story.refreshCoverage();
}

// The key table gets functions in place of the flows themselves because the cull, explore and keep
// flows are made late in the constructor. Each function looks its flow up when it is called.
MainViewKeys::LaterFlows MainViewController::laterFlows() {
    return {
        .cullPassTakes =
            [this](const std::string& actionID, const std::string& key) {
                // Without a cull flow this answers false, which leaves the action to its normal
                // handler.
                return flows.cullFlow && flows.cullFlow->handleCullPassAction(actionID, key);
            },
        .closeOpenGroup = [this] { return flows.explore != nullptr && flows.explore->closeOpenGroup(); },
        .shutDrawer =
            [this] {
                // The keep flow has its own way of toggling the drawer, so it is preferred. Until
                // it exists the drawer is simply collapsed.
                if (flows.keep)
                    flows.keep->toggleDrawer();
                else
                    drawerPane.setExpanded(false);
            },
    };
}

// Lays out a title row, a query row and a column that holds the strip, the import line and the
// split. The drawer, its floor, the elsewhere row and the export banner are in none of these
// layouts and get their places from the placement topic.
void MainViewController::buildViews() {
    parts.titleRow = new QWidget(this);
    auto* title = new QHBoxLayout(parts.titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    parts.crumbButton->setFlat(true);
    title->addWidget(parts.studioLabel);
    title->addWidget(titleLabel("›", *parts.titleRow));
    title->addWidget(parts.crumbButton);
    title->addWidget(parts.scopeLabel);
    title->addStretch(1);
    title->addWidget(parts.shotCountLabel);
    // The window's title and subtitle show what it says.
    parts.titleRow->hide();

    auto* queryRow = new QWidget(this);
    auto* query = new QHBoxLayout(queryRow);
    query->setContentsMargins(0, 0, 0, 0);
    query->setSpacing(8);
    query->addWidget(parts.scopeChip, 0, Qt::AlignVCenter);
    // The query field takes the room between the chips.
    parts.queryField = new QueryField(queryRow);
    // The stretch of 1 against the chips' 0 gives the field all the spare width, and the chips
    // keep their own size.
    query->addWidget(parts.queryField, 1);
    query->addWidget(parts.savedChip, 0, Qt::AlignVCenter);
    query->addWidget(parts.targetChip, 0, Qt::AlignVCenter);

    parts.split = new HairlineSplitView(Qt::Horizontal, this);
    parts.gridView = new QWidget;
    // The grid view has no parent of its own at this point. It is handed to the browse box, which
    // is itself a child of the split.
    parts.browseBox = new BrowseBox(*parts.gridView, parts.split);
    parts.viewerView = new QWidget(parts.split);
    parts.split->addWidget(parts.browseBox);
    parts.split->addWidget(parts.viewerView);
    // Both panes ask for at least 420, and the split may not collapse them, so the two together
    // need 840 pixels plus the handle.
    parts.browseBox->setMinimumWidth(paneMinimum);
    parts.viewerView->setMinimumWidth(paneMinimum);
    parts.split->setChildrenCollapsible(false);
    // When the window grows, the extra width goes to the browse side and the viewer keeps the
    // width it had.
    parts.split->setStretchFactor(0, 1);
    parts.split->setStretchFactor(1, 0);

    auto* root = new QVBoxLayout(this);
    // Under the title row, which never shows.
    root->setContentsMargins(20, 8, 20, 0);
    root->setSpacing(8);
    root->addWidget(parts.titleRow);
    root->addWidget(queryRow);
    auto* column = new QWidget(this);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    // The placement must know the column before the placeInColumn calls below put rows into it.
    placement.setColumn(*queryRow, *rows);
    root->addWidget(column, 1);
    parts.strip = new SteeringStrip(column);
    placement.placeInColumn(ColumnRow::strip, *parts.strip);
    placement.placeInColumn(ColumnRow::importLine, *parts.importLine);
    placement.placeInColumn(ColumnRow::split, *parts.split);
    // Made before the grid, which takes a reference to it. The constructor is given only the
    // studio, so the parent that will delete the cache is set separately.
    parts.thumbnails = new ThumbnailCache(studio);
    parts.thumbnails->setParent(this);
    parts.grid = new ResultsGridController(studio, *parts.thumbnails, parts.gridView);
    pinEdges(*parts.grid, *parts.gridView, {});

    // Siblings stack in the order they are made, so the floor lies beneath the drawer view created
    // after it. Neither goes into the root layout.
    parts.drawerFloor = new QWidget(this);
    applySurface(*parts.drawerFloor, Theme::background(), std::nullopt, 0);
    parts.drawerView = new QWidget(this);
    // The width is left to the placement; only the height counts here. Later sizes reach the
    // placement through eventFilter, but this first one is taken up by updateBottomInsets at the
    // end of this method.
    parts.drawerView->resize(0, collapsedDrawerHeight);
    // eventFilter compares the watched object with these views by pointer. A view that should
    // trigger a new placement needs both a filter here and a branch there.
    parts.drawerView->installEventFilter(this);
    parts.gridView->installEventFilter(this);
    parts.viewerView->installEventFilter(this);
    // Moved from this view into the grid view so that it floats over the results. It is raised
    // above the grid, which was made first, and stays hidden until showElsewhere has something to
    // say.
    parts.elsewhereRow->setParent(parts.gridView);
    parts.elsewhereRow->raise();
    parts.elsewhereRow->hide();
    parts.exportBanner->hide();
    // The banner was made before the drawer and its floor, so without this it would lie under
    // both.
    parts.exportBanner->raise();
    // Its size follows what it says, so it is placed again as that changes.
    parts.exportBanner->installEventFilter(this);
    placement.updateBottomInsets();
}

// Status text lives in the drawer's trailing label. With no drawer yet, the text is dropped, not
// kept for later.
void MainViewController::showStatus(const QString& text) {
    if (parts.drawer) parts.drawer->views.trailingLabel->setStatus(text);
}

// The search flow does the timed holding. Without it the text is shown the plain way and the
// seconds are ignored.
void MainViewController::holdStatus(const QString& text, double seconds) {
    if (flows.search)
        flows.search->showStatus(text, seconds);
    else
        showStatus(text);
}

// The host is made first because SearchFlow takes a reference to it. This runs before
// flows.labels, flows.commands, flows.footage and flows.keep are set, so those slots are still
// empty when they are passed here.
void MainViewController::wireSearch() {
    flows.searchHost = makeSearchHost(parts.viewer, parts.drawer, flows.keep, flows.explore, flows.labels,
                                      flows.commands, flows.footage, hooks.onWantsArea, hooks.onWantsLibrary, projects,
                                      searchScope, state_, keys, placement, drawerPane, *this);
    flows.search =
        std::make_unique<SearchFlow>(*flows.searchHost, studio, *parts.queryField, *parts.grid, *parts.strip);
}

// Looks up, for a search within one project, what the same text finds elsewhere, and shows it in a
// row over the grid. Any other scope, or an empty result, hides the row without asking the studio.
void MainViewController::showElsewhere(const std::string& text, const SearchScope& scope,
                                       const std::vector<ShotResult>& results) {
    // Counted before the early return, so that hiding the row also makes an unfinished lookup out
    // of date. If lookup 4 is still running when 5 starts, the answer to 4 finds 5 here and is
    // dropped, and old text cannot overwrite the new row.
    const std::uint64_t lookup = ++elsewhereLookup_;
    const auto* project = std::get_if<SearchScope::Project>(&scope.value);
    if (project == nullptr || results.empty()) {
        parts.elsewhereRow->hide();
        return;
    }
    // Only the first page is read: a browse's thousands of results stay here.
    std::vector<ShotResult> page(results.begin(),
                                 results.begin() + std::ptrdiff_t(std::min(results.size(), elsewherePage)));
    // The work function captures only copies, the text, the project's id and the page, and does
    // not touch this view. The two callbacks are the ones that use it.
    studio.call(
        *parts.elsewhereRow,
        [text, id = project->id, page = std::move(page)](Studio& service) {
            return elsewhere(service, text, id, page);
        },
        [this, lookup](const std::optional<Elsewhere>& found) {
            if (lookup != elsewhereLookup_) return;
            const QString widen = KeymapCenter::shared().keysText("scope.widen");
            // An action with no key text passes no value, so the row can tell a missing shortcut
            // from an empty string.
            parts.elsewhereRow->update(found, widen.isEmpty() ? std::nullopt : std::optional<QString>(widen));
            placement.placeElsewhereRow();
        },
        [this, lookup](const QString&) {
            // A failed lookup hides the row only if it is still the latest; an older failure must
            // not hide a newer answer.
            if (lookup == elsewhereLookup_) parts.elsewhereRow->hide();
        });
}

// Overlays are outside the layouts, so a new size does not move them by itself and they are placed
// again by hand.
void MainViewController::resizeEvent(QResizeEvent* event) {
    KeyView::resizeEvent(event);
    placement.placeDividerOnce();
    placement.placeOverlays();
}

void MainViewController::showEvent(QShowEvent* event) {
    KeyView::showEvent(event);
    placement.placeDividerOnce();
    placement.placeOverlays();
    // Qt sends a show event each time the view is shown again, but the work below belongs to the
    // first one only: a second run would register the studio listeners twice. The flag is set
    // before the call, so a show event that arrives during it does not start it again.
    if (appeared_) return;
    appeared_ = true;
    viewDidAppear();
}

// Only watches: each branch places something again and then the event goes on to the base class,
// so no event is swallowed here.
bool MainViewController::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (moved && watched == parts.drawerView) {
        // The insets are brought up to date before the overlays are placed, as both follow from
        // the drawer's new geometry.
        placement.updateBottomInsets();
        placement.placeOverlays();
    } else if (moved && watched == parts.gridView) {
        placement.placeElsewhereRow();
    } else if (moved && watched == story.slot) {
        story.place();
    } else if (moved && watched == parts.viewerView) {
        placement.placeOverlays();
    } else if (watched == parts.exportBanner &&
               (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)) {
        // LayoutRequest is what Qt sends when the banner's contents change the size it asks for,
        // and Show covers its first appearance.
        placement.placeOverlays();
    }
    return KeyView::eventFilter(watched, event);
}

// Runs once, from the first show event. The query field gets the keyboard at the start, so that
// syncKeyboardFocus further down already sees whether the user is typing.
void MainViewController::viewDidAppear() {
    if (parts.queryField) parts.queryField->setFocus(Qt::OtherFocusReason);
    if (inMainWindow()) projects.load();
    indexing.watch();
    listenToStudio();
    if (flows.saved) flows.saved->reloadSavedSearches();
    installClickMonitor();
    syncKeyboardFocus();
    shortcuts.coverContent();
}

void MainViewController::listenToStudio() {
    StudioFanout& fanout = studio.fanout();
    // Each listener holds this view weakly: the fan-out drops it once the
    // view is gone.
    fanout.index.listen(*this, [this] { projects.indexChanged(); });
    fanout.project.listen(*this, [this](const std::optional<ProjectID>& project) { projects.announced(project); });
    fanout.telemetry.listen(*this, [this] { telemetryNoticeDue(); });
    fanout.stacks.listen(*this, [this] { stacksChanged(); });
    fanout.saved.listen(*this, [this] { savedSearchesChanged(); });
    // The notes listener is the viewer's note flow's, which it adds itself.
    // The stacks and the index are told after an undo or redo as after any
    // command; the organising pages and the people strip, whose rules,
    // labels and names no other change announces, read theirs again.
    fanout.replayed.listen(*this, [this] {
        if (flows.labels) flows.labels->reloadLabels();
        // The people and rules pages are filled again only if their controllers exist; a page
        // without one has nothing on show to bring up to date.
        if (flows.people && flows.people->peopleController) flows.people->fillPeoplePage();
        if (flows.rules && flows.rules->rulesController) flows.rules->reloadRules();
        if (flows.explore) flows.explore->peopleChanged();
    });
}

void MainViewController::savedSearchesChanged() {
    if (flows.saved) flows.saved->reloadSavedSearches();
}

void MainViewController::setBrowse(Browse browse) {
    // Once the explore flow exists, the whole change is its own, the stored mode and the hook
    // included. The lines below do both only while there is no such flow.
    if (flows.explore) return flows.explore->setBrowse(browse);
    state_.browse = browse;
    if (hooks.onBrowseChanged) hooks.onBrowseChanged(browse);
}

void MainViewController::setResultUnit(ResultUnit unit) {
    // Choosing the current unit does nothing: no write to the settings, no hook and no new search.
    if (unit == resultUnit_) return;
    resultUnit_ = unit;
    userDefaults()->setValue("resultUnit", unit == ResultUnit::clips ? "clips" : "moments");
    if (hooks.onResultUnitChanged) hooks.onResultUnitChanged(unit);
    // The search waits for the next turn of the event loop, so the key or menu handler that
    // changed the unit returns first. With this view as the timer's context, the call is dropped
    // if the view is destroyed before then.
    QTimer::singleShot(0, this, [this] { flows.search->runSearch(true); });
}

// Moves the work area's own focus between grid, viewer and stack, which is separate from Qt's
// widget focus. It hides QWidget::setFocus of the same name, so code that wants the Qt one has to
// name the class.
void MainViewController::setFocus(Focus focus) {
    if (focus == state_.focus) return;
    state_.focus = focus;
    // Entering the stack with nothing chosen picks the first item, so the arrows have a place to
    // start from. An existing selection is kept, and an empty drawer is left without one.
    if (focus == Focus::stack && parts.drawer != nullptr && !parts.drawer->state.selectedIndex() &&
        !parts.drawer->state.items().empty())
        parts.drawer->select(0);
    syncKeyboardFocus();
}

// Works out from scratch who shows the keyboard, using the focused panel, whether the query field
// is being typed in and whether the drawer is expanded. Call it after a change to any of the
// three.
void MainViewController::syncKeyboardFocus() {
    // The grid and the drawer show their keyboard look from here once they
    // are in the window; the query field takes its focus ring from Qt.
    const bool typing = parts.queryField && parts.queryField->hasFocus();
    if (parts.viewer) parts.viewer->setHasKeyboard(state_.hasKeyboard(Focus::viewer, typing, drawerPane.expanded()));
    if (parts.grid) parts.grid->setHasKeyboard(state_.hasKeyboard(Focus::grid, typing, drawerPane.expanded()));
    if (parts.drawer) parts.drawer->setHasKeyboard(state_.hasKeyboard(Focus::stack, typing, drawerPane.expanded()));
}

void MainViewController::installHandlers() {
    // Wraps an action that uses its key whatever happens, so the handler answers true. An action
    // that may decline the key has to be registered without it, as "general.back" is.
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    const auto wantArea = [this](Area area) {
        if (hooks.onWantsArea) hooks.onWantsArea(area);
    };
    // Captured by value, because wantArea is a local that is gone by the time a key is pressed. A
    // reference to it would dangle.
    keys.setActionHandler("area.library", always([=] { wantArea(Area::library); }));
    keys.setActionHandler("area.cull", always([=] { wantArea(Area::cull); }));
    keys.setActionHandler("area.story", always([=] { wantArea(Area::story); }));
    keys.setActionHandler("coverage.open", always([=] { wantArea(Area::story); }));
    // Matched by position with allBrowseModes: "browse.day" at index 1 sets allBrowseModes[1].
    // Adding or moving a mode means changing this list and the one in browseOf in the same way.
    constexpr std::array<const char*, 6> browseActions{"browse.results", "browse.day",   "browse.groups",
                                                       "browse.people",  "browse.words", "browse.best"};
    for (std::size_t index = 0; index < browseActions.size(); ++index)
        keys.setActionHandler(browseActions[index], always([this, index] { setBrowse(allBrowseModes[index]); }));
    keys.setActionHandler("results.unit", always([this] {
                              setResultUnit(resultUnit_ == ResultUnit::clips ? ResultUnit::moments : ResultUnit::clips);
                          }));
    // The next panel depends on whether the drawer is expanded, so that is read at the key press
    // and not when the handler is set.
    keys.setActionHandler("focus.cycle", always([this] { setFocus(state_.nextFocus(drawerPane.expanded())); }));
    keys.setActionHandler("shortcuts.show", always([this] { shortcuts.toggle(); }));
    keys.setActionHandler("shortcuts.edit", always([this] { shortcuts.edit(); }));
    keys.setActionHandler("labels.open", always([this] { flows.labels->openLabels(); }));
    // The key counts as used even when no library hook is set.
    keys.setActionHandler("people.open", always([this] {
                              if (hooks.onWantsLibrary) hooks.onWantsLibrary(LibraryDestination::people());
                          }));
    keys.setActionHandler("rules.open", always([this] {
                              if (hooks.onWantsLibrary) hooks.onWantsLibrary(LibraryDestination::rules());
                          }));
    // Sent along the chain as the Edit menu's items are, so that a text
    // field's own history answers before the studio's.
    keys.setActionHandler("edit.undo", always([] { ResponderChain::sendAction("undo"); }));
    keys.setActionHandler("edit.redo", always([] { ResponderChain::sendAction("redo"); }));
    // goBack says whether there was anything to go back from. When it answers false the key goes
    // on to the next taker.
    keys.setActionHandler("general.back", [this](const KeyChord&, const QKeyEvent&) { return keys.goBack(); });
}

namespace {

// The View menu's item of each browse mode.
std::optional<Browse> browseOf(std::string_view selector) {
    // Same order as allBrowseModes again: "showGroupsView" at index 2 gives allBrowseModes[2]. Any
    // selector that is not in the list gives no mode.
    constexpr std::array<std::string_view, 6> selectors{"showResultsView", "showDayView",   "showGroupsView",
                                                        "showPeopleView",  "showWordsView", "showBestView"};
    for (std::size_t index = 0; index < selectors.size(); ++index)
        if (selectors[index] == selector) return allBrowseModes[index];
    return std::nullopt;
}

} // namespace

// Every selector named here needs its own branch in perform. One without a branch would reach the
// last else there, which reads browseOf's result without checking that there is one.
bool MainViewController::answers(std::string_view selector) const {
    return selector == "toggleResultUnit" || selector == "toggleShortcuts" || selector == "editShortcuts" ||
           selector == "widenScope" || selector == "toggleScope" || selector == "toggleDrawer" ||
           selector == "openLabels" || selector == "openPeople" || selector == "openRules" || selector == "delete" ||
           selector == "saveSearch" || selector == "showSavedSearches" || selector == "sortResults" ||
           browseOf(selector).has_value() || (flows.explore && flows.explore->answers(selector)) ||
           flowResponder(selector) != nullptr;
}

// The first flow in the list that answers wins, and null means the command is the controller's own
// or nobody's. validate and perform both ask here first, so an item is enabled by the same flow
// that will run it.
Responder* MainViewController::flowResponder(std::string_view selector) const {
    for (Responder* flow : flows.responders)
        if (flow->answers(selector)) return flow;
    return nullptr;
}

bool MainViewController::validate(std::string_view selector, QAction& item) {
    if (Responder* flow = flowResponder(selector)) return flow->validate(selector, item);
    // The item says what choosing it will do, not what is on now: while clips are shown it reads
    // "Show Moments".
    if (selector == "toggleResultUnit")
        item.setText(resultUnit_ == ResultUnit::clips ? "Show Moments" : "Show Whole Clips");
    // The item is disabled while a sheet is attached to the window.
    if (selector == "editShortcuts") return attachedSheet(*window()) == nullptr;
    if (selector == "widenScope")
        item.setText(searchScope.focus == SearchFocus::everything ? "Search This Project" : "Search Everything");
    // Delete rejects the chosen shot while the grid has the keys.
    if (selector == "delete") return state_.focus == Focus::grid && parts.grid->selectedResult().has_value();
    // The controller's other commands have no condition and stay enabled. Those above that only
    // set a text also end here.
    return true;
}

// Expects a selector that answers has accepted. The flows come first, as in validate, then the
// controller's own commands, then the explore flow, and what is left must be a browse mode.
void MainViewController::perform(std::string_view selector, QAction& item) {
    if (Responder* flow = flowResponder(selector))
        flow->perform(selector, item);
    else if (selector == "toggleResultUnit")
        setResultUnit(resultUnit_ == ResultUnit::clips ? ResultUnit::moments : ResultUnit::clips);
    else if (selector == "toggleShortcuts")
        shortcuts.toggle();
    else if (selector == "widenScope")
        searchScope.widen();
    else if (selector == "toggleScope") {
        if (hooks.onWantsLibrary) hooks.onWantsLibrary(LibraryDestination::projects());
    } else if (selector == "toggleDrawer")
        drawerPane.toggle();
    else if (selector == "editShortcuts")
        shortcuts.edit();
    else if (selector == "openLabels")
        flows.labels->openLabels();
    else if (selector == "openPeople" || selector == "openRules") {
        if (hooks.onWantsLibrary)
            hooks.onWantsLibrary(selector == "openPeople" ? LibraryDestination::people() : LibraryDestination::rules());
    } else if (selector == "saveSearch")
        flows.saved->saveSearch();
    else if (selector == "showSavedSearches")
        flows.saved->popUpSavedSearches();
    else if (selector == "delete")
        flows.actions->rejectSelected();
    else if (selector == "sortResults") {
        // The item's tag is its order's place in the list of orders.
        bool number = false;
        // toInt reports whether the item's data held a number at all. Missing data, a tag of -1 or
        // a tag equal to the list's size changes nothing, so the index below stays inside the
        // list.
        const int tag = item.data().toInt(&number);
        if (number && tag >= 0 && tag < int(allResultOrders.size()))
            keys.sortResults(allResultOrders[std::size_t(tag)]);
    } else if (flows.explore && flows.explore->answers(selector))
        flows.explore->perform(selector);
    else
        setBrowse(*browseOf(selector));
}

// Empties the list but keeps the widget for the next completions. There may be no list yet, hence
// the check.
void MainViewController::closeCompletions() {
    if (parts.completionList != nullptr) parts.completionList->clear();
}

// Goes through the cases in which the click is not its business, then closes the completions and
// takes the keyboard away from the query field. It only reacts; the click itself still reaches its
// widget.
void MainViewController::closeCompletionsOnOutsideClick(const QWindow* clickedWindow, QPoint at) {
    QWidget* top = window();
    // The monitor reports presses in all the application's windows. The position makes sense only
    // in the window it came from, so a click in a dialog or another window stops here.
    if (top == nullptr || top->windowHandle() != clickedWindow) return;
    if (parts.queryField == nullptr || !parts.queryField->textView->hasFocus()) return;
    const QWidget* clicked = top->childAt(at);
    // The completion list counts as inside, or clicking a completion would close the list before
    // the choice was taken. childAt gives null over bare window, and that click is left alone too.
    if (clicked == nullptr || inside(clicked, parts.queryField) || inside(clicked, parts.completionList)) return;
    // The menu bar lies inside the window here: what is chosen from it is
    // for whatever has the keyboard, the query field's Undo among them.
    for (const QWidget* under = clicked; under != nullptr; under = under->parentWidget())
        if (qobject_cast<const QMenuBar*>(under) != nullptr) return;
    closeCompletions();
    // The next keys go to the panels' routing, not the query.
    QWidget::setFocus(Qt::MouseFocusReason);
    // The query field has just lost the keyboard, so the panels' look has to be worked out again
    // without typing.
    syncKeyboardFocus();
}

void MainViewController::installClickMonitor() {
    // A second monitor would handle each press twice. The one made here belongs to this view and
    // goes with it.
    if (clickMonitor_ != nullptr) return;
    clickMonitor_ = new ClickMonitor(
        *this, [this](const QWindow* window, QPoint at) { closeCompletionsOnOutsideClick(window, at); });
}

// Turns an arrow key into a move in the panel that has the keys and answers whether it used it. In
// the grid, left and right are -1 and 1, up and down -3 and 3. In the expanded drawer, up and down
// change the lane by 1 and left and right move the selection by 1.
bool MainViewController::moveInList(const KeyChord& chord) {
    const std::string& key = chord.key;
    const bool vertical = key == "up" || key == "down";
    if (!vertical && key != "left" && key != "right") return false;
    // Focus on the stack counts only while the drawer is expanded. With it shut, the arrows fall
    // through to the grid at the end.
    const bool stackHasKeys = state_.focus == Focus::stack && drawerPane.expanded();
    int offset = key == "left" ? -1 : key == "right" ? 1 : 0;
    if (vertical) offset = (key == "up" ? -1 : 1) * (stackHasKeys ? 1 : 3);
    if (state_.focus == Focus::viewer) {
        // In the viewer, left and right are not used, so they stay free for other handling. Up or
        // down leaves for the grid and moves there at once: down sets the grid focus and moves the
        // selection by 3.
        if (!vertical) return false;
        setFocus(Focus::grid);
        parts.grid->moveSelection(offset);
        return true;
    }
    if (stackHasKeys) {
        if (vertical)
            parts.drawer->switchLane(offset);
        else
            parts.drawer->moveSelection(offset, false);
        return true;
    }
    parts.grid->moveSelection(offset);
    return true;
}

void MainViewController::wireKeys() {
    // In place of the drawer's own: the arrows move in whichever panel has
    // the keys.
    keys.setActionHandler("list.move", [this](const KeyChord& chord, const QKeyEvent&) { return moveInList(chord); });
    // The same widening as the menu's "widenScope", so the key and the menu item stay in step.
    keys.setActionHandler("scope.widen", [this](const KeyChord&, const QKeyEvent&) {
        searchScope.widen();
        return true;
    });
    // Opens the library at the projects, as "toggleScope" does in perform. The key is used even if
    // no library hook is set.
    keys.setActionHandler("scope.toggle", [this](const KeyChord&, const QKeyEvent&) {
        if (hooks.onWantsLibrary) hooks.onWantsLibrary(LibraryDestination::projects());
        return true;
    });
}

// These functions hand out references to the controller's own members, not copies, so a change
// made through one is seen by all the topics at once. None of the references may be kept beyond
// the controller's life. The const versions give read-only access to the parts, flows, hooks and
// state.
MainViewParts& WorkAreaInside::parts(MainViewController& main) { return main.parts; }
const MainViewParts& WorkAreaInside::parts(const MainViewController& main) { return main.parts; }
MainViewFlows& WorkAreaInside::flows(MainViewController& main) { return main.flows; }
const MainViewFlows& WorkAreaInside::flows(const MainViewController& main) { return main.flows; }
MainViewHooks& WorkAreaInside::hooks(MainViewController& main) { return main.hooks; }
const MainViewHooks& WorkAreaInside::hooks(const MainViewController& main) { return main.hooks; }
MainViewState& WorkAreaInside::state(MainViewController& main) { return main.state_; }
const MainViewState& WorkAreaInside::state(const MainViewController& main) { return main.state_; }
StudioLink& WorkAreaInside::studio(MainViewController& main) { return main.studio; }
MainViewDrawer& WorkAreaInside::drawerPane(MainViewController& main) { return main.drawerPane; }
MainViewShortcuts& WorkAreaInside::shortcuts(MainViewController& main) { return main.shortcuts; }
MainViewPlacement& WorkAreaInside::placement(MainViewController& main) { return main.placement; }
MainViewIndexing& WorkAreaInside::indexing(MainViewController& main) { return main.indexing; }
MainViewScope& WorkAreaInside::searchScope(MainViewController& main) { return main.searchScope; }
MainViewProjects& WorkAreaInside::projects(MainViewController& main) { return main.projects; }
MainViewStory& WorkAreaInside::story(MainViewController& main) { return main.story; }
MainViewMaximize& WorkAreaInside::maximize(MainViewController& main) { return main.maximize; }
MainViewKeys& WorkAreaInside::keys(MainViewController& main) { return main.keys; }

} // namespace tarnix
