// The work area's actions on footage and the window: relinking clips that
// no longer open, publishing a project's package, showing the chosen shot's
// file, and moving the keys into the search field.

#include "app/main_window/project_commands.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/kit/library_readings.h"
#include "app/kit/locale_text.h"
#include "app/kit/status_line.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "core/footage/clip_access.h"
#include "core/footage/followed_folders.h"
#include "core/footage/reachability.h"
#include "core/packages/package_commands.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/projects/package_error.h"

namespace tarnix {

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The relink panel's message and where it starts: at the folder of the
// clips that do not open, the first of them named.
void describeOffline(FilePanel& panel, const std::vector<UnreadableFolder>& offline) {
    panel.nearVideos = true;
    if (offline.empty()) {
        panel.title = "Choose the folder your footage is in.";
        return;
    }
    // The early return above keeps this from going below zero. One folder gives 0 and no suffix;
    // three give 2, so the title reads "Choose <first> and 2 other folders to give…".
    const auto others = static_cast<std::int64_t>(offline.size()) - 1;
    const QString suffix =
        others == 0 ? QString() : " and " + localeCount(others) + " other folder" + (others == 1 ? "" : "s");
    panel.title = "Choose " + pathText(offline.front().folder) + suffix + " to give Tarnix access again.";
    // Starts one level up, so that the folder named in the title is there to be picked: for
    // /media/a/day1 the panel starts in /media/a.
    panel.directory = pathText(offline.front().folder.parent_path());
}

// The order of the tests decides the sentence: a single relinked clip outranks whatever was merely
// found. With found 5, scoped 3 and queued 2 it reads "relinked 3 clips · 2 to index"; with found
// 5 and scoped 0 it falls through to the sentence about access.
QString relinkResult(const Relinked& total) {
    if (total.scoped >= 1) {
        const QString relinked = "relinked " + localeCount(total.scoped) + " clip" + (total.scoped == 1 ? "" : "s");
        // What the relink set going again, as the project list counts it.
        return total.queued >= 1 ? relinked + " \u00B7 " + localeCount(total.queued) + " to index" : relinked;
    }
    if (total.found >= 1)
        return "this computer didn't grant access to that folder: choose the folder itself, not its parent";
    return "no footage from this studio is in that folder";
}

} // namespace

// Relinks the folders one after another in a single studio call and adds up their counts, so that
// several folders give one result line and one new search.
void ProjectCommands::relinkFolders(const QStringList& chosen) {
    std::vector<std::filesystem::path> folders;
    for (const QString& folder : chosen) folders.emplace_back(folder.toStdString());
    // The list is captured by copy, so the work does not lean on this function's local.
    studio_.call(
        *this,
        [folders](Studio& studio) {
            Relinked total;
            // One folder that fails adds nothing; the others still count.
            for (const std::filesystem::path& folder : folders)
                dropFailure("relink a folder", [&] {
                    const Relinked relinked = relink(studio, folder);
                    total.found += relinked.found;
                    total.scoped += relinked.scoped;
                    total.queued += relinked.queued;
                });
            return total;
        },
        [this](const Relinked& total) {
            const QString result = relinkResult(total);
            // Asked for from the library, whose window shows no status
            // line, the answer comes over the window.
            if (QWidget* window = sheetWindow(); window != nullptr && surface_.view().isHidden()) {
                Alert told;
                told.message = result;
                told.window = window;
                alert(told);
            } else {
                // Held like any result: the search run next would clear a
                // plain status as soon as it answers.
                showResult(result);
            }
            // Forced because the query's text is the same as before; a search run only on a
            // changed query would leave the grid as it was.
            surface_.runSearch(true);
        });
}

namespace {

// What publishing answered: the package written, or who published the one
// already there.
struct Published {
    // Empty exactly when someone else's package was in the way; the two names below are filled
    // only then.
    std::optional<std::filesystem::path> package;
    std::string publisher;
    std::string machine;
};

} // namespace

// Looks up the folders that do not open, then asks for replacements and hands the choice to
// relinkFolders. Both outcomes of the lookup go through the same panel, so the user can still
// point at a folder when the lookup fails.
void ProjectCommands::relinkMedia() {
    const QPointer<ProjectCommands> self(this);
    const auto ask = [self](const std::vector<UnreadableFolder>& offline) {
        if (!self) return;
        FilePanel panel;
        panel.files = false;
        panel.folders = true;
        panel.multiple = true;
        describeOffline(panel, offline);
        // Modal to the application: no window is waiting on it.
        FilePanel::run(panel, [self](const std::optional<QStringList>& chosen) {
            // A dismissed panel or an empty choice ends here, with nothing relinked and no status
            // shown.
            if (self && chosen && !chosen->isEmpty()) self->relinkFolders(*chosen);
        });
    };
    // A failed look counts as no folders.
    studio_.call(
        *this, [](Studio& studio) { return unreadableFolders(studio); }, ask, [ask](const QString&) { ask({}); });
}

// Runs in three steps: read the project's folders, ask where its footage is, then hand the choice
// to publishPackage. Without a project or a window to attach the panel to, nothing happens.
void ProjectCommands::publishProject(ProjectID id) {
    const std::optional<Project> project = withProject(id);
    if (!project || sheetWindow() == nullptr) return;
    const QPointer<ProjectCommands> self(this);
    // The folders serve only to choose where the panel starts, so failing to read them counts as
    // having none and the panel still opens.
    studio_.call(
        *this, [id](Studio& studio) { return emptyOnFailure([&] { return projectFolders(studio, id); }); },
        [self, project = *project](const std::vector<ProjectFolder>& folders) {
            // Checked again because the window may have gone while the folders were being read.
            if (!self || self->sheetWindow() == nullptr) return;
            FilePanel panel;
            panel.files = false;
            panel.folders = true;
            panel.prompt = "Publish";
            panel.title = "Choose " + QString::fromStdString(project.name) + "'s footage folder.";
            if (!folders.empty()) panel.directory = QString::fromStdString(folders.front().path);
            // The panel takes the box into its layout; a panel that never
            // showed leaves it to be freed here.
            QPointer<QCheckBox> faces = new QCheckBox("Include faces and names");
            panel.accessory = faces.data();
            panel.window = self->sheetWindow();
            FilePanel::run(panel, [self, faces, id = project.id](const std::optional<QStringList>& chosen) {
                // Read before the box may be freed on the next line. A box that is already gone
                // counts as unchecked, which leaves faces and names out.
                const bool including = faces && faces->isChecked();
                // A box with a parent is freed by that parent, so deleting it here is only for one
                // no layout took in.
                if (faces && faces->parent() == nullptr) delete faces.data();
                if (!self || !chosen || chosen->isEmpty()) return;
                // The first attempt never replaces another person's package; publishPackage asks
                // before it does.
                self->publishPackage(id, chosen->front(), including, false);
            });
        });
}

// Publishes in one or two passes. When another person's package is already there, the first pass
// comes back with that person's name instead of a package, the user is asked, and a yes calls this
// again with replacingOthers true.
void ProjectCommands::publishPackage(ProjectID project, const QString& folder, bool includingFaces,
                                     bool replacingOthers) {
    // The long hold keeps the line up while the package is written. Success, another's package and
    // failure each call showResult again, which takes it down.
    showResult("publishing…", 600);
    // Seen before the command starts, however long it takes.
    if (pieces_.drawer != nullptr) pieces_.drawer->views.trailingLabel->repaint();
    const QPointer<ProjectCommands> self(this);
    studio_.call(
        *this,
        [project, path = std::filesystem::path(folder.toStdString()), includingFaces,
         replacingOthers](Studio& studio) -> Published {
            try {
                // The qualification is needed: inside this member function the plain name finds
                // ProjectCommands::publishProject, which hides the free function.
                return {tarnix::publishProject(studio, project, path, includingFaces, replacingOthers), {}, {}};
            } catch (const PackageError& error) {
                // Only this case becomes an ordinary answer, since it leads to a question. Other
                // package errors are rethrown and end as the sentence in the failure callback.
                if (error.which() != PackageError::Case::publishedByOther) throw;
                return {std::nullopt, error.publisher(), error.machine()};
            }
        },
        [self, project, folder, includingFaces](const Published& published) {
            if (!self) return;
            if (published.package) {
                // The stem drops the last extension, so a package named "Harbour.pkg" is reported
                // as "published Harbour".
                self->showResult("published " + QString::fromStdString(published.package->stem().string()));
                self->projects_.refresh();
                return;
            }
            // Clears "publishing…" before the window is looked for, so the line does not linger
            // when there is nowhere to ask.
            self->showResult({});
            QWidget* window = self->sheetWindow();
            if (window == nullptr) return;
            Alert question;
            question.message =
                QString::fromStdString(published.publisher) + " published this project. Publish over it?";
            question.informative = "From " + QString::fromStdString(published.machine) + ".";
            question.buttons = {"Publish Over It", "Cancel"};
            question.window = window;
            // Buttons count from 0, so the default is Cancel and overwriting takes a deliberate
            // choice of button 0.
            question.defaultButton = 1;
            if (self->alert(question) == 0) self->publishPackage(project, folder, includingFaces, true);
        },
        [self](const QString& sentence) {
            if (self) self->showResult(sentence);
        });
}

// Takes the clip from whichever panel has the focus, resolves its file in a studio call, and then
// either shows the file or says in the status line why it can't.
void ProjectCommands::revealInFinder() {
    std::optional<Clip> clip;
    // The two panels do not stand in for each other: with the stack focused and nothing selected
    // in it, a shot selected in the grid is not used.
    if (state_.focus == MainViewState::Focus::stack) {
        if (pieces_.drawer != nullptr)
            if (const std::optional<StackItem> item = pieces_.drawer->state.selectedItem()) clip = item->clip;
    } else if (pieces_.grid != nullptr) {
        if (const std::optional<ShotResult> result = pieces_.grid->selectedResult()) clip = result->clip;
    }
    if (!clip) return;
    // Carries plain values back from the studio call, so the answer needs neither the clip's
    // access nor the studio.
    struct Opened {
        std::string path;
        bool exists = false;
    };
    const QString name = QString::fromStdString(clip->filename);
    studio_.call(
        *this,
        [clip = *clip](Studio& studio) {
            // Access is opened before the file is looked for and given up only after, because a
            // file that needs granted access may not be visible without it.
            const ClipAccess::Scoped opened = studio.access->open(clip);
            std::error_code error;
            // With the error code, a path that can't be examined yields false instead of throwing,
            // and is reported as offline. "can't reach" is left for a call that fails as a whole.
            const bool exists = std::filesystem::exists(opened.url, error);
            // Only access that was actually started is stopped. The path is still used below, but
            // merely as text.
            if (opened.scoped) opened.stop();
            return Opened{opened.url.string(), exists};
        },
        [this, name](const Opened& opened) {
            if (opened.exists)
                FileManager::reveal(QString::fromStdString(opened.path));
            else
                surface_.showStatus(name + " is offline");
        },
        [this, name](const QString&) { surface_.showStatus("can't reach " + name); });
}

// Completions close even when there is no query field to move to.
void ProjectCommands::focusSearch() {
    surface_.closeCompletions();
    if (pieces_.queryField == nullptr) return;
    pieces_.queryField->textView->setFocus(Qt::ShortcutFocusReason);
    pieces_.queryField->resetScroll();
    // With the old query selected, the first key typed replaces it.
    pieces_.queryField->textView->selectAll();
}

} // namespace tarnix
