#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/kit/alert.h"
#include "app/kit/responder_chain.h"
#include "app/pieces/speech_language_host.h"
#include "app/search/scope_host.h"
#include "core/indexing/reindexing.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/projects/project.h"

namespace tarnix {

class DrawerController;
class FootageFlow;
class MainViewKeys;
class MainViewMaximize;
class MainViewProjects;
class MainViewState;
class QueryField;
class ResultsGridController;
class SpeechLanguageMenu;
class StudioLink;
class WorkSurface;

// What the work area does with a project and with the window's footage:
// the project menu's commands (rename, merge, follow a folder, bring in a
// package update, reindex, relabel, delete), New Project, relinking clips
// that no longer open, publishing a project's package, showing the chosen
// shot's file and moving the keys into the search field. It answers the
// menu items "newProject", "relinkMedia", "revealInFinder", "focusSearch"
// and "toggleMaximized", never disabling them, and is the scope's host.
// Results are one line on the work area's status line. Owned by its work
// area; on the GUI thread.
class ProjectCommands final : public QObject, public Responder, public ScopeHost, private SpeechLanguageHost {
public:
    // What the commands use of the work area, each a slot of its own, empty
    // until the work area or the window fills it.
    struct Pieces {
        // Where the chosen shot is shown from: the drawer's selected item
        // while the stack has the keys, else the grid's chosen result; the
        // drawer's trailing label is the status line, painted before a long
        // command.
        DrawerController* const& drawer;
        ResultsGridController* const& grid;
        // Where the search key moves the keys.
        QueryField* const& queryField;
        // Adds footage into a project.
        FootageFlow* const& footage;
        // Told to show the failed clips, and of a project to rename.
        const std::function<void()>& onShowFailedClips;
        const std::function<void(const Project&)>& onWantsRename;
    };

    ProjectCommands(StudioLink& studio, Pieces pieces, const MainViewState& state, MainViewProjects& projects,
                    MainViewKeys& keys, MainViewMaximize& maximize, WorkSurface& surface);
    ~ProjectCommands() override;

    // Asks the questions before a delete, a reindex and publishing over
    // another's package; tests answer in its place.
    AlertHook alert = runModalAlert;
    // The day New Project is named after.
    std::function<Date()> today = [] { return Date::now(); };
    // Each project's "Speech Language" submenu, made when first asked for
    // and kept for the window's life.
    std::unordered_map<ProjectID, SpeechLanguageMenu*> speechLanguageMenus;

    // A project named after today, made current and opened for renaming
    // in the library.
    void createProject();
    void renameProject(ProjectID project, const QString& name);
    void makeCurrent(ProjectID project) override;
    void addMedia(ProjectID project) override;
    // The files dropped on a project go into it, made current first.
    void dropMedia(const QList<QUrl>& files, ProjectID project);
    void mergeProject(ProjectID from, ProjectID into) override;
    void followFolder(ProjectID project, const std::string& folder, bool follow) override;
    void updateFromPackage(ProjectID project) override;
    SpeechLanguageMenu* speechLanguageMenu(ProjectID project) override;
    void reindexProjectAudio(ProjectID project) override;
    void relabelProjectShots(ProjectID project) override;
    // Asks first; Return cancels.
    void confirmDeleteProject(const Project& project);
    void askToDelete(ProjectID project) override;
    void deleteProject(ProjectID project);
    // The window above shows the indexing page's failed clips.
    void showFailedClips() override;

    // Asks for the folders of clips that no longer open and tells how many
    // read again.
    void relinkMedia();
    // Asks first; Return cancels.
    void reindexProject(const Project& project);
    void askToReindex(ProjectID project) override;
    // Says nothing unless an indexer kept some clips busy.
    void showReindexSummary(const Reindexed& reindexed, const QString& label);

    // Asks for the footage folder and publishes the project's package there.
    void publishProject(ProjectID project) override;
    void publishPackage(ProjectID project, const QString& folder, bool includingFaces, bool replacingOthers);
    void revealInFinder();
    void focusSearch();

    bool answers(std::string_view selector) const override;
    void perform(std::string_view selector, QAction& item) override;

private:
    // Speech menus ask over the window, and a change that queued clips
    // again says so when an indexer kept some busy.
    QWidget* questionWindow() override;
    void speechLanguageChanged(std::optional<ProjectID> level, const std::optional<Reindexed>& requeued) override;

    void installKeys();
    // Adding into a project makes it current first; the adding itself is
    // the footage flow's.
    FootageFlow* footageInto(ProjectID project);
    // The loaded project of that id, if the window still has it.
    std::optional<Project> withProject(ProjectID project) const;
    // The window a sheet goes over; none while the work area stands alone.
    QWidget* sheetWindow() const;
    // The held status of results and errors.
    void showResult(const QString& text, double seconds = 8);
    // Looks for the clips that no longer open in the chosen folders.
    void relinkFolders(const QStringList& chosen);

    StudioLink& studio_;
    Pieces pieces_;
    const MainViewState& state_;
    MainViewProjects& projects_;
    MainViewKeys& keys_;
    MainViewMaximize& maximize_;
    WorkSurface& surface_;
};

} // namespace tarnix
