#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/responder_chain.h"
#include "core/footage/add_media.h"
#include "core/footage/archive_proposals.h"
#include "domain/base/id.h"

namespace tarnix {

class AddArchivePage;
class DrawerController;
class ImportLine;
class LabelsFlow;
class MainViewKeys;
class MainViewProjects;
class StudioLink;
class WorkSurface;
struct LibraryDestination;

// The work area's way of bringing footage in: the "addMedia" and
// "addArchive" items with their open panels, the files that arrive from
// drops and from the system, the status and import line that report an
// import, and the archive page while an archive is open. Owned by its main
// view, whose answers it holds weakly. On the GUI thread.
class FootageFlow final : public QObject, public Responder {
public:
    using Paths = std::vector<std::filesystem::path>;

    // What the flow uses of the work area, each a slot of its own, empty
    // until the work area or the window fills it.
    struct Pieces {
        // The status line is the drawer's trailing label, painted before a
        // long command; the import line reports an import.
        DrawerController* const& drawer;
        ImportLine* const& importLine;
        // The labels page's flow, made when the library first shows it,
        // chooses the labels an import offers.
        const std::unique_ptr<LabelsFlow>& labels;
        // Told of a project to rename, of the archive open or none, and of
        // the library page to show.
        const std::function<void(const Project&)>& onWantsRename;
        const std::function<void(const std::optional<QString>& archive)>& onArchiveChanged;
        const std::function<void(const LibraryDestination&)>& onWantsLibrary;
    };

    FootageFlow(StudioLink& studio, Pieces pieces, MainViewProjects& projects, MainViewKeys& keys,
                WorkSurface& surface);
    ~FootageFlow() override;

    // The commands the flow runs on the studio thread; tests put their own
    // in their place.
    std::function<MediaImport(Studio&, const Paths&, std::optional<ProjectID>)> addMediaCommand;
    std::function<ArchiveProposal(Studio&, const std::filesystem::path&)> proposeCommand;

    // The open panel of files and folders, then the add flow with what was
    // chosen, into the project or wherever the command puts it.
    void addMedia(std::optional<ProjectID> project = std::nullopt);
    // The add flow; an empty list does nothing at all.
    void addMediaURLs(Paths paths, std::optional<ProjectID> project = std::nullopt);
    // Local files of dropped or handed URLs; other URLs are left out.
    void addMediaURLs(const QList<QUrl>& urls, std::optional<ProjectID> project = std::nullopt);
    // The folder panel, then the proposal of the folder's shoots.
    void addArchive();
    void showArchivePage(ArchiveProposal proposal);
    // Fills the import line; an import without a project, or an empty one,
    // leaves it as it was. While files still arrive it stays until the
    // import grown by them replaces it.
    void showImportResult(const MediaImport& result, bool offerLabels);

    // The archive page now open in the library, none when there is none.
    AddArchivePage* archivePage() const;

    bool answers(std::string_view selector) const override;
    void perform(std::string_view selector, QAction& item) override;

private:
    void runAdd(Paths paths, std::optional<ProjectID> project);
    void startAdd(const Paths& paths, std::optional<ProjectID> project);
    // The import line for an import, offering labels while none were
    // chosen for the studio yet.
    void tellImport(const MediaImport& result);
    // Runs `then` once the view has read its projects the first time,
    // starting that reading when it has not begun.
    void afterFirstLoad(std::function<void()> then);
    // The flow's latest import, grown by the files that arrived since: it
    // takes the line, which says more are coming until its look ends. Any
    // other import's growth is not this flow's to tell, but for a look the
    // last run left, taken up while this flow awaits none of its own.
    void importGrew(const MediaImport& grown);
    void newProjectFromImport(const MediaImport& result);
    void followFolder(const Project& project, const std::filesystem::path& folder);
    void status(const QString& text, double seconds);
    // Shows the status, paints it, and then runs `work`: a long command
    // starts only once the person can read what it is doing.
    void afterPainting(const QString& text, std::function<void()> work);

    StudioLink& studio_;
    Pieces pieces_;
    MainViewProjects& projects_;
    WorkSurface& surface_;
    QPointer<AddArchivePage> archivePage_;
    std::vector<std::function<void()>> afterLoad_;
    // The walk still to come of the latest import, while files arrive.
    std::optional<std::int64_t> arriving_;
};

// "added 12 clips, skipped 2 XML files", "no new footage in A001": the
// status of an import of those paths.
QString importStatusText(const MediaImport& result, const std::vector<std::filesystem::path>& paths);
// "Day 1 · 12 clips added · 2 XML files skipped": the import line's text.
QString importLineText(const MediaImport& result);
// "4 LRF files, 1 THM file": the skipped types, most files first.
QString skippedListText(const std::map<std::string, std::int64_t>& skipped);
// What an import names its paths by: the one path's last component, else
// how many paths it had, as folders.
QString importSubject(const std::vector<std::filesystem::path>& paths);

} // namespace tarnix
