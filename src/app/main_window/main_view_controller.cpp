#include "app/main_window/main_view_controller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/browse/browse_box.h"
#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_host.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/export_sheet.h"
#include "app/keys/keymap_center.h"
#include "app/keys/sheet_keys.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/action_proxy.h"
#include "app/kit/area.h"
#include "app/kit/export_banner.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/labels/labels_flow.h"
#include "app/labels/labels_host.h"
#include "app/library/elsewhere_row.h"
#include "app/library/import_line.h"
#include "app/main_window/coverage_host_link.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/drawer_host_link.h"
#include "app/main_window/explore_flow.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/labels_host_link.h"
#include "app/main_window/people_host_link.h"
#include "app/main_window/project_commands.h"
#include "app/main_window/search_host_link.h"
#include "app/main_window/viewer_host_link.h"
#include "app/people/people_flow.h"
#include "app/people/people_host.h"
#include "app/people/rules_flow.h"
#include "app/search/completion_flow.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"
#include "app/search/thumbnail_cache.h"
#include "app/viewer/player_view.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/voice_note_flow.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/search/elsewhere.h"

namespace tarnix {

namespace {

// The menu bar shows the chord on the action's own item, which runs it.
bool shownInMenus(const std::string& action, const KeyChord& chord) {
    return KeymapCenter::shared().menuChord(action) == chord ||
           loopMenuChord(KeymapCenter::shared().keymap(), action) == chord;
}

// Acted on at the press and again at the release of their key.
bool isHeld(std::string_view actionID) {
    return actionID == "transport.stop" || actionID == "transport.shuttleForward" ||
           actionID == "transport.shuttleReverse" || actionID == "note.voice";
}

} // namespace

namespace {

constexpr int collapsedDrawerHeight = 40;
constexpr int paneMinimum = 420;

ResultUnit storedResultUnit() {
    return userDefaults()->value("resultUnit").toString() == "clips" ? ResultUnit::clips : ResultUnit::moments;
}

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

} // namespace

MainViewController::MainViewController(StudioLink& studio, QWidget* parent)
    : KeyView(parent), studio(studio), studioLabel(titleLabel("Studio", *this)), crumbButton(new QPushButton(this)),
      scopeLabel(titleLabel({}, *this)), shotCountLabel(titleLabel({}, *this)), targetChip(chipRow(*this)),
      savedChip(chipRow(*this)), scopeChip(chipRow(*this)), importLine(new ImportLine(TaskClock::continuous(), this)),
      elsewhereRow(new ElsewhereRow(this)), exportBanner(new ExportBanner(TaskClock::continuous(), this)),
      shortcuts(*new ShortcutsOverlay), resultUnit_(storedResultUnit()) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
    shortcuts.setParent(this);
    shortcuts.hide();
    shortcuts.onDismiss = [this] { hideShortcuts(); };
    onKey = [this](const QKeyEvent& key) { return keyDown(key); };
    onKeyUp = [this](const QKeyEvent& key) { return releaseHeldKey(key); };
    onKeyEquivalent = [this](const QKeyEvent& key) { return keyEquivalent(key); };
    buildViews();
    wireSearch();
    labelsHost = makeLabelsHost(*this);
    labels = std::make_unique<LabelsFlow>(*labelsHost, studio);
    peopleHost = makePeopleHost(*this);
    people = std::make_unique<PeopleFlow>(*peopleHost, studio);
    rules = std::make_unique<RulesFlow>(*peopleHost, studio);
    installHandlers();
    installViewer(*this);
    installDrawer(*this);
    installResultActions(*this);
    installSearchHelpers(*this);
    explore = std::make_unique<ExploreFlow>(*this, *static_cast<BrowseBox*>(browseBox));
    installCoverage(*this);
    scope = new ScopeController(this);
    scope->studio = &studio;
    projectMenu = [this](const Project& project) { return scope->projectMenu(project.id); };
    wireProjects();
    wireChildren();
    wireKeys();
    flowResponders.push_back(new ProjectCommands(*this));
    // After the wiring above, whose drawer and key hooks they take over.
    keep = std::make_unique<KeepFlow>(*this);
    cullFlow = std::make_unique<CullPassFlow>(*this);
    flowResponders.push_back(keep.get());
    flowResponders.push_back(cullFlow.get());
    flowResponders.push_back(makeExportSheet(*this));
    flowResponders.push_back(footage = new FootageFlow(*this));
    installIndexingBar();
}

MainViewController::~MainViewController() = default;

void MainViewController::buildViews() {
    titleRow = new QWidget(this);
    auto* title = new QHBoxLayout(titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    crumbButton->setFlat(true);
    title->addWidget(studioLabel);
    title->addWidget(titleLabel("›", *titleRow));
    title->addWidget(crumbButton);
    title->addWidget(scopeLabel);
    title->addStretch(1);
    title->addWidget(shotCountLabel);
    // The window's title and subtitle show what it says.
    titleRow->hide();

    queryRow_ = new QWidget(this);
    auto* query = new QHBoxLayout(queryRow_);
    query->setContentsMargins(0, 0, 0, 0);
    query->setSpacing(8);
    query->addWidget(scopeChip, 0, Qt::AlignVCenter);
    // The query field takes the room between the chips.
    queryField = new QueryField(queryRow_);
    query->addWidget(queryField, 1);
    query->addWidget(savedChip, 0, Qt::AlignVCenter);
    query->addWidget(targetChip, 0, Qt::AlignVCenter);

    split = new HairlineSplitView(Qt::Horizontal, this);
    gridView = new QWidget;
    browseBox = new BrowseBox(*gridView, split);
    viewerView = new QWidget(split);
    split->addWidget(browseBox);
    split->addWidget(viewerView);
    browseBox->setMinimumWidth(paneMinimum);
    viewerView->setMinimumWidth(paneMinimum);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);

    auto* root = new QVBoxLayout(this);
    // Under the title row, which never shows.
    root->setContentsMargins(20, 8, 20, 0);
    root->setSpacing(8);
    root->addWidget(titleRow);
    root->addWidget(queryRow_);
    auto* column = new QWidget(this);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    root->addWidget(column, 1);
    strip = new SteeringStrip(column);
    placeInColumn(ColumnRow::strip, *strip);
    placeInColumn(ColumnRow::importLine, *importLine);
    placeInColumn(ColumnRow::split, *split);
    thumbnails = new ThumbnailCache(studio);
    thumbnails->setParent(this);
    grid = new ResultsGridController(studio, *thumbnails, gridView);
    pinEdges(*grid, *gridView, {});

    drawerView = new QWidget(this);
    drawerView->resize(0, collapsedDrawerHeight);
    drawerView->installEventFilter(this);
    gridView->installEventFilter(this);
    viewerView->installEventFilter(this);
    elsewhereRow->setParent(gridView);
    elsewhereRow->raise();
    elsewhereRow->hide();
    exportBanner->hide();
    exportBanner->raise();
    // Its size follows what it says, so it is placed again as that changes.
    exportBanner->installEventFilter(this);
    updateBottomInsets();
}

void MainViewController::placeInColumn(ColumnRow row, QWidget& view) {
    columnRows_[row] = &view;
    column_->removeWidget(&view);
    int index = 0;
    for (const auto& [placed, widget] : columnRows_) {
        if (placed == row) break;
        if (column_->indexOf(widget) >= 0) ++index;
    }
    column_->insertWidget(index, &view, row == ColumnRow::split ? 1 : 0);
}

void MainViewController::setProjects(std::vector<Project> projects) {
    projects_ = std::move(projects);
    ++projectsAssigned_;
    const bool first = !projectsLoaded;
    projectsLoaded = true;
    drawerFollowsProject(*this);
    if (first) didLoadProjects();
}

bool MainViewController::drawerExpanded() const { return drawer != nullptr && drawer->state.isExpanded; }

void MainViewController::showStatus(const QString& text) {
    if (drawer) drawer->views.trailingLabel->setStatus(text);
}

void MainViewController::wireSearch() {
    searchHost = makeSearchHost(*this);
    search = std::make_unique<SearchFlow>(*searchHost, studio, *queryField, *grid, *strip);
    queryField->onChange = [this] {
        if (state_.storyMode && onWantsArea) onWantsArea(Area::cull);
        // Typing in words mode narrows the words and searches nothing.
        if (state_.browse == Browse::words && explore) return explore->typedInWords();
        if (state_.browse != Browse::results && state_.browse != Browse::people) setBrowse(Browse::results);
        QTimer::singleShot(0, this, [this] { search->searchAfterEdit(); });
    };
    queryField->onFocus = [this](bool focused) {
        queryField->setFocusRing(focused);
        syncKeyboardFocus();
    };
    strip->onSteer = [this](const Steer& steer) { queryField->appendToken(QString::fromStdString(steer.token)); };
    grid->onSelect = [this](const std::optional<ShotResult>& result) {
        if (viewer) viewer->showResult(result);
    };
    grid->onPicked = [this] {
        setFocus(Focus::grid);
        returnAddsArmed = true;
    };
    grid->onNearEnd = [this] { search->loadMoreResults(); };
    search->reloadTranscript = [this] {
        if (!viewer) return;
        viewer->state.loads.queryWords = search->queryWords;
        viewer->reloadTranscript();
    };
    search->showElsewhere = [this](const std::string& text, const SearchScope& scope,
                                   const std::vector<ShotResult>& results) { showElsewhere(text, scope, results); };
}

void MainViewController::showElsewhere(const std::string& text, const SearchScope& scope,
                                       const std::vector<ShotResult>& results) {
    const std::uint64_t lookup = ++elsewhereLookup_;
    const auto* project = std::get_if<SearchScope::Project>(&scope.value);
    if (project == nullptr || results.empty()) {
        elsewhereRow->hide();
        return;
    }
    studio.call(
        *elsewhereRow,
        [text, id = project->id, results](Studio& service) { return elsewhere(service, text, id, results); },
        [this, lookup](const std::optional<Elsewhere>& found) {
            if (lookup != elsewhereLookup_) return;
            const QString keys = KeymapCenter::shared().keysText("scope.widen");
            elsewhereRow->update(found, keys.isEmpty() ? std::nullopt : std::optional<QString>(keys));
            placeElsewhereRow();
        },
        [this, lookup](const QString&) {
            if (lookup == elsewhereLookup_) elsewhereRow->hide();
        });
}

void MainViewController::resizeEvent(QResizeEvent* event) {
    KeyView::resizeEvent(event);
    placeDividerOnce();
    placeOverlays();
}

void MainViewController::showEvent(QShowEvent* event) {
    KeyView::showEvent(event);
    placeDividerOnce();
    placeOverlays();
    if (appeared_) return;
    appeared_ = true;
    viewDidAppear();
}

bool MainViewController::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (moved && watched == drawerView) {
        updateBottomInsets();
        placeOverlays();
    } else if (moved && watched == gridView) {
        placeElsewhereRow();
    } else if (moved && watched == storySlot) {
        placeStory();
    } else if (moved && watched == viewerView) {
        placeOverlays();
    } else if (watched == exportBanner && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)) {
        placeOverlays();
    }
    return KeyView::eventFilter(watched, event);
}

void MainViewController::placeDividerOnce() {
    // A view not yet laid out, or a window at zero width, has no real width
    // to divide: the first real one decides.
    if (didPlaceDivider || !isVisible() || width() <= 0 || split->width() <= 0) return;
    if (QLayout* root = layout()) root->activate();
    const int across = split->width();
    const int grid = static_cast<int>(std::lround(across * 0.54));
    split->setSizes({grid, std::max(0, across - grid - split->handleWidth())});
    didPlaceDivider = true;
}

void MainViewController::placeOverlays() {
    const int drawerHeight = drawerView->height();
    drawerView->setGeometry(12, height() - 12 - drawerHeight, std::max(0, width() - 24), drawerHeight);
    const int drawerTop = drawerView->y();

    const QSize banner = exportBanner->sizeHint();
    exportBanner->setGeometry(width() - 20 - banner.width(), drawerTop - 12 - banner.height(), banner.width(),
                              banner.height());

    if (voiceHUD) {
        const QRect viewer(viewerView->mapTo(this, QPoint(0, 0)), viewerView->size());
        const int wide = std::max(260, std::min(voiceHUD->sizeHint().width(), static_cast<int>(viewer.width() * 0.9)));
        const int high = std::max(96, voiceHUD->sizeHint().height());
        // 28 above the viewer's foot where it can, never closer than 12 to
        // the drawer.
        const int bottom = std::min(viewer.bottom() + 1 - 28, drawerTop - 12);
        voiceHUD->setGeometry(viewer.center().x() - wide / 2, bottom - high, wide, high);
    }

    if (completions) {
        const QWidget* above = columnRows_.contains(ColumnRow::strip) ? columnRows_.at(ColumnRow::strip) : queryRow_;
        const int left = queryField ? queryField->mapTo(this, QPoint(0, 0)).x() : queryRow_->mapTo(this, QPoint()).x();
        const int top = above->mapTo(this, QPoint(0, above->height())).y() + 4;
        completions->setGeometry(left, top, 420, completions->sizeHint().height());
        completions->raise();
    }
}

void MainViewController::updateBottomInsets() {
    bottomInset = drawerView->height() + 24;
    elsewhereBottom = bottomInset + 8;
    if (viewer) viewer->setBottomInset(bottomInset);
    placeElsewhereRow();
    placeStory();
}

void MainViewController::placeElsewhereRow() {
    const int high = elsewhereRow->sizeHint().height();
    elsewhereRow->setGeometry(8, gridView->height() - elsewhereBottom - high, std::max(0, gridView->width() - 16),
                              high);
}

void MainViewController::viewDidAppear() {
    if (queryField) queryField->setFocus(Qt::OtherFocusReason);
    if (inMainWindow()) loadProjects();
    watchIndexing();
    listenToStudio();
    if (saved) saved->reloadSavedSearches();
    installClickMonitor();
    syncKeyboardFocus();
    QWidget* content = qobject_cast<QMainWindow*>(window()) != nullptr
                           ? qobject_cast<QMainWindow*>(window())->centralWidget()
                           : window();
    if (content != nullptr && shortcuts.parentWidget() != content) {
        shortcuts.setParent(content);
        pinEdges(shortcuts, *content, {});
        shortcuts.hide();
    }
}

void MainViewController::listenToStudio() {
    StudioFanout& fanout = studio.fanout();
    // Each listener holds this view weakly: the fan-out drops it once the
    // view is gone.
    fanout.index.listen(*this, [this] { indexChanged(); });
    fanout.project.listen(*this, [this](const std::optional<ProjectID>& project) { projectAnnounced(project); });
    fanout.telemetry.listen(*this, [this] { telemetryNoticeDue(); });
    fanout.stacks.listen(*this, [this] { stacksChanged(); });
    fanout.saved.listen(*this, [this] { savedSearchesChanged(); });
    // The notes listener is the viewer's note flow's, which it adds itself.
}

void MainViewController::savedSearchesChanged() {
    if (saved) saved->reloadSavedSearches();
}

void MainViewController::setBrowse(Browse browse) {
    if (explore) return explore->setBrowse(browse);
    state_.browse = browse;
    if (onBrowseChanged) onBrowseChanged(browse);
}

void MainViewController::setResultUnit(ResultUnit unit) {
    if (unit == resultUnit_) return;
    resultUnit_ = unit;
    userDefaults()->setValue("resultUnit", unit == ResultUnit::clips ? "clips" : "moments");
    if (onResultUnitChanged) onResultUnitChanged(unit);
    QTimer::singleShot(0, this, [this] { search->runSearch(true); });
}

void MainViewController::setFocus(Focus focus) {
    if (focus == state_.focus) return;
    state_.focus = focus;
    if (focus == Focus::stack && drawer != nullptr && !drawer->state.selectedIndex && !drawer->state.items.empty())
        drawer->select(0);
    syncKeyboardFocus();
}

void MainViewController::syncKeyboardFocus() {
    // The grid and the drawer show their keyboard look from here once they
    // are in the window; the query field takes its focus ring from Qt.
    const bool typing = queryField && queryField->hasFocus();
    if (viewer) viewer->setHasKeyboard(state_.hasKeyboard(Focus::viewer, typing, drawerExpanded()));
    if (grid) grid->setHasKeyboard(state_.hasKeyboard(Focus::grid, typing, drawerExpanded()));
    if (drawer) drawer->setHasKeyboard(state_.hasKeyboard(Focus::stack, typing, drawerExpanded()));
}

KeyContext MainViewController::keyContext() const { return state_.keyContext(drawerExpanded()); }

KeyRoute MainViewController::routeOf(const KeyChord& chord, const QKeyEvent& event, bool keyEquivalent) const {
    const QWidget* focused = window()->focusWidget();
    const KeyRouteInput input{editsText(focused) || (queryField && queryField->hasFocus()), !shortcuts.isHidden(),
                              keyEquivalent, keyContext()};
    const KeymapCenter& center = KeymapCenter::shared();
    return routeKey(
        chord, input, event.text().isEmpty() ? std::nullopt : std::optional<QString>(event.text()),
        [&](const KeyChord& pressed, KeyContext context) { return center.actionID(pressed, context); },
        [&](const std::string& action) { return center.menuChord(action); });
}

bool MainViewController::handleKeyDown(const QKeyEvent& event, bool keyEquivalent) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    return act(routeOf(*chord, event, keyEquivalent), *chord, event);
}

bool MainViewController::act(const KeyRoute& route, const KeyChord& chord, const QKeyEvent& event) {
    switch (route.kind) {
    case KeyRoute::Kind::ignore:
        return false;
    case KeyRoute::Kind::swallow:
        return true;
    case KeyRoute::Kind::typeIntoSearch:
        if (!queryField) return false;
        typeIntoSearch(event.text());
        return true;
    case KeyRoute::Kind::perform:
        break;
    }
    if (route.action == "search.focus" && !shortcuts.isHidden()) hideShortcuts();
    // The story area's own keys on the grid go by key, not by action, so
    // they are taken from real key presses only: a menu item run through
    // its chord does what the item says.
    if (state_.storyMode && state_.focus == Focus::grid && chord.modifiers.raw == 0 && storyKeys && storyKeys(chord))
        return true;
    return performAction(route.action, chord, event);
}

void MainViewController::typeIntoSearch(const QString& characters) {
    queryField->setFocus(Qt::ShortcutFocusReason);
    queryField->textView->selectAll();
    queryField->textView->insertPlainText(characters);
}

bool MainViewController::performAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event) {
    if (chord.key != "return") returnAddsArmed = true;
    if (cullFlow && cullFlow->handleCullPassAction(actionID, chord.key)) return true;
    if (isHeld(actionID)) {
        const auto held = heldActions_.find(actionID);
        if (held == heldActions_.end()) return false;
        // Each repeat of a held key arrives as a press of its own: flagged,
        // or a plain press where the X server sends repeats without releases.
        if (event.isAutoRepeat() || heldKeys_.contains(chord.key)) return true;
        heldKeys_[chord.key] = actionID;
        if (held->second.press) held->second.press();
        return true;
    }
    const auto handler = handlers_.find(actionID);
    return handler != handlers_.end() && handler->second(chord, event);
}

bool MainViewController::releaseHeldKey(const QKeyEvent& event) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    const auto found = heldKeys_.find(chord->key);
    if (found == heldKeys_.end()) return false;
    // An X server that sends a release before each repeated press: the key
    // is still down.
    if (event.isAutoRepeat()) return true;
    const std::string action = found->second;
    heldKeys_.erase(found);
    const auto held = heldActions_.find(action);
    return held == heldActions_.end() || !held->second.release || held->second.release();
}

bool MainViewController::goBack() {
    if (!shortcuts.isHidden()) {
        hideShortcuts();
        return true;
    }
    if (exportBanner->dismiss()) return true;
    if (maximized) {
        restoreFromMaximized();
        return true;
    }
    if (voiceNotes != nullptr && voiceNotes->discardVoiceNote()) return true;
    if (viewer != nullptr && viewer->state.isPreviewing) {
        viewer->endStackPreview();
        return true;
    }
    if (explore != nullptr && explore->closeOpenGroup()) return true;
    // A shut drawer leaves the keys with the grid.
    if ((state_.focus == Focus::grid || (state_.focus == Focus::stack && !drawerExpanded())) && dropShotToken())
        return true;
    if (!drawerExpanded()) return false;
    if (keep)
        keep->toggleDrawer();
    else
        setDrawerExpanded(false);
    return true;
}

bool MainViewController::dropShotToken() {
    if (queryField == nullptr) return false;
    const std::optional<QString> rest = ResultActions::withoutLastShotWord(queryField->text());
    if (!rest) return false;
    queryField->setText(*rest);
    QTimer::singleShot(0, this, [this] { runSearch(true); });
    return true;
}

void MainViewController::setActionHandler(const std::string& actionID, ActionHandler handler) {
    handlers_[actionID] = std::move(handler);
}

void MainViewController::setHeldAction(const std::string& actionID, HeldAction action) {
    heldActions_[actionID] = std::move(action);
}

void MainViewController::installHandlers() {
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    const auto wantArea = [this](Area area) {
        if (onWantsArea) onWantsArea(area);
    };
    setActionHandler("area.library", always([=] { wantArea(Area::library); }));
    setActionHandler("area.cull", always([=] { wantArea(Area::cull); }));
    setActionHandler("area.story", always([=] { wantArea(Area::story); }));
    setActionHandler("coverage.open", always([=] { wantArea(Area::story); }));
    constexpr std::array<const char*, 6> browseActions{"browse.results", "browse.day",   "browse.groups",
                                                       "browse.people",  "browse.words", "browse.best"};
    for (std::size_t index = 0; index < browseActions.size(); ++index)
        setActionHandler(browseActions[index], always([this, index] { setBrowse(allBrowseModes[index]); }));
    setActionHandler("results.unit", always([this] {
                         setResultUnit(resultUnit_ == ResultUnit::clips ? ResultUnit::moments : ResultUnit::clips);
                     }));
    setActionHandler("focus.cycle", always([this] { setFocus(state_.nextFocus(drawerExpanded())); }));
    setActionHandler("shortcuts.show", always([this] { toggleShortcuts(); }));
    setActionHandler("shortcuts.edit", always([this] { editShortcuts(); }));
    setActionHandler("labels.open", always([this] { labels->openLabels(); }));
    setActionHandler("people.open", always([this] {
                         if (onWantsLibrary) onWantsLibrary(LibraryDestination::people());
                     }));
    setActionHandler("rules.open", always([this] {
                         if (onWantsLibrary) onWantsLibrary(LibraryDestination::rules());
                     }));
    // Sent along the chain as the Edit menu's items are, so that a text
    // field's own history answers before the studio's.
    setActionHandler("edit.undo", always([] { ResponderChain::sendAction("undo"); }));
    setActionHandler("edit.redo", always([] { ResponderChain::sendAction("redo"); }));
    setActionHandler("general.back", [this](const KeyChord&, const QKeyEvent&) { return goBack(); });
}

void MainViewController::toggleShortcuts() {
    // Over the whole of the window's content, not only the work area.
    auto* main = qobject_cast<QMainWindow*>(window());
    QWidget* content = main != nullptr && main->centralWidget() != nullptr ? main->centralWidget() : window();
    if (shortcuts.parentWidget() != content) {
        shortcuts.setParent(content);
        pinEdges(shortcuts, *content, {});
    }
    shortcuts.raise();
    if (!shortcuts.isHidden()) return hideShortcuts();
    shortcuts.reload();
    shortcuts.show();
    if (viewer != nullptr && viewer->views.playerView != nullptr) viewer->views.playerView->hide();
}

void MainViewController::hideShortcuts() {
    shortcuts.hide();
    if (viewer != nullptr && viewer->views.playerView != nullptr) viewer->views.playerView->show();
}

void MainViewController::editShortcuts() {
    QWidget& host = *window();
    if (attachedSheet(host) != nullptr) return;
    auto* sheet = new QDialog(&host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle("Keyboard Shortcuts");
    auto* editor = new ShortcutsEditorController(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    sheet->resize(620, 560);
    editor->onClose = [sheet = QPointer<QDialog>(sheet)] {
        if (sheet) sheet->reject();
    };
    shortcutsWindow = sheet;
    sheet->open();
}

namespace {

// The View menu's item of each browse mode.
std::optional<Browse> browseOf(std::string_view selector) {
    constexpr std::array<std::string_view, 6> selectors{"showResultsView", "showDayView",   "showGroupsView",
                                                        "showPeopleView",  "showWordsView", "showBestView"};
    for (std::size_t index = 0; index < selectors.size(); ++index)
        if (selectors[index] == selector) return allBrowseModes[index];
    return std::nullopt;
}

} // namespace

bool MainViewController::answers(std::string_view selector) const {
    return selector == "toggleResultUnit" || selector == "toggleShortcuts" || selector == "editShortcuts" ||
           selector == "widenScope" || selector == "toggleScope" || selector == "toggleDrawer" ||
           selector == "openLabels" || selector == "openPeople" || selector == "openRules" || selector == "delete" ||
           selector == "saveSearch" || selector == "showSavedSearches" || browseOf(selector).has_value() ||
           (explore && explore->answers(selector)) || flowResponder(selector) != nullptr;
}

Responder* MainViewController::flowResponder(std::string_view selector) const {
    for (Responder* flow : flowResponders)
        if (flow->answers(selector)) return flow;
    return nullptr;
}

bool MainViewController::validate(std::string_view selector, QAction& item) {
    if (Responder* flow = flowResponder(selector)) return flow->validate(selector, item);
    if (selector == "toggleResultUnit")
        item.setText(resultUnit_ == ResultUnit::clips ? "Show Moments" : "Show Whole Clips");
    if (selector == "editShortcuts") return attachedSheet(*window()) == nullptr;
    if (selector == "widenScope")
        item.setText(focusSetting == SearchFocus::everything ? "Search This Project" : "Search Everything");
    // Delete rejects the chosen shot while the grid has the keys.
    if (selector == "delete") return state_.focus == Focus::grid && grid->selectedResult().has_value();
    return true;
}

void MainViewController::perform(std::string_view selector, QAction& item) {
    if (Responder* flow = flowResponder(selector))
        flow->perform(selector, item);
    else if (selector == "toggleResultUnit")
        setResultUnit(resultUnit_ == ResultUnit::clips ? ResultUnit::moments : ResultUnit::clips);
    else if (selector == "toggleShortcuts")
        toggleShortcuts();
    else if (selector == "widenScope")
        widenScope();
    else if (selector == "toggleScope") {
        if (onWantsLibrary) onWantsLibrary(LibraryDestination::projects());
    } else if (selector == "toggleDrawer")
        toggleDrawer();
    else if (selector == "editShortcuts")
        editShortcuts();
    else if (selector == "openLabels")
        labels->openLabels();
    else if (selector == "openPeople" || selector == "openRules") {
        if (onWantsLibrary)
            onWantsLibrary(selector == "openPeople" ? LibraryDestination::people() : LibraryDestination::rules());
    } else if (selector == "saveSearch")
        saved->saveSearch();
    else if (selector == "showSavedSearches")
        saved->popUpSavedSearches();
    else if (selector == "delete")
        actions->rejectSelected();
    else if (explore && explore->answers(selector))
        explore->perform(selector);
    else
        setBrowse(*browseOf(selector));
}

bool MainViewController::keyEquivalent(const QKeyEvent& key) {
    pendingRoute_.reset();
    const std::optional<KeyChord> chord = KeyChord::fromEvent(key);
    if (!chord) return false;
    // Taken from the menus only when this view will use it; a chord the
    // menu bar shows for its action stays the menu's.
    KeyRoute route = routeOf(*chord, key, true);
    // A plain key the key press will use goes there, past the menu items
    // that show it for another panel: those are disabled here, and a
    // disabled item takes no key.
    if (const KeyRoute down = routeOf(*chord, key, false);
        route.kind == KeyRoute::Kind::ignore &&
        (down.kind == KeyRoute::Kind::typeIntoSearch ||
         (down.kind == KeyRoute::Kind::perform && !shownInMenus(down.action, *chord))))
        route = down;
    if (route.kind == KeyRoute::Kind::ignore) return false;
    pendingRoute_ = {*chord, route};
    return true;
}

bool MainViewController::keyDown(const QKeyEvent& key) {
    const std::optional<KeyChord> chord = KeyChord::fromEvent(key);
    if (pendingRoute_ && chord && pendingRoute_->first == *chord) {
        const KeyRoute route = pendingRoute_->second;
        pendingRoute_.reset();
        return act(route, *chord, key);
    }
    pendingRoute_.reset();
    return handleKeyDown(key, false);
}

} // namespace tarnix
