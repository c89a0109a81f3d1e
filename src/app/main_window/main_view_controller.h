#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keys/key_chord.h"
#include "app/keys/key_routing.h"
#include "app/kit/responder_chain.h"
#include "app/library/library_destination.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_state.h"
#include "app/search/empty_state_view.h"
#include "core/indexing/index_event.h"
#include "domain/footage/drive.h"
#include "domain/projects/project.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_focus.h"
#include "domain/search/search_scope.h"
#include "domain/search/shot_result.h"

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QWindow;
class QVBoxLayout;

namespace tarnix {

enum class Area;
class ActionProxy;
class CoverageFlow;
class CoverageHost;
class CullPassFlow;
class DrawerController;
class ElsewhereRow;
class ExportBanner;
class FootageFlow;
class HairlineSplitView;
class KeepFlow;
class LabelsFlow;
class LabelsHost;
class NoteFlow;
class VoiceNoteFlow;
class PeopleFlow;
class PeopleHost;
class RulesFlow;
class ImportLine;
class IndexingBar;
class QueryField;
class ResultsGridController;
class SearchFlow;
class SearchHost;
class SteeringStrip;
class TelemetryNotice;
class ThumbnailCache;
class ResultActions;
class ScopeController;
class CompletionFlow;
class CompletionList;
class SavedSearchFlow;
class ShortcutsOverlay;
class TransportKeys;
class ViewerController;
class ExploreFlow;
class VolumeWatch;

// The cull and story work area of a main window, itself the root of its
// views. It keeps every child's place: the hidden title row, the query row
// over a column of the steering strip, the indexing bar, the import line,
// the telemetry notice, the cull-pass bar and the split of results and
// viewer, with the stack drawer over the column's foot and the voice
// overlay, export banner and completion list over all. It holds the
// window's browse mode and result unit, which panel has the keyboard, and
// turns key presses into the keymap's actions. Answers the View menu's
// browse and result-unit items and the keyboard map's and shortcuts
// editor's.
class MainViewController final : public KeyView, public Responder {
public:
    // Which panel the keys go to when the query field is not being typed in.
    using Focus = MainViewState::Focus;
    // The panel a panel-wide action addresses.
    enum class Panel { grid, viewer, drawer };
    // The rows of the column under the query row, top to bottom.
    enum class ColumnRow { strip, indexingBar, importLine, telemetryNotice, passBar, split };

    explicit MainViewController(StudioLink& studio, QWidget* parent = nullptr);
    ~MainViewController() override;

    StudioLink& studio;

    // The hidden title row; its labels still carry the project's texts.
    QLabel* const studioLabel;
    QPushButton* const crumbButton;
    QLabel* const scopeLabel;
    QWidget* titleRow = nullptr;
    QLabel* const shotCountLabel;
    // The chips of the query row, each a row of its own.
    QWidget* const targetChip;
    QWidget* const savedChip;
    QWidget* const scopeChip;
    ImportLine* const importLine;
    ElsewhereRow* const elsewhereRow;
    ExportBanner* const exportBanner;
    // Keeps the export sheet's format control's target alive.
    std::unique_ptr<ActionProxy> exportFormatProxy;
    std::optional<Panel> maximized;
    bool restoreDrawerExpanded = false;
    std::optional<int> restoreDrawerHeight;
    // Fills the window with the panel under the pointer, or restores the
    // layout when a panel fills it already.
    void toggleMaximized();
    // Back to the normal layout; nothing when no panel fills the window.
    void restoreFromMaximized();

    // The split of the browse box (results and the explore views) and the
    // viewer; the grid side takes changes of the window's width first.
    HairlineSplitView* split = nullptr;
    // The divider has had its first place, 54 % across.
    bool didPlaceDivider = false;
    QWidget* browseBox = nullptr;
    // Where the results grid's view and the viewer's view go.
    QWidget* gridView = nullptr;
    QWidget* viewerView = nullptr;
    // The viewer in its slot, the transport keys held down and the watch of
    // drives about to be unmounted.
    ViewerController* viewer = nullptr;
    std::unique_ptr<TransportKeys> transportKeys;
    VolumeWatch* volumeWatch = nullptr;
    // Where the stack drawer's view goes: over the foot of the column, 12 in
    // from the sides and the bottom, as high as the drawer is.
    QWidget* drawerView = nullptr;
    // The stack drawer in its slot.
    DrawerController* drawer = nullptr;
    // Writes the work area's one status line, the drawer's trailing label.
    void showStatus(const QString& text);
    // Room kept free above the drawer under the results and the picture,
    // and the elsewhere row's distance from the grid's bottom.
    int bottomInset = 0;
    int elsewhereBottom = 8;
    // Overlays placed over the work area once their pieces are made; they
    // are placed at each layout, and by placeOverlays when they change.
    QPointer<QWidget> voiceHUD;
    QPointer<QWidget> completions;
    void placeOverlays();

    // Puts a row into its place in the column, whichever rows are there.
    void placeInColumn(ColumnRow row, QWidget& view);
    // Keeps the results, the picture and the elsewhere row clear of the
    // drawer after its height changed.
    void updateBottomInsets();

    const std::vector<Project>& projects() const { return projects_; }
    void setProjects(std::vector<Project> projects);

    bool storyMode() const { return state_.storyMode; }
    // The story area lays the same work area out around the coverage sheet.
    void setStoryMode(bool story);

    Browse browse() const { return state_.browse; }
    void setBrowse(Browse browse);
    // Starts from the "resultUnit" default; a change is stored there and
    // told, setting the unit it has does nothing at all.
    ResultUnit resultUnit() const { return resultUnit_; }
    void setResultUnit(ResultUnit unit);

    // Installed by the window: the project's title and subtitle, a wish to
    // show another area, changes of the browse mode and result unit, of the
    // archive import and of the projects.
    std::function<void(const QString& title, const QString& subtitle)> onTitle;
    std::function<void(Area)> onWantsArea;
    // The window shows the library on that destination.
    std::function<void(const LibraryDestination&)> onWantsLibrary;
    std::function<void(Browse)> onBrowseChanged;
    std::function<void(ResultUnit)> onResultUnitChanged;
    std::function<void(const std::optional<QString>& archive)> onArchiveChanged;
    std::function<void()> onProjectsChanged;

    // The keyboard.
    Focus focus() const { return state_.focus; }
    void setFocus(Focus focus);
    using QWidget::setFocus;
    // Shows which panel has the keyboard.
    void syncKeyboardFocus();
    // The stack drawer is open.
    bool drawerExpanded() const;
    // The keymap context of the keys now: the focused panel's, the grid's
    // while the focus is on a shut drawer.
    KeyContext keyContext() const;

    // A key press, from the key press itself or from its shortcut override
    // (keyEquivalent); true when it was used.
    bool handleKeyDown(const QKeyEvent& event, bool keyEquivalent);
    // Ends the held action of the released key; true when it was used.
    bool releaseHeldKey(const QKeyEvent& event);
    // Runs the action for the chord; false when it did not apply. The menus
    // that run actions call it with a key event made for the chord.
    bool performAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event);
    // "general.back": the first of these that applies, false when none
    // does: closes the keyboard map, hides the export banner, restores a
    // panel filling the window, discards a voice note being dictated, ends
    // a stack preview, closes an open look-alike group, drops the query's
    // last shot word while the grid has the keys, shuts the drawer.
    bool goBack();
    // Drops the query's last "like:" or "takes:" word and searches again;
    // false when it has none.
    bool dropShotToken();

    // What an action does here, by its id; the window's panels install
    // theirs as they come. An action without one does nothing (false).
    using ActionHandler = std::function<bool(const KeyChord& chord, const QKeyEvent& event)>;
    void setActionHandler(const std::string& actionID, ActionHandler handler);
    // An action performed while its key is held: pressed once however long
    // the key repeats, released once (release answers whether it was used).
    struct HeldAction {
        std::function<void()> press;
        std::function<bool()> release;
    };
    void setHeldAction(const std::string& actionID, HeldAction action);
    // Key name to the action its key holds down.
    const std::map<std::string, std::string, std::less<>>& heldKeys() const { return heldKeys_; }
    // False after Return in the query field, until another key is used: a
    // Return then adds nothing to the stack.
    bool returnAddsArmed = true;

    // The query field in the search row: typing a letter in the grid
    // starts a query there.
    QueryField* queryField = nullptr;
    // The window's one cache of thumbnails, the results grid in its slot,
    // the steering strip over it and the search run that feeds them.
    ThumbnailCache* thumbnails = nullptr;
    ResultsGridController* grid = nullptr;
    SteeringStrip* strip = nullptr;
    // What the areas ask of this view, each through its own host.
    std::unique_ptr<SearchHost> searchHost;
    std::unique_ptr<SearchFlow> search;
    // The labels page, made when the library first shows it.
    std::unique_ptr<LabelsHost> labelsHost;
    std::unique_ptr<LabelsFlow> labels;
    // The people and rules pages, made when the library first shows them.
    std::unique_ptr<PeopleHost> peopleHost;
    std::unique_ptr<PeopleFlow> people;
    std::unique_ptr<RulesFlow> rules;
    // The browse modes' views, loads and switching.
    std::unique_ptr<ExploreFlow> explore;
    // The story area's coverage sheet, its loads and its edits.
    std::unique_ptr<CoverageHost> coverageHost;
    std::unique_ptr<CoverageFlow> coverageFlow;
    // Keeping shots into the drawer and the stack commands of the menus;
    // the cull pass, asked first for every key action while it runs.
    std::unique_ptr<KeepFlow> keep;
    std::unique_ptr<CullPassFlow> cullFlow;
    // The viewer's notes and tags stored, and hold-to-dictate voice notes;
    // both children of this view, made with the viewer.
    NoteFlow* notes = nullptr;
    VoiceNoteFlow* voiceNotes = nullptr;
    // What the keys and the grid's menu do to the chosen shot.
    std::unique_ptr<ResultActions> actions;
    // The completions under the query field, what the field's keys and the
    // "+ filter" menu do, and the saved and recent searches.
    CompletionList* completionList = nullptr;
    std::unique_ptr<CompletionFlow> completer;
    std::unique_ptr<SavedSearchFlow> saved;
    // The projects have been read once; what a search covers without a
    // project named.
    bool projectsLoaded = false;
    // Told once, when the projects are first assigned.
    StudioEvent<> didLoadProjects;
    SearchFocus focusSetting = SearchFocus::project;
    // The story area's coverage keys on the grid, once the coverage sheet
    // is there: true when it took the chord.
    std::function<bool(const KeyChord& chord)> storyKeys;

    // The keyboard map over the window, and the shortcuts editor's sheet
    // while it is open.
    ShortcutsOverlay& shortcuts;
    QPointer<QDialog> shortcutsWindow;
    // The viewer's picture hides while the map shows.
    void toggleShortcuts();
    void hideShortcuts();
    void editShortcuts();

    // The project shown, its actions (the scope's menu until the search
    // row brings it) and a wish to rename it; the stack drawer's stack
    // names, and picking or dealing to a stack by its 1-based position.
    std::optional<Project> currentProject;
    std::function<std::unique_ptr<QMenu>(const Project&)> projectMenu;
    // What the window knows of every project, and its command menus.
    ScopeController* scope = nullptr;
    std::function<void(const Project&)> onWantsRename;
    std::function<std::vector<QString>()> stackNames;
    std::function<void(int position)> onChooseStack;
    std::function<void(int position)> onMoveToStack;

    // The project the window works in. Every change of it goes through
    // setCurrentProject, which tells the studio and the other windows when
    // the id changed; a fresher copy of the same project tells no one.
    void setCurrentProject(std::optional<Project> project);
    // The first reading of the projects, once, when the view is first shown;
    // it chooses the current project and ends in a refresh and a search.
    void loadProjects();
    // The one refresh every change of projects ends in: the projects, the
    // current project, the scope menu's knowledge, the title texts, the
    // scope chip, the window's title and the drawer's project. `then` runs
    // after it applied; a refresh replaced meanwhile applies nothing.
    void refreshProjects(std::function<void()> then = {});
    // Makes a loaded project current, refreshes, then searches.
    void makeCurrent(const Project& project);
    // Makes the project of that id current after reading the projects
    // again, refreshes and searches, then runs `then`. The current project
    // itself, or an id the studio no longer has, changes nothing.
    void openProject(ProjectID project, std::function<void()> then = {});
    // A forced search once the search flow is there.
    void runSearch(bool force);
    // The grid's badges of shots that are in a stack of the drawer.
    void refreshStacked();
    // The indexer's last progress, which the scope menu shows.
    std::optional<IndexProgress> lastProgress;
    // The indexing bar in the column and the watch of the indexer's events
    // that drives it, the launcher and the status line: one thread per view
    // reads the indexer's stream from the first showing on, and each event
    // is handled to its end on the GUI thread before the next. The watch is
    // a child of the view and stops with it.
    IndexingBar* indexingBar = nullptr;
    void installIndexingBar();
    void watchIndexing();
    // One event, handled to its end; `done` runs then (at once, or after
    // what the event waits for).
    void handleIndexEvent(const IndexEvent& event, std::function<void()> done);
    // Counts the shots of a scope; tests put their own in its place.
    std::function<std::int64_t(Studio&, const SearchScope&)> shotCounter;

    // The search scope: widening flips between the project and the rest,
    // the scope chip narrows back to the project, picking projects moves
    // to and from picked.
    void widenScope();
    void narrowScope();
    void applyFocus(SearchFocus focus);
    void setProjectInSearch(ProjectID project, bool inSearch);
    void rebuildScopeChip();
    void rebuildTargetChip();
    QString scopeChipToolTip() const;
    // The name of the drawer's current stack, which the target chip shows.
    QString targetName;

    // The story area: the coverage sheet's slot over the browse box with
    // the drawer open below it.
    QWidget* storySlot = nullptr;
    bool drawerWasExpanded = false;
    // Project and index generation of the last coverage sheet read; the
    // coverage flow writes it.
    std::optional<std::pair<ProjectID, std::int64_t>> coverageRead;
    QWidget* storySpinner = nullptr;
    EmptyStateView* storyEmpty = nullptr;
    // The story area's content, the coverage sheet once it is there.
    QPointer<QWidget> storyContent;
    QWidget& ensureStorySlot();
    // Puts the view into the story slot in place of any before it.
    void setStoryContent(QWidget& view);
    void refreshStoryIfNeeded();
    void setStoryEmptyState(const std::optional<EmptyStateView::State>& state);
    // Reads the coverage sheet again; the coverage flow installs it.
    std::function<void()> refreshCoverage;
    void setDrawerExpanded(bool expanded);
    void toggleDrawer();

    // The first-run notice of usage and crash reports, in the column.
    TelemetryNotice* telemetryNotice = nullptr;
    // Gives the keyboard back to the panels when a click lands outside the
    // query field while it is being typed in.
    void closeCompletionsOnOutsideClick(const QWindow* clickedWindow, QPoint at);
    void closeCompletions();
    // The studio's changes reach the window through these.
    void indexChanged();
    void projectAnnounced(const std::optional<ProjectID>& project);
    void telemetryNoticeDue();
    void stacksChanged();

    // The work area's flows that answer menu items of their own (adding
    // footage, project commands, keeping shots), asked in this order after
    // the view's own items. Each is owned by this view.
    std::vector<Responder*> flowResponders;
    // Adding footage: the open panel, files dropped or handed over by the
    // system, and the archive page while one is open. A child of this view.
    FootageFlow* footage = nullptr;
    void addMedia(std::optional<ProjectID> project = std::nullopt);
    void addMediaURLs(std::vector<std::filesystem::path> paths, std::optional<ProjectID> project = std::nullopt);

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ExploreFlow;
    // Indexing: a failed clip's status line, the end of a run.
    void indexFailed(ClipID clip, std::function<void()> done);
    void indexWentIdle(std::function<void()> done);
    void endIndexingProgress();
    Responder* flowResponder(std::string_view selector) const;
    void buildViews();
    void wireSearch();
    // Looks up the matches of the results in other projects and shows them
    // under the grid; a newer lookup drops an older one's answer.
    void showElsewhere(const std::string& text, const SearchScope& scope, const std::vector<ShotResult>& results);
    void placeDividerOnce();
    void placeElsewhereRow();
    void viewDidAppear();
    void listenToStudio();
    bool keyEquivalent(const QKeyEvent& key);
    bool keyDown(const QKeyEvent& key);

    void savedSearchesChanged();
    // A work area standing alone, as the flows' tests build it, is handed
    // its projects: it reads none itself and refreshes on no index change.
    bool inMainWindow() const;
    void wireProjects();
    void wireChildren();
    void placeStory();
    void installClickMonitor();
    void wireKeys();
    bool moveInList(const KeyChord& chord);
    // The project that the first load makes current.
    std::optional<Project> firstCurrent(const std::vector<Project>& read, std::optional<ProjectID> stored) const;

    KeyRoute routeOf(const KeyChord& chord, const QKeyEvent& event, bool keyEquivalent) const;
    bool act(const KeyRoute& route, const KeyChord& chord, const QKeyEvent& event);
    void typeIntoSearch(const QString& characters);
    void installHandlers();

    QWidget* queryRow_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::map<ColumnRow, QWidget*> columnRows_;
    std::vector<Project> projects_;
    // Counts the assignments of the projects and the refreshes: an answer
    // of one that was replaced meanwhile applies nothing.
    std::uint64_t projectsAssigned_ = 0;
    std::uint64_t refreshes_ = 0;
    std::uint64_t openings_ = 0;
    // The pause after the last index change before the one refresh.
    QTimer* indexRefresh_ = nullptr;
    std::optional<std::pair<std::vector<Drive>, std::chrono::steady_clock::time_point>> driveCache_;
    QObject* clickMonitor_ = nullptr;
    std::uint64_t elsewhereLookup_ = 0;
    bool appeared_ = false;
    MainViewState state_;
    ResultUnit resultUnit_ = ResultUnit::moments;
    std::map<std::string, ActionHandler, std::less<>> handlers_;
    std::map<std::string, HeldAction, std::less<>> heldActions_;
    std::map<std::string, std::string, std::less<>> heldKeys_;
    // A shortcut override this view took, run on the key press that
    // follows it.
    std::optional<std::pair<KeyChord, KeyRoute>> pendingRoute_;
};

} // namespace tarnix
