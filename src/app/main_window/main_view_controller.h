#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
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
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/main_view_indexing.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/main_view_parts.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/main_view_scope.h"
#include "app/main_window/main_view_shortcuts.h"
#include "app/main_window/main_view_state.h"
#include "app/main_window/main_view_story.h"
#include "app/pieces/empty_state_view.h"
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
class DrawerHost;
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
class ViewerHost;
class ExploreFlow;
class VolumeWatch;

// The flows that put the work area's parts to work, each owned by it.
struct MainViewFlows {
    // Keeps the export sheet's format control's target alive.
    std::unique_ptr<ActionProxy> exportFormatProxy;
    // The transport keys held down and the watch of drives about to be
    // unmounted.
    std::unique_ptr<TransportKeys> transportKeys;
    VolumeWatch* volumeWatch = nullptr;
    // What the areas ask of the work area, each through its own host, and
    // the search run that feeds the grid and the strip.
    std::unique_ptr<SearchHost> searchHost;
    std::unique_ptr<SearchFlow> search;
    // The labels page, made when the library first shows it.
    std::unique_ptr<LabelsHost> labelsHost;
    std::unique_ptr<LabelsFlow> labels;
    // The people and rules pages, made when the library first shows
    // them.
    std::unique_ptr<PeopleHost> peopleHost;
    std::unique_ptr<PeopleFlow> people;
    std::unique_ptr<RulesFlow> rules;
    // The browse modes' views, loads and switching.
    std::unique_ptr<ExploreFlow> explore;
    // The story area's coverage sheet, its loads and its edits.
    std::unique_ptr<CoverageHost> coverageHost;
    std::unique_ptr<CoverageFlow> coverageFlow;
    // What the stack drawer and its export sheet tell the work area.
    std::unique_ptr<DrawerHost> drawerHost;
    // Keeping shots into the drawer and the stack commands of the
    // menus; the cull pass, asked first for every key action while it
    // runs.
    std::unique_ptr<KeepFlow> keep;
    std::unique_ptr<CullPassFlow> cullFlow;
    // What the viewer and its flows tell the work area.
    std::unique_ptr<ViewerHost> viewerHost;
    // The viewer's notes and tags stored, and hold-to-dictate voice
    // notes; both children of the work area, made with the viewer.
    NoteFlow* notes = nullptr;
    VoiceNoteFlow* voiceNotes = nullptr;
    // What the keys and the grid's menu do to the chosen shot.
    std::unique_ptr<ResultActions> actions;
    // What the query field's keys and the "+ filter" menu do, and the
    // saved and recent searches.
    std::unique_ptr<CompletionFlow> completer;
    std::unique_ptr<SavedSearchFlow> saved;
    // What the window knows of every project, and its command menus.
    ScopeController* scope = nullptr;
    // Adding footage: the open panel, files dropped or handed over by
    // the system, and the archive page while one is open. A child of
    // the work area.
    FootageFlow* footage = nullptr;
    // The flows that answer menu items of their own (adding footage,
    // project commands, keeping shots), asked in this order after the
    // view's own items.
    std::vector<Responder*> responders;
};

// Installed by the window: the project's title and subtitle, a wish to
// show another area or the library on a destination, changes of the
// browse mode and result unit, of the archive import and of the
// projects; the project's actions (the scope's menu until the search
// row brings it) and a wish to rename it; the stack drawer's stack
// names, and picking or dealing to a stack by its 1-based position.
struct MainViewHooks {
    std::function<void(const QString& title, const QString& subtitle)> onTitle;
    std::function<void(Area)> onWantsArea;
    std::function<void(const LibraryDestination&)> onWantsLibrary;
    std::function<void(Browse)> onBrowseChanged;
    std::function<void(ResultUnit)> onResultUnitChanged;
    std::function<void(const std::optional<QString>& archive)> onArchiveChanged;
    std::function<void()> onProjectsChanged;
    std::function<std::unique_ptr<QMenu>(ProjectID)> projectMenu;
    std::function<void(const Project&)> onWantsRename;
    std::function<std::vector<QString>()> stackNames;
    std::function<void(int position)> onChooseStack;
    std::function<void(int position)> onMoveToStack;
};

// The cull and story work area of a main window, itself the root of its
// views. It keeps every child's place: the hidden title row, the query row
// over a column of the steering strip, the indexing bar, the import line,
// the telemetry notice, the cull-pass bar and the split of results and
// viewer, with the stack drawer over the column's foot and the voice
// overlay, export banner and completion list over all. It holds the
// window's browse mode and result unit, which panel has the keyboard, and
// turns key presses into the keymap's actions. Answers the View menu's
// browse, result-unit and sort items and the keyboard map's and shortcuts
// editor's.
class MainViewController final : public KeyView, public Responder {
public:
    // Which panel the keys go to when the query field is not being typed in.
    using Focus = MainViewState::Focus;
    // The panel a panel-wide action addresses.
    using Panel = MainViewMaximize::Panel;
    // The rows of the column under the query row, top to bottom.
    using ColumnRow = MainViewPlacement::ColumnRow;

    explicit MainViewController(StudioLink& studio, QWidget* parent = nullptr);
    ~MainViewController() override;

    StudioLink& studio;

private:
    // The work area's insides, open to main_window/ and the tests' probe
    // through WorkAreaInside alone. Declared here, not with the other private
    // members, because the topics below are made from the parts.
    friend class WorkAreaInside;

    // The widgets of the work area and where they sit.
    using Parts = MainViewParts;
    Parts parts;
    MainViewFlows flows;
    MainViewHooks hooks;

public:
    // What the window above asks of the work area: the library, the menu
    // bar and the launch go through these, never through the parts or flows.
    //
    // Opens the project and runs `then` once it shows.
    void openProject(ProjectID project, std::function<void()> then = {});
    // Types the text into the query field and searches for it on the next
    // turn of the event loop, once the field's own edit has settled.
    void searchFor(const QString& text);
    void setProjectInSearch(ProjectID project, bool inSearch);
    // The project's commands, as the scope's menu holds them.
    std::unique_ptr<QMenu> projectMenu(ProjectID project) const;
    void renameProject(ProjectID project, const QString& name);
    void deleteProject(ProjectID project);
    void dropMedia(const QList<QUrl>& files, ProjectID project);
    // Opens the project where its name can be edited.
    void beginRename(const Project& project);
    // The files handed over by the system, added wherever the add flow puts
    // them.
    void addMedia(const std::vector<std::filesystem::path>& files);
    // The library's page the work area makes for the destination (labels,
    // people, rules, the open archive), none for the others.
    QWidget* organizePage(const LibraryDestination& destination);
    TelemetryNotice* telemetryNotice() const;
    // What the query field says, and the result chosen in the grid.
    QString queryText() const;
    std::optional<ShotResult> selectedResult() const;
    // The stack drawer's stack names, and picking or dealing to a stack by
    // its 1-based position.
    std::vector<QString> stackNames() const;
    void chooseStack(int position);
    void moveToStack(int position);

    // What the window above is told, each installed once by the part of the
    // window that shows it.
    void setOnTitle(std::function<void(const QString& title, const QString& subtitle)> told);
    void setOnWantsArea(std::function<void(Area)> told);
    void setOnWantsLibrary(std::function<void(const LibraryDestination&)> told);
    void setOnBrowseChanged(std::function<void(Browse)> told);
    void setOnResultUnitChanged(std::function<void(ResultUnit)> told);
    void setOnArchiveChanged(std::function<void(const std::optional<QString>& archive)> told);
    void setOnProjectsChanged(std::function<void()> told);
    void setOnWantsRename(std::function<void(const Project&)> told);
    // The scope menu's failed clips.
    void setOnShowFailedClips(std::function<void()> told);

    // The topics of the work area, each with its own state.
    MainViewProjects projects{*this};
    MainViewScope searchScope{*this};
    MainViewKeys keys{*this};
    MainViewIndexing indexing{*this};
    MainViewStory story{*this};
    MainViewDrawer drawerPane{parts.drawer};
    MainViewMaximize maximize{*this};
    MainViewShortcuts shortcuts{*this};
    MainViewPlacement placement{*this, parts};

    // Which panel has the keys, the browse mode, cull or story: the browse
    // modes' flow switches the mode itself.
    MainViewState& state() { return state_; }
    const MainViewState& state() const { return state_; }
    void setBrowse(Browse browse);
    // Starts from the "resultUnit" default; a change is stored there and
    // told, setting the unit it has does nothing at all.
    ResultUnit resultUnit() const { return resultUnit_; }
    void setResultUnit(ResultUnit unit);

    // The keyboard.
    void setFocus(Focus focus);
    using QWidget::setFocus;
    // Shows which panel has the keyboard.
    void syncKeyboardFocus();

    // Writes the work area's one status line, the drawer's trailing label.
    void showStatus(const QString& text);
    // Looks up the matches of the results in other projects and shows them
    // under the grid; a newer lookup drops an older one's answer.
    void showElsewhere(const std::string& text, const SearchScope& scope, const std::vector<ShotResult>& results);

    void closeCompletions();

    // A forced search once the search flow is there.
    void runSearch(bool force);
    // The grid's badges of shots that are in a stack of the drawer.
    void refreshStacked();
    // A work area standing alone, as the flows' tests build it, is handed
    // its projects: it reads none itself and refreshes on no index change.
    bool inMainWindow() const;

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Responder* flowResponder(std::string_view selector) const;
    void buildViews();
    void wireSearch();
    void viewDidAppear();
    void listenToStudio();
    // The studio's changes reach the window through these.
    void telemetryNoticeDue();
    void stacksChanged();

    void savedSearchesChanged();
    void wireProjects();
    void wireChildren();
    void installClickMonitor();
    // Gives the keyboard back to the panels when a click lands outside the
    // query field while it is being typed in.
    void closeCompletionsOnOutsideClick(const QWindow* clickedWindow, QPoint at);
    void wireKeys();
    bool moveInList(const KeyChord& chord);

    void installHandlers();

    QObject* clickMonitor_ = nullptr;
    std::uint64_t elsewhereLookup_ = 0;
    bool appeared_ = false;
    MainViewState state_;
    ResultUnit resultUnit_ = ResultUnit::moments;
};

} // namespace tarnix
