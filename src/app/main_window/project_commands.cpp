/*
 * Runs the project commands that keys, menu actions and project menus start. Most follow one path:
 * the project is looked up by id in the loaded list, the work goes to the studio through
 * studio_.call, and the answer refreshes the projects or holds a sentence in the status line.
 * Where a search must follow, it is passed to the refresh as its continuation. Reindexing and
 * deleting ask first, and need a window to ask in.
 */
#include "app/main_window/project_commands.h"

#include <QAction>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/kit/library_readings.h"
#include "app/kit/locale_text.h"
#include "app/kit/project_titles.h"
#include "app/link/studio_link.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_maximize.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "app/pieces/speech_language_menu.h"
#include "core/footage/followed_folders.h"
#include "core/footage/merge_projects.h"
#include "core/labels/label_commands.h"
#include "core/packages/package_commands.h"
#include "core/studio/project_commands.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_naming.h"

namespace tarnix {

namespace {

// Gives "1 clip", "0 clips" and "3 clips"; the noun must be one that takes a plain s.
QString counted(std::int64_t count, const QString& noun) {
    return localeCount(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

// The key view is the QObject parent and deletes this object with itself. The keys are installed
// last, when the members their handlers use are set.
ProjectCommands::ProjectCommands(StudioLink& studio, Pieces pieces, const MainViewState& state,
                                 MainViewProjects& projects, MainViewKeys& keys, MainViewMaximize& maximize,
                                 WorkSurface& surface)
    : QObject(&surface.view()), studio_(studio), pieces_(pieces), state_(state), projects_(projects), keys_(keys),
      maximize_(maximize), surface_(surface) {
    installKeys();
}

ProjectCommands::~ProjectCommands() = default;

void ProjectCommands::installKeys() {
    const QPointer<ProjectCommands> self(this);
    // Turns a member function into a key handler. The handlers are handed to keys_ and may be
    // called after this object is gone, so they test the guarded pointer and then answer false.
    // True means the command was started, not that it succeeded.
    const auto run = [self](void (ProjectCommands::*operation)()) {
        return [self, operation](const KeyChord&, const QKeyEvent&) {
            if (!self) return false;
            (self->*operation)();
            return true;
        };
    };
    keys_.setActionHandler("project.new", run(&ProjectCommands::createProject));
    keys_.setActionHandler("clip.reveal", run(&ProjectCommands::revealInFinder));
    keys_.setActionHandler("search.focus", run(&ProjectCommands::focusSearch));
    keys_.setActionHandler("window.fill", [self](const KeyChord&, const QKeyEvent&) {
        if (!self) return false;
        self->maximize_.toggle();
        return true;
    });
}

// This list and the branches of perform must name the same selectors: perform passes silently over
// one it does not know.
bool ProjectCommands::answers(std::string_view selector) const {
    return selector == "newProject" || selector == "relinkMedia" || selector == "revealInFinder" ||
           selector == "focusSearch" || selector == "toggleMaximized";
}

void ProjectCommands::perform(std::string_view selector, QAction&) {
    if (selector == "newProject")
        createProject();
    else if (selector == "relinkMedia")
        relinkMedia();
    else if (selector == "revealInFinder")
        revealInFinder();
    else if (selector == "focusSearch")
        focusSearch();
    else if (selector == "toggleMaximized")
        maximize_.toggle();
}

// The project becomes current before any footage goes into it, unless it is current already, which
// spares a needless switch. The result may be null, so callers test it.
FootageFlow* ProjectCommands::footageInto(ProjectID project) {
    if (const std::optional<Project> found = withProject(project); found && idOf(projects_.current) != found->id)
        projects_.makeCurrent(*found);
    return pieces_.footage;
}

void ProjectCommands::addMedia(ProjectID project) {
    if (FootageFlow* footage = footageInto(project)) footage->addMedia(project);
}

void ProjectCommands::dropMedia(const QList<QUrl>& files, ProjectID project) {
    if (FootageFlow* footage = footageInto(project)) footage->addMediaURLs(files, project);
}

void ProjectCommands::makeCurrent(ProjectID project) {
    if (const std::optional<Project> found = withProject(project)) projects_.makeCurrent(*found);
}

void ProjectCommands::askToReindex(ProjectID project) {
    if (const std::optional<Project> found = withProject(project)) reindexProject(*found);
}

void ProjectCommands::askToDelete(ProjectID project) {
    if (const std::optional<Project> found = withProject(project)) confirmDeleteProject(*found);
}

void ProjectCommands::showFailedClips() {
    if (pieces_.onShowFailedClips) pieces_.onShowFailedClips();
}

// Returns a copy, so the caller's project stays valid when a refresh replaces the loaded list. An
// id that is not loaded gives none, and the commands that ask or switch then do nothing.
std::optional<Project> ProjectCommands::withProject(ProjectID project) const {
    const std::vector<Project>& loaded = projects_.all();
    const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const Project& p) { return p.id == project; });
    return found == loaded.end() ? std::nullopt : std::optional<Project>(*found);
}

// A widget outside any window is its own window() in Qt. That case counts as no window here, and
// the questions that need a sheet are then not asked.
QWidget* ProjectCommands::sheetWindow() const {
    QWidget* top = surface_.view().window();
    return top != &surface_.view() ? top : nullptr;
}

void ProjectCommands::showResult(const QString& text, double seconds) { surface_.holdStatus(text, seconds); }

void ProjectCommands::createProject() {
    const Date now = today();
    const std::string name =
        ShootNaming::dateName({now}, now, UserCalendar::current()).value_or(std::string("New Project"));
    // The namespace is spelled out because the member function of the same name would hide the
    // studio's command; the rename and delete calls below need it for the same reason.
    studio_.call(
        *this, [name](Studio& studio) { return tarnix::createProject(studio, name, {}, false); },
        [this](Project made) {
            // The new project is made current before the refresh starts, and the search and the
            // renaming wait until it is done.
            projects_.setCurrent(made);
            projects_.refresh([this, made] {
                surface_.runSearch(true);
                if (pieces_.onWantsRename) pieces_.onWantsRename(made);
            });
        },
        // Nothing is shown and the current project stays.
        [](const QString&) {});
}

void ProjectCommands::renameProject(ProjectID project, const QString& name) {
    const auto refresh = [this] { projects_.refresh(); };
    // A failure shows as the old name in the refreshed menus.
    studio_.call(
        *this, [project, name = name.toStdString()](Studio& studio) { tarnix::renameProject(studio, project, name); },
        refresh, [refresh](const QString&) { refresh(); });
}

// The target is copied before the call, so it is at hand when the answer comes. Whether to switch
// is decided only then, because the current project may have changed meanwhile. Merging A into B
// with A current makes B current and searches again; with C current neither happens.
void ProjectCommands::mergeProject(ProjectID from, ProjectID into) {
    const std::optional<Project> target = withProject(into);
    studio_.call(
        *this, [from, into](Studio& studio) { mergeProjects(studio, {from}, into); },
        [this, from, into, target] {
            // One refresh: a second one started now would drop the first's
            // search.
            const bool switching = idOf(projects_.current) == std::optional<ProjectID>(from) && target;
            if (switching) projects_.setCurrent(target);
            projects_.refresh([this, into, switching] {
                if (switching) surface_.runSearch(true);
                // Looked up afresh, as the refresh may have brought a newer name than the copy
                // taken before the merge.
                const std::optional<Project> merged = withProject(into);
                showResult("merged into " + (merged ? QString::fromStdString(merged->name) : QString()));
            });
        },
        [this](const QString& sentence) { showResult(sentence); });
}

void ProjectCommands::followFolder(ProjectID project, const std::string& folder, bool follow) {
    studio_.call(
        *this, [project, folder, follow](Studio& studio) { setProjectFolder(studio, project, folder, follow); },
        [this] { projects_.refresh(); },
        // Said, where it used to pass in silence: the folder is not followed.
        [this](const QString& sentence) {
            showResult(sentence);
            projects_.refresh();
        });
}

void ProjectCommands::updateFromPackage(ProjectID project) {
    studio_.call(
        *this, [project](Studio& studio) { return updateProject(studio, project); },
        [this](std::int64_t copied) {
            projects_.refresh([this, copied] {
                // The search is started before the sentence is put up, and the sentence is held,
                // so that the search's own status does not wipe it out.
                surface_.runSearch(true);
                showResult("added " + counted(copied, "clip"));
            });
        },
        [this](const QString& sentence) { showResult(sentence); });
}

// One menu is made per project and the same pointer is returned from then on. The menus belong to
// this object through setParent, so a caller must not delete one: the map would keep a dangling
// pointer.
SpeechLanguageMenu* ProjectCommands::speechLanguageMenu(ProjectID project) {
    if (const auto kept = speechLanguageMenus.find(project); kept != speechLanguageMenus.end()) return kept->second;
    auto* menu = new SpeechLanguageMenu(studio_, project, *this, alert);
    menu->setParent(this);
    speechLanguageMenus[project] = menu;
    return menu;
}

// Unlike sheetWindow, this gives the view itself when it sits in no window.
QWidget* ProjectCommands::questionWindow() { return surface_.view().window(); }

void ProjectCommands::speechLanguageChanged(std::optional<ProjectID>, const std::optional<Reindexed>& requeued) {
    if (requeued) showReindexSummary(*requeued, "audio");
}

void ProjectCommands::reindexProjectAudio(ProjectID project) {
    studio_.call(
        *this, [project](Studio& studio) { return reindexAudio(studio, project); },
        [this](const Reindexed& reindexed) { showReindexSummary(reindexed, "audio"); }, [](const QString&) {});
}

void ProjectCommands::relabelProjectShots(ProjectID project) {
    studio_.call(
        *this, [project](Studio& studio) { return refreshProjectAttributes(studio, project, true); },
        // Held: the search that follows a relabelling would clear a plain
        // status at once.
        [this](std::int64_t relabelled) { showResult("relabeled " + localeCount(relabelled) + " shots"); },
        // Not "relabeled 0 shots": nothing was relabelled because it failed.
        [this](const QString& sentence) { showResult(sentence); });
}

void ProjectCommands::confirmDeleteProject(const Project& project) {
    QWidget* window = sheetWindow();
    if (window == nullptr) return;
    Alert question;
    question.message = "Delete “" + QString::fromStdString(project.name) + "”?";
    question.informative = "Its index, stacks, and selects go with it. The media files on disk are untouched. This "
                           "can't be undone.";
    addDestructiveButton(question, "Delete");
    question.window = window;
    // The answer is the index of the button pressed, and Delete, the first one added, is 0. The
    // project is used again after the alert returns, so the reference must last through it;
    // askToDelete passes its own copy.
    if (alert(question) != 0) return;
    deleteProject(project.id);
}

void ProjectCommands::deleteProject(ProjectID project) {
    studio_.call(
        *this,
        [project](Studio& studio) {
            tarnix::deleteProject(studio, project);
            // Deleting and reading the list again share one call. A failed reading becomes an
            // empty list, as otherwise a deletion that went through would end in the failure
            // branch, which treats the project as still there.
            return emptyOnFailure([&] { return projects(studio); });
        },
        [this, project](std::vector<Project> read) {
            std::optional<Project> current = projects_.current;
            if (current && current->id == project) current.reset();
            // The most recently made of those left, when none is current.
            if (!current && !read.empty()) current = read.back();
            projects_.set(std::move(read));
            projects_.setCurrent(current);
            projects_.refresh([this] { surface_.runSearch(true); });
        },
        // Nothing was deleted: the project stays current and the sentence
        // says why.
        [this](const QString& sentence) {
            showResult(sentence);
            projects_.refresh([this] { surface_.runSearch(true); });
        });
}

// Speaks up only when some clips were still being indexed: 12 queued and 3 busy gives "reindex: 12
// queued, 3 still indexing, run it again for those", while 12 queued and none busy says nothing.
void ProjectCommands::showReindexSummary(const Reindexed& reindexed, const QString& label) {
    if (reindexed.busy < 1) return;
    // Held, as the refresh and search of the indexing it starts would clear
    // it before it could be read.
    showResult(label + ": " + localeCount(reindexed.queued) + " queued, " + localeCount(reindexed.busy) +
               " still indexing, run it again for those");
}

void ProjectCommands::reindexProject(const Project& project) {
    QWidget* window = sheetWindow();
    if (window == nullptr) return;
    Alert question;
    question.message = "Reindex “" + QString::fromStdString(project.name) + "”?";
    question.informative = "Shots are detected again from scratch. Selects in this project's stacks will be lost.";
    addDestructiveButton(question, "Reindex");
    question.window = window;
    if (alert(question) != 0) return;
    // The id is captured by value, since the project is a reference that may be gone by the time
    // the studio runs this.
    studio_.call(
        *this, [id = project.id](Studio& studio) { return reindex(studio, id); },
        [this](const Reindexed& reindexed) { showReindexSummary(reindexed, "reindex"); }, [](const QString&) {});
}

} // namespace tarnix
