#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/library/library_destination.h"
#include "app/library/project_list_controller.h"
#include "app/link/studio_link.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"

class QMenu;
class QSplitter;

namespace tarnix {

enum class Area;
class LibraryPage;
class LibrarySidebar;

// The library area of a main window: the sidebar of places, the project
// list and the page of what is chosen, side by side in a split saved under
// "LibrarySplit". It reads what the three show in one reload, collapses the
// sidebar by itself in a window narrower than 1250 pixels (remembering in
// "librarySidebarHiddenForWidth" that the collapse was its own), and steers
// the library for the main window and the menus. On the GUI thread.
class LibraryViewController final : public QWidget {
public:
    explicit LibraryViewController(StudioLink& studio, QWidget* parent = nullptr);
    ~LibraryViewController() override;

    StudioLink& studio;
    // What the library asks of the main window, which sets them; while one
    // is unset, what would call it does nothing.
    struct Hooks {
        std::function<void(ProjectID, Area)> onOpenProject;
        std::function<void(ProjectID, const QString&)> onSearchProject;
        // The project's command menu, taken over by the list.
        std::function<QMenu*(ProjectID)> projectCommands;
        // What a project's row shows beside its name: drive, away, status.
        std::function<std::optional<ProjectFacts>(ProjectID)> projectFacts;
        std::function<void(ProjectID, bool)> onPickProject;
        std::function<void(ProjectID, const QString&)> onRenameProject;
        std::function<void(ProjectID)> onDeleteProject;
        // Files dropped on a project's row go to it; on an empty page, to no
        // particular project.
        std::function<void(const QList<QUrl>&, std::optional<ProjectID>)> onDropMedia;
        // The page to host for people, labels, rules and an archive.
        std::function<QWidget*(const LibraryDestination&)> organizePage;
    };
    Hooks hooks;

    LibrarySidebar& sidebar;
    ProjectListController& list;
    LibraryPage& page;
    QSplitter* const split;
    LibraryDestination destination = LibraryDestination::projects();
    // The window's width at the last look; none before the first.
    std::optional<int> lastWidth;

    // Reads the projects, their spans and summaries and the current project,
    // shows them; then the drives, the studio's summary and the failed clips
    // for the sidebar. Failed readings read as empty.
    void reload();
    void show(const LibraryDestination& destination);
    // Chooses the destination in the sidebar and shows it.
    void pick(const LibraryDestination& destination);
    void showStudio();
    void showIndexing();
    // The indexing page with its "Failed" filter on.
    void showFailedClips();
    void setArchive(const std::optional<QString>& name);
    // Shows the projects, then on the next turn edits the project's name in
    // its row.
    void beginRename(ProjectID project);
    void focusProjects();
    void filterProjects(const QString& text);
    // The poster of a project, answered on the GUI thread: a frame of the
    // middle picture clip, at a third of its length.
    void projectPoster(ProjectID project, ProjectListController::PosterDone done);

    bool sidebarCollapsed() const;
    void setSidebarCollapsed(bool collapsed);
    bool listCollapsed() const;
    // Applies the 1250-pixel rule for the window's width.
    void windowWidthChanged(int width);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectChildren();
    void saveSplit() const;
    void restoreSplit();

    QWidget* watchedWindow_ = nullptr;
    // A rename asked for before the list had the project: the next reload
    // starts it.
    std::optional<ProjectID> pendingRename_;
    int sidebarWidth_ = 220;
};

// The clip a project's poster comes from: of its video and photo clips in
// recording order (undated first, then by id), the middle one, the later of
// two; none without such clips. A clip the indexer could not read gives no
// picture and is left out.
std::optional<Clip> posterClip(std::vector<Clip> clips);

} // namespace tarnix
