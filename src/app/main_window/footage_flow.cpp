/*
 * Brings footage into projects, either from files and folders the person picks or drops, or from a
 * whole drive through an archive page. An import goes from runAdd through afterPainting and
 * afterFirstLoad to startAdd, which runs the command on the studio, then updates the projects, the
 * status and the import line. Imports whose files are still arriving are remembered in arriving_,
 * and importGrew tells of their later growth. Callbacks that may outlast the flow hold a QPointer
 * to it and do nothing once it is gone.
 */
#include "app/main_window/footage_flow.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "app/drawer/drawer_controller.h"
#include "app/kit/file_panel.h"
#include "app/kit/status_line.h"
#include "app/labels/labels_flow.h"
#include "app/library/archive_page.h"
#include "app/library/import_line.h"
#include "app/library/library_destination.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "core/footage/followed_folders.h"
#include "core/footage/move_clips.h"
#include "core/labels/label_commands.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_naming.h"

namespace tarnix {

namespace {

// Results and errors stay this long; work under way until it is replaced.
constexpr double resultHold = 8;
constexpr double workHold = 600;
constexpr double importLineHold = 20;
const QString separator = " · ";
const QString stillArriving = "more files are still arriving";

// For example, "/media/card/" has no filename, so its parent path "/media/card" is used and gives
// "card". The bare root "/" gives an empty text.
QString lastComponent(const std::filesystem::path& path) {
    // A folder given with its closing slash is still named by its last part.
    const std::filesystem::path name = path.has_filename() ? path.filename() : path.parent_path().filename();
    return QString::fromStdString(name.string());
}

QString clips(std::int64_t count) { return QString::number(count) + " clip" + (count == 1 ? "" : "s"); }

} // namespace

QString importSubject(const std::vector<std::filesystem::path>& paths) {
    if (paths.size() == 1) return lastComponent(paths.front());
    return QString::number(paths.size()) + " folders";
}

QString skippedListText(const std::map<std::string, std::int64_t>& skipped) {
    std::vector<std::pair<std::string, std::int64_t>> kinds(skipped.begin(), skipped.end());
    // The map hands the kinds over in alphabetical order, and the stable sort keeps that order
    // among equal counts. With arw 2, jpg 5 and txt 2 the text is "5 JPG files, 2 ARW files, 2 TXT
    // files".
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList entries;
    for (const auto& [extension, count] : kinds)
        entries << QString::number(count) + " " + QString::fromStdString(extension).toUpper() + " file" +
                       (count == 1 ? "" : "s");
    return entries.join(", ");
}

// Lists everything that happened, unlike importLineText, which picks one outcome. Three clips
// added, one relinked and two jpg files skipped give "added 3 clips, relinked 1 clip, skipped 2
// JPG files".
QString importStatusText(const MediaImport& result, const std::vector<std::filesystem::path>& paths) {
    const QString subject = importSubject(paths);
    const QString skipped = skippedListText(result.skipped);
    QStringList parts;
    if (!result.added.empty()) parts << "added " + clips(std::int64_t(result.added.size()));
    if (result.relinked > 0) parts << "relinked " + clips(result.relinked);
    if (result.found > 0) parts << "found " + clips(result.found) + " on this drive";
    const QString arriving = result.stillArriving ? ", " + stillArriving : QString();
    // With nothing added, relinked or found, the skipped files decide the wording: none means
    // there was nothing new, some means there were files but none that could be read.
    if (parts.isEmpty())
        return (skipped.isEmpty() ? "no new footage in " + subject
                                  : "no footage Tarnix can read in " + subject + " (" + skipped + ")") +
               arriving;
    return parts.join(", ") + (skipped.isEmpty() ? QString() : ", skipped " + skipped) + arriving;
}

// Names a single outcome, the first that applies: copied from a package, added, found, relinked.
// Four clips found and two relinked read "4 clips found on this drive", without the relinked ones.
// Counts are written in the person's locale, so large ones may carry group separators.
QString importLineText(const MediaImport& result) {
    const auto counted = [](std::int64_t count, const QString& what) {
        return QLocale().toString(qlonglong(count)) + " clip" + (count == 1 ? "" : "s") + " " + what;
    };
    QString text = result.project ? QString::fromStdString(result.project->name) : QString();
    if (result.fromPackage)
        text += separator + "copied from " + QString::fromStdString(*result.fromPackage);
    else if (!result.added.empty())
        text += separator + counted(std::int64_t(result.added.size()), "added");
    else if (result.found < 1)
        text += separator + counted(result.relinked, "relinked");
    else
        text += separator + counted(result.found, "found on this drive");
    const QString skipped = skippedListText(result.skipped);
    if (!skipped.isEmpty()) text += separator + skipped + " skipped";
    if (result.stillArriving) text += separator + stillArriving;
    return text;
}

FootageFlow::FootageFlow(StudioLink& studio, Pieces pieces, MainViewProjects& projects, MainViewKeys& keys,
                         WorkSurface& surface)
    : QObject(&surface.view()),
      addMediaCommand([](Studio& studio, const Paths& paths, std::optional<ProjectID> project) {
          return tarnix::addMedia(studio, paths, project);
      }),
      proposeCommand([](Studio& studio, const std::filesystem::path& root) { return proposeProjects(studio, root); }),
      studio_(studio), pieces_(pieces), projects_(projects), surface_(surface) {
    // The waiting work is moved out before any of it runs, so work that queues more through
    // afterFirstLoad does not change the list being walked. The clear leaves the member surely
    // empty after the move.
    projects_.didLoad.listen(*this, [this] {
        const std::vector<std::function<void()>> waiting = std::move(afterLoad_);
        afterLoad_.clear();
        for (const std::function<void()>& then : waiting) then();
    });
    // Files dropped on the work area, or on its empty story, come here.
    if (!surface_.view().onDrop)
        surface_.view().onDrop = [self = QPointer(this)](const QList<QUrl>& urls) {
            if (self) self->addMediaURLs(urls);
        };
    studio_.fanout().grownImports.listen(*this, [this](const MediaImport& grown) { importGrew(grown); });
    keys.setActionHandler("media.add", [self = QPointer(this)](const KeyChord&, const QKeyEvent&) {
        if (self) self->addMedia();
        return true;
    });
}

FootageFlow::~FootageFlow() {
    // The library may host the page; freeing it takes it out of there too.
    delete archivePage_.data();
}

AddArchivePage* FootageFlow::archivePage() const { return archivePage_.data(); }

bool FootageFlow::answers(std::string_view selector) const {
    return selector == "addMedia" || selector == "addArchive";
}

// Whatever is not "addMedia" is taken as the archive action, so call this only with a selector
// that answers accepts.
void FootageFlow::perform(std::string_view selector, QAction&) {
    if (selector == "addMedia")
        addMedia();
    else
        addArchive();
}

void FootageFlow::status(const QString& text, double seconds) { surface_.holdStatus(text, seconds); }

// Runs the work before returning, not later from the event loop. The text is held for up to
// workHold seconds, so the work has to end in a status of its own, on failure too, or the person
// goes on reading that it is under way.
void FootageFlow::afterPainting(const QString& text, std::function<void()> work) {
    status(text, workHold);
    // Painted now, before the command can keep the studio busy: whatever
    // the command costs, the person already reads what it is doing.
    if (pieces_.drawer != nullptr && pieces_.drawer->views.trailingLabel->isVisible())
        pieces_.drawer->views.trailingLabel->repaint();
    work();
}

void FootageFlow::addMedia(std::optional<ProjectID> project) {
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = "Choose a folder of footage.";
    panel.remembers = "footageFolder";
    panel.nearVideos = true;
    panel.files = true;
    panel.folders = true;
    panel.multiple = true;
    panel.window = surface_.view().window();
    // A cancelled panel answers with nothing and leaves everything as it was.
    FilePanel::run(panel, [self = QPointer(this), project](const std::optional<QStringList>& chosen) {
        if (!self || !chosen || chosen->isEmpty()) return;
        Paths paths;
        for (const QString& path : *chosen) paths.emplace_back(path.toStdString());
        self->runAdd(std::move(paths), project);
    });
}

void FootageFlow::addMediaURLs(Paths paths, std::optional<ProjectID> project) {
    if (paths.empty()) return;
    runAdd(std::move(paths), project);
}

// Addresses that are not local files are dropped. If none remain, the overload for paths returns
// at once and no status is shown.
void FootageFlow::addMediaURLs(const QList<QUrl>& urls, std::optional<ProjectID> project) {
    Paths paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
    addMediaURLs(std::move(paths), project);
}

// Runs the work at once when the projects are loaded, else queues it until didLoad. Only the first
// to queue starts the load; those that follow find the list longer than one and just wait, so two
// quick drops cause one load and then run in the order they came.
void FootageFlow::afterFirstLoad(std::function<void()> then) {
    if (projects_.loaded) return then();
    afterLoad_.push_back(std::move(then));
    if (afterLoad_.size() > 1) return;
    projects_.load();
}

void FootageFlow::runAdd(Paths paths, std::optional<ProjectID> project) {
    // Taken before the paths are moved into the closure below.
    const QString subject = importSubject(paths);
    afterPainting("adding " + subject + "…", [this, paths = std::move(paths), project] {
        // An import made before the first load would have its project
        // replaced by the one that load chooses.
        afterFirstLoad([this, paths, project] { startAdd(paths, project); });
    });
}

// The command, paths and project are copied into the studio's closure, so it reads nothing from
// the flow while it runs. On failure the sentence replaces the "adding" text and neither projects
// nor import line change.
void FootageFlow::startAdd(const Paths& paths, std::optional<ProjectID> project) {
    studio_.call(
        *this, [command = addMediaCommand, paths, project](Studio& studio) { return command(studio, paths, project); },
        [this, paths](MediaImport result) {
            if (result.project) projects_.setCurrent(*result.project);
            // The search runs only once the refreshed projects are in, so that it looks at the
            // project as it is after the import.
            projects_.refresh([self = QPointer(this)] {
                if (self) self->surface_.runSearch(true);
            });
            status(importStatusText(result, paths), resultHold);
            // Remembers which arrivals to follow, or forgets an earlier import's when this one is
            // complete. From here on, importGrew ignores growth of any other arrivals.
            arriving_ = result.stillArriving ? std::optional(result.arrivals) : std::nullopt;
            tellImport(result);
        },
        [this](const QString& sentence) { status(sentence, resultHold); });
}

// An import without a project or with nothing in it gets no line. Only one that added clips asks
// the studio about label packs, since labels are offered for new clips alone and only while the
// person has not been asked yet.
void FootageFlow::tellImport(const MediaImport& result) {
    if (!result.project || result.isEmpty()) return;
    if (result.added.empty()) return showImportResult(result, false);
    studio_.call(
        *this, [](Studio& studio) { return askedPacks(studio); },
        [this, result](bool asked) { showImportResult(result, !asked); },
        // Not knowing counts as asked.
        [this, result](const QString&) { showImportResult(result, false); });
}

// Each button depends on the result by itself. An import that matched an earlier shoot, added
// clips and came from one folder offers Rename, New Project and Follow Folder, with Choose Labels
// before them if offered.
void FootageFlow::showImportResult(const MediaImport& result, bool offerLabels) {
    if (!result.project || result.isEmpty()) return;
    const Project project = *result.project;
    const QPointer<FootageFlow> self(this);
    std::vector<ImportLine::Action> buttons;
    if (offerLabels)
        buttons.emplace_back("Choose Labels…", [self] {
            if (self && self->pieces_.labels) self->pieces_.labels->chooseLabels();
        });
    if (result.createdProject || result.matchedShoot)
        buttons.emplace_back("Rename", [self, project] {
            if (self && self->pieces_.onWantsRename) self->pieces_.onWantsRename(project);
        });
    if (result.matchedShoot && !result.added.empty())
        buttons.emplace_back("New Project", [self, result] {
            if (self) self->newProjectFromImport(result);
        });
    if (result.folder)
        buttons.emplace_back("Follow Folder", [self, project, folder = *result.folder] {
            if (self) self->followFolder(project, folder);
        });
    // While files are still arriving the line gets the long hold, so it is there until the next
    // growth replaces it; a finished import's line goes after importLineHold.
    pieces_.importLine->show(importLineText(result), std::move(buttons),
                             result.stillArriving ? workHold : importLineHold);
}

void FootageFlow::importGrew(const MediaImport& grown) {
    // A look the last run left has no window behind it: this one tells it
    // while no import of its own is still under way.
    if (grown.resumed && !arriving_) arriving_ = grown.arrivals;
    // An empty arriving_ never equals an arrivals value, so growth that is not resumed is also
    // ignored when no import is being followed.
    if (arriving_ != grown.arrivals) return;
    // The last growth ends the following, but is still told below.
    if (!grown.stillArriving) arriving_.reset();
    projects_.refresh();
    tellImport(grown);
}

// Moves only the clips this import added; relinked and found ones stay in their project. The name
// is made from the folder, if there is one, and the recording dates of those clips that have one.
void FootageFlow::newProjectFromImport(const MediaImport& result) {
    std::vector<std::string> folders;
    if (result.folder) folders.push_back(lastComponent(*result.folder).toStdString());
    std::vector<Date> dates;
    std::vector<ClipID> ids;
    for (const Clip& clip : result.added) {
        ids.push_back(clip.id);
        if (clip.recordedAt) dates.push_back(*clip.recordedAt);
    }
    const std::string name = ShootNaming::name(folders, dates, Date::now(), UserCalendar::current());
    studio_.call(
        *this, [ids, name](Studio& studio) { return moveClipsToNewProject(studio, ids, name); },
        [this](Project made) {
            // The new project can only be found in the list after the refresh. If it is not there
            // the current project stays, but the rename is asked for either way.
            projects_.refresh([self = QPointer(this), made] {
                if (!self) return;
                MainViewProjects& projects = self->projects_;
                const auto found = std::find_if(projects.all().begin(), projects.all().end(),
                                                [&](const Project& p) { return p.id == made.id; });
                if (found != projects.all().end()) projects.makeCurrent(*found);
                if (self->pieces_.onWantsRename) self->pieces_.onWantsRename(made);
            });
        },
        [this](const QString& sentence) { status(sentence, resultHold); });
}

void FootageFlow::followFolder(const Project& project, const std::filesystem::path& folder) {
    // Composed now, so the closure for the answer needs neither the project nor the folder.
    const QString follows = QString::fromStdString(project.name) + " follows " + lastComponent(folder);
    studio_.call(
        *this, [id = project.id, folder](Studio& studio) { setProjectFolder(studio, id, folder, true); },
        [this, follows] { status(follows, resultHold); },
        // A folder that is not followed must not read as followed.
        [this](const QString& sentence) { status(sentence, resultHold); });
}

void FootageFlow::addArchive() {
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = "Choose a drive or folder.";
    panel.prompt = "Look";
    panel.nearVideos = true;
    panel.files = false;
    panel.folders = true;
    panel.multiple = false;
    panel.window = surface_.view().window();
    FilePanel::run(panel, [self = QPointer(this)](const std::optional<QStringList>& chosen) {
        if (!self || !chosen || chosen->isEmpty()) return;
        const std::filesystem::path root = chosen->front().toStdString();
        self->afterPainting("looking at " + lastComponent(root) + "…", [self, root] {
            self->studio_.call(
                *self, [command = self->proposeCommand, root](Studio& studio) { return command(studio, root); },
                [self](ArchiveProposal proposal) {
                    // Clears the "looking at" text, which would otherwise stay beside the page.
                    self->status({}, resultHold);
                    self->showArchivePage(std::move(proposal));
                },
                [self](const QString& sentence) { self->status(sentence, resultHold); });
        });
    });
}

void FootageFlow::showArchivePage(ArchiveProposal proposal) {
    // Read before the proposal is moved into the page.
    const QString archive = lastComponent(proposal.root);
    auto* page = new AddArchivePage(studio_, std::move(proposal));
    // The page has no parent yet, so it is kept hidden until something takes it in.
    page->hide();
    const QPointer<FootageFlow> self(this);
    const QPointer<AddArchivePage> made(page);
    page->onAdded = [self](const std::vector<Project>& added) {
        if (!self) return;
        self->projects_.refresh();
        const auto count = static_cast<std::int64_t>(added.size());
        self->status("added " + QString::number(count) + " project" + (count == 1 ? "" : "s"), resultHold);
    };
    page->onDone = [self, made] {
        // A page that was replaced may still finish; comparing it with the current one keeps it
        // from closing its successor.
        if (!self || self->archivePage_ != made) return;
        AddArchivePage* finished = self->archivePage_.data();
        // Emptied before the callback, so archivePage() already answers null to whoever reacts to
        // the change.
        self->archivePage_ = nullptr;
        if (self->pieces_.onArchiveChanged) self->pieces_.onArchiveChanged(std::nullopt);
        // Freed once the click that finished it has returned.
        if (finished != nullptr) finished->deleteLater();
    };
    // The earlier page is released before its pointer is overwritten, and through deleteLater, as
    // its own code may still be running.
    if (AddArchivePage* earlier = archivePage_.data()) earlier->deleteLater();
    // Set before the callbacks below, so that archivePage() gives the new page when they lead the
    // library to it.
    archivePage_ = page;
    if (pieces_.onArchiveChanged) pieces_.onArchiveChanged(archive);
    if (pieces_.onWantsLibrary) pieces_.onWantsLibrary(LibraryDestination::archive());
}

} // namespace tarnix
