#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/search/project_status.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/index_event.h"
#include "core/packages/package_commands.h"
#include "domain/base/id.h"
#include "domain/footage/drive.h"
#include "domain/projects/package_record.h"
#include "domain/projects/project.h"
#include "domain/projects/project_folder.h"
#include "domain/time/shoot_span.h"

class QAction;
class QMenu;

namespace tarnix {

class ScopeHost;
class StudioLink;

// The main window's keeper of what it knows of every project of the studio.
// Fed after every reload of the projects, it answers the facts beside a
// project's row (its drive, whether its drives are away, its status), builds
// a project's command menu anew on each request, whose commands its host
// carries out, and fetches in the background which projects have clips whose
// indexing failed. On the GUI thread.
class ScopeController final : public QObject {
public:
    // What the window read about the projects beyond their summaries.
    struct Facts {
        std::unordered_map<ProjectID, ShootSpan> spans;
        std::unordered_map<ProjectID, std::vector<Drive>> drives;
        std::unordered_map<ProjectID, PackageUpdate> updates;
        std::unordered_map<ProjectID, std::vector<ProjectFolder>> folders;
        std::unordered_map<ProjectID, PackageRecord> packages;
    };

    explicit ScopeController(ScopeHost& host, QObject* parent = nullptr);

    std::vector<Project> projects;
    std::unordered_map<ProjectID, ProjectSummary> summaries;
    Facts facts;
    std::optional<IndexProgress> indexing;

    // For fetching the failed clips; none fetches nothing.
    StudioLink* studio = nullptr;
    // The failed clips of each project, as last fetched.
    std::unordered_map<ProjectID, std::vector<ClipFailure>> failed;

    // Takes the window's newest knowledge and fetches the failed clips of
    // the projects that report failures; lists of projects that no longer
    // do go at once.
    void update(std::vector<Project> projects, std::unordered_map<ProjectID, ProjectSummary> summaries, Facts facts,
                std::optional<IndexProgress> indexing);

    // Nothing for a project not among `projects`.
    std::optional<ProjectFacts> makeFacts(ProjectID project) const;
    ProjectStatus projectStatus(const Project& project, const ProjectSummary& summary) const;
    // The drives a project lives on, the start-up disk left out: "" for
    // none, "A001" for one, "A001 +2" for three.
    QString driveText(ProjectID project) const;

    // A new menu of the project's commands; nothing for a project not among
    // `projects`.
    std::unique_ptr<QMenu> projectMenu(ProjectID project);

    // At most this many projects to merge into.
    static constexpr std::size_t mergeTargets = 20;

private:
    // What the menu's items do with what they carry: a project, a folder,
    // or the two projects of a merge. Anything else does nothing.
    void menuCurrent(const QAction& item);
    void menuAddMedia(const QAction& item);
    void menuUpdate(const QAction& item);
    void menuFollow(const QAction& item);
    void menuMerge(const QAction& item);
    void menuPublish(const QAction& item);
    void menuReindex(const QAction& item);
    void menuReindexAudio(const QAction& item);
    void menuRelabel(const QAction& item);
    void menuShowFailed(const QAction& item);
    void menuDelete(const QAction& item);

    const Project* find(ProjectID project) const;
    void fetchFailed(const std::vector<ProjectID>& projects);

    ScopeHost& host_;
};

} // namespace tarnix
