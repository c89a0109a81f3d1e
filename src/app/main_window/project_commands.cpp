#include "app/main_window/project_commands.h"

#include <QAction>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/kit/library_readings.h"
#include "app/kit/locale_text.h"
#include "app/kit/project_titles.h"
#include "app/main_window/footage_flow.h"
#include "app/main_window/work_area_inside.h"
#include "app/pieces/speech_language_menu.h"
#include "app/search/results_grid_controller.h"
#include "app/search/scope_controller.h"
#include "app/search/search_flow.h"
#include "core/footage/followed_folders.h"
#include "core/footage/merge_projects.h"
#include "core/labels/label_commands.h"
#include "core/packages/package_commands.h"
#include "core/studio/project_commands.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_naming.h"

namespace tarnix {

namespace {

QString counted(std::int64_t count, const QString& noun) {
    return localeCount(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

ProjectCommands::ProjectCommands(MainViewController& main) : QObject(&main), main(main) {
    wireScope();
    installKeys();
}

ProjectCommands::~ProjectCommands() = default;

void ProjectCommands::wireScope() {
    ScopeController* scope = WorkAreaInside::flows(main).scope;
    if (scope == nullptr) return;
    const QPointer<ProjectCommands> self(this);
    // Adding into a project makes it current first; the adding itself is
    // the footage flow's.
    const auto intoProject = [self](std::optional<ProjectID> project) -> FootageFlow* {
        if (!self) return nullptr;
        MainViewController& main = self->main;
        if (project)
            if (const std::optional<Project> found = self->withProject(*project);
                found && idOf(main.projects.current) != found->id)
                main.projects.makeCurrent(*found);
        for (Responder* flow : WorkAreaInside::flows(main).responders)
            if (auto* footage = dynamic_cast<FootageFlow*>(flow)) return footage;
        return nullptr;
    };
    scope->onAddMedia = [intoProject](std::optional<ProjectID> project) {
        if (FootageFlow* footage = intoProject(project)) footage->addMedia(project);
    };
    scope->onDropMedia = [intoProject](const QList<QUrl>& files, ProjectID project) {
        if (FootageFlow* footage = intoProject(project)) footage->addMediaURLs(files, project);
    };
    scope->onRename = [self](ProjectID project, const QString& name) {
        if (self) self->renameProject(project, name);
    };
    scope->onMerge = [self](ProjectID from, ProjectID into) {
        if (self) self->mergeProject(from, into);
    };
    scope->onFollow = [self](ProjectID project, const std::string& folder, bool follow) {
        if (self) self->followFolder(project, folder, follow);
    };
    scope->onPublish = [self](ProjectID project) {
        if (self) self->publishProject(project);
    };
    scope->onUpdate = [self](ProjectID project) {
        if (self) self->updateFromPackage(project);
    };
    scope->onReindex = [self](ProjectID project) {
        if (!self) return;
        if (const std::optional<Project> found = self->withProject(project)) self->reindexProject(*found);
    };
    scope->speechLanguageMenu = [self](ProjectID project) -> SpeechLanguageMenu* {
        return self ? self->speechLanguageMenu(project) : nullptr;
    };
    scope->onReindexAudio = [self](ProjectID project) {
        if (self) self->reindexProjectAudio(project);
    };
    scope->onRelabel = [self](ProjectID project) {
        if (self) self->relabelProjectShots(project);
    };
    scope->onDelete = [self](ProjectID project) {
        if (!self) return;
        if (const std::optional<Project> found = self->withProject(project)) self->confirmDeleteProject(*found);
    };
}

void ProjectCommands::installKeys() {
    const QPointer<ProjectCommands> self(this);
    const auto run = [self](void (ProjectCommands::*operation)()) {
        return [self, operation](const KeyChord&, const QKeyEvent&) {
            if (!self) return false;
            (self->*operation)();
            return true;
        };
    };
    main.keys.setActionHandler("project.new", run(&ProjectCommands::createProject));
    main.keys.setActionHandler("clip.reveal", run(&ProjectCommands::revealInFinder));
    main.keys.setActionHandler("search.focus", run(&ProjectCommands::focusSearch));
    main.keys.setActionHandler("window.fill", [self](const KeyChord&, const QKeyEvent&) {
        if (!self) return false;
        self->main.maximize.toggle();
        return true;
    });
    if (WorkAreaInside::parts(main).grid != nullptr)
        WorkAreaInside::parts(main).grid->rowActions.onRevealInFinder = [self] {
            if (self) self->revealInFinder();
        };
}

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
        main.maximize.toggle();
}

std::optional<Project> ProjectCommands::withProject(ProjectID project) const {
    const std::vector<Project>& loaded = main.projects.all();
    const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const Project& p) { return p.id == project; });
    return found == loaded.end() ? std::nullopt : std::optional<Project>(*found);
}

QWidget* ProjectCommands::sheetWindow() const {
    QWidget* top = main.window();
    return top != &main ? top : nullptr;
}

void ProjectCommands::showResult(const QString& text, double seconds) {
    if (WorkAreaInside::flows(main).search)
        WorkAreaInside::flows(main).search->showStatus(text, seconds);
    else
        main.showStatus(text);
}

void ProjectCommands::createProject() {
    const Date now = today();
    const std::string name =
        ShootNaming::dateName({now}, now, UserCalendar::current()).value_or(std::string("New Project"));
    main.studio.call(
        *this, [name](Studio& studio) { return tarnix::createProject(studio, name, {}, false); },
        [this](Project made) {
            main.projects.setCurrent(made);
            main.projects.refresh([this, made] {
                main.runSearch(true);
                if (WorkAreaInside::hooks(main).onWantsRename) WorkAreaInside::hooks(main).onWantsRename(made);
            });
        },
        // Nothing is shown and the current project stays.
        [](const QString&) {});
}

void ProjectCommands::renameProject(ProjectID project, const QString& name) {
    const auto refresh = [this] { main.projects.refresh(); };
    // A failure shows as the old name in the refreshed menus.
    main.studio.call(
        *this, [project, name = name.toStdString()](Studio& studio) { tarnix::renameProject(studio, project, name); },
        refresh, [refresh](const QString&) { refresh(); });
}

void ProjectCommands::mergeProject(ProjectID from, ProjectID into) {
    const std::optional<Project> target = withProject(into);
    main.studio.call(
        *this, [from, into](Studio& studio) { mergeProjects(studio, {from}, into); },
        [this, from, into, target] {
            // One refresh: a second one started now would drop the first's
            // search.
            const bool switching = idOf(main.projects.current) == std::optional<ProjectID>(from) && target;
            if (switching) main.projects.setCurrent(target);
            main.projects.refresh([this, into, switching] {
                if (switching) main.runSearch(true);
                const std::optional<Project> merged = withProject(into);
                showResult("merged into " + (merged ? QString::fromStdString(merged->name) : QString()));
            });
        },
        [this](const QString& sentence) { showResult(sentence); });
}

void ProjectCommands::followFolder(ProjectID project, const std::string& folder, bool follow) {
    main.studio.call(
        *this, [project, folder, follow](Studio& studio) { setProjectFolder(studio, project, folder, follow); },
        [this] { main.projects.refresh(); },
        // Said, where it used to pass in silence: the folder is not followed.
        [this](const QString& sentence) {
            showResult(sentence);
            main.projects.refresh();
        });
}

void ProjectCommands::updateFromPackage(ProjectID project) {
    main.studio.call(
        *this, [project](Studio& studio) { return updateProject(studio, project); },
        [this](std::int64_t copied) {
            main.projects.refresh([this, copied] {
                main.runSearch(true);
                showResult("added " + counted(copied, "clip"));
            });
        },
        [this](const QString& sentence) { showResult(sentence); });
}

SpeechLanguageMenu* ProjectCommands::speechLanguageMenu(ProjectID project) {
    if (const auto kept = speechLanguageMenus.find(project); kept != speechLanguageMenus.end()) return kept->second;
    const QPointer<MainViewController> view(&main);
    auto* menu = new SpeechLanguageMenu(
        main.studio, project, [view]() -> QWidget* { return view ? view->window() : nullptr; }, alert);
    menu->setParent(this);
    const QPointer<ProjectCommands> self(this);
    menu->onQueued = [self](const Reindexed& reindexed) {
        if (self) self->showReindexSummary(reindexed, "audio");
    };
    speechLanguageMenus[project] = menu;
    return menu;
}

void ProjectCommands::reindexProjectAudio(ProjectID project) {
    main.studio.call(
        *this, [project](Studio& studio) { return reindexAudio(studio, project); },
        [this](const Reindexed& reindexed) { showReindexSummary(reindexed, "audio"); }, [](const QString&) {});
}

void ProjectCommands::relabelProjectShots(ProjectID project) {
    main.studio.call(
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
    question.buttons = {"Delete", "Cancel"};
    question.window = window;
    // Return answers "Cancel".
    question.defaultButton = 1;
    if (alert(question) != 0) return;
    deleteProject(project.id);
}

void ProjectCommands::deleteProject(ProjectID project) {
    main.studio.call(
        *this,
        [project](Studio& studio) {
            tarnix::deleteProject(studio, project);
            return emptyOnFailure([&] { return projects(studio); });
        },
        [this, project](std::vector<Project> read) {
            std::optional<Project> current = main.projects.current;
            if (current && current->id == project) current.reset();
            // The most recently made of those left, when none is current.
            if (!current && !read.empty()) current = read.back();
            main.projects.set(std::move(read));
            main.projects.setCurrent(current);
            main.projects.refresh([this] { main.runSearch(true); });
        },
        // Nothing was deleted: the project stays current and the sentence
        // says why.
        [this](const QString& sentence) {
            showResult(sentence);
            main.projects.refresh([this] { main.runSearch(true); });
        });
}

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
    question.buttons = {"Reindex", "Cancel"};
    question.window = window;
    question.defaultButton = 1;
    if (alert(question) != 0) return;
    main.studio.call(
        *this, [id = project.id](Studio& studio) { return reindex(studio, id); },
        [this](const Reindexed& reindexed) { showReindexSummary(reindexed, "reindex"); }, [](const QString&) {});
}

} // namespace tarnix
