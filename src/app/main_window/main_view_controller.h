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
#include "app/main_window/main_view_flows.h"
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
#include "app/main_window/work_surface.h"
#include "app/pieces/empty_state_view.h"
#include "app/search/project_status.h"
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

class TelemetryNotice;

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
class MainViewController final : public KeyView, public Responder, public WorkSurface {
public:
    // Which panel the keys go to when the query field is not being typed in.
    using Focus = MainViewState::Focus;
    // The panel a panel-wide action addresses.
    using Panel = MainViewMaximize::Panel;
    // The rows of the column under the query row, top to bottom.
    using ColumnRow = MainViewPlacement::ColumnRow;

    explicit MainViewController(StudioLink& studio, QWidget* parent = nullptr);
    ~MainViewController() override;

private:
    // The work area's insides, open to main_window/ and the tests' probe
    // through WorkAreaInside alone. Declared here, not with the other private
    // members, because the topics below are made from them.
    friend class WorkAreaInside;

    StudioLink& studio;
    // The widgets of the work area and where they sit.
    using Parts = MainViewParts;
    Parts parts;
    MainViewFlows flows;
    MainViewHooks hooks;
    // Which panel has the keys, the browse mode, cull or story.
    MainViewState state_;

    // The topics of the work area, each with its own state, made with the
    // pieces they use and the work area as their surface. A topic may use
    // one made before it; indexing is made first so that the projects read
    // its last progress.
    MainViewDrawer drawerPane{parts.drawer};
    MainViewShortcuts shortcuts{*this};
    MainViewPlacement placement{*this, parts};
    MainViewIndexing indexing{studio, projects, placement, flows.people, hooks.onWantsLibrary, *this};
    MainViewScope searchScope{studio,     parts.scopeChip, parts.targetChip,
                              drawerPane, *this,           [this] { projects.refresh([this] { runSearch(true); }); }};
    MainViewProjects projects{studio,
                              {.crumbButton = parts.crumbButton,
                               .scopeLabel = parts.scopeLabel,
                               .shotCountLabel = parts.shotCountLabel,
                               .drawer = parts.drawer,
                               .viewer = parts.viewer,
                               .search = flows.search,
                               .scopeMenu = flows.scope,
                               .onTitle = hooks.onTitle,
                               .onProjectsChanged = hooks.onProjectsChanged},
                              searchScope,
                              indexing.lastProgress,
                              *this,
                              [this] { refreshAfterIndexChange(); }};
    MainViewStory story{studio, parts, state_, projects, drawerPane, *this};
    MainViewMaximize maximize{parts, state_, drawerPane, *this};
    MainViewKeys keys{parts.queryField, parts.exportBanner, parts.viewer, flows.voiceNotes, state_, shortcuts,
                      drawerPane,       maximize,           *this,        laterFlows()};

public:
    // What the window above asks of the work area: the library, the menu
    // bar and the launch go through these, never through the parts or flows.
    //
    // Opens the project and runs `then` once it shows.
    void openProject(ProjectID project, std::function<void()> then = {});
    // Opens the project, then shows its coverage sheet in the story area;
    // a project the studio does not have changes nothing.
    void openCoverage(ProjectID project);
    // Types the text into the query field and searches for it on the next
    // turn of the event loop, once the field's own edit has settled.
    void searchFor(const QString& text);
    void setProjectInSearch(ProjectID project, bool inSearch);
    // The project's commands, as the scope's menu holds them.
    std::unique_ptr<QMenu> projectMenu(ProjectID project) const;
    // What the library's row of the project shows beside its name: its
    // drive, whether the drive is away and its status; none for a project
    // the window does not know.
    std::optional<ProjectFacts> projectFacts(ProjectID project) const;
    void renameProject(ProjectID project, const QString& name);
    void deleteProject(ProjectID project);
    // Files dropped for the project, or for none in particular.
    void dropMedia(const QList<QUrl>& files, std::optional<ProjectID> project);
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
    // The keys come to the panels, unless the query field has them: typing
    // that switched the area goes on in the field.
    void takeKeyboard();
    // The keys go into the query field, its text chosen.
    void focusSearch();
    // The coverage sheet's moments left included become stacks; nothing
    // while none is.
    void makeStacks();
    // The project the window works in, none before the projects are read.
    std::optional<Project> currentProject() const;
    // Whether the search spans this project or every project in search.
    SearchFocus searchFocus() const;
    // The stack drawer is open.
    bool drawerExpanded() const;
    // The context the keymap reads a key in now: the stack's only while the
    // drawer is open.
    KeyContext keyContext() const;
    // Runs the action for the chord; false when it did not apply. The menus
    // that run actions call it with a key event made for the chord.
    bool performKeyAction(const std::string& actionID, const KeyChord& chord, const QKeyEvent& event);
    // The story area lays the same work area out around the coverage sheet.
    void setStoryMode(bool story);
    // The keyboard shortcuts editor's sheet.
    void editShortcuts();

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
    // Whether the coverage sheet has a moment included to make stacks of,
    // told as that changes.
    void setOnMakeStacksPossible(std::function<void(bool possible)> told);

    // The browse mode: the browse modes' flow switches it itself.
    Browse browse() const;
    void setBrowse(Browse browse) override;
    // Starts from the "resultUnit" default; a change is stored there and
    // told, setting the unit it has does nothing at all.
    ResultUnit resultUnit() const override { return resultUnit_; }
    void setResultUnit(ResultUnit unit);

    // The keyboard.
    void setFocus(Focus focus) override;
    using QWidget::setFocus;
    // Shows which panel has the keyboard.
    void syncKeyboardFocus() override;

    // Writes the work area's one status line, the drawer's trailing label.
    void showStatus(const QString& text) override;
    void holdStatus(const QString& text, double seconds) override;
    // Looks up the matches of the results in other projects and shows them
    // under the grid; a newer lookup drops an older one's answer.
    void showElsewhere(const std::string& text, const SearchScope& scope,
                       const std::vector<ShotResult>& results) override;

    void closeCompletions() override;

    // A forced search once the search flow is there.
    void runSearch(bool force) override;
    // The grid's badges of shots that are in a stack of the drawer.
    void refreshStacked() override;
    // A work area standing alone, as the flows' tests build it, is handed
    // its projects: it reads none itself and refreshes on no index change.
    bool inMainWindow() const override;
    KeyView& view() override { return *this; }
    const KeyView& view() const override { return *this; }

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
    void installClickMonitor();
    // Gives the keyboard back to the panels when a click lands outside the
    // query field while it is being typed in.
    void closeCompletionsOnOutsideClick(const QWindow* clickedWindow, QPoint at);
    void wireKeys();
    bool moveInList(const KeyChord& chord);

    void installHandlers();
    // What follows the one refresh after a burst of index changes: the
    // search, the labels and the coverage sheet read again.
    void refreshAfterIndexChange();
    MainViewKeys::LaterFlows laterFlows();

    QObject* clickMonitor_ = nullptr;
    std::uint64_t elsewhereLookup_ = 0;
    bool appeared_ = false;
    ResultUnit resultUnit_ = ResultUnit::moments;
};

} // namespace tarnix
