/*
 * Sorts what the desktop and the File menu hand over into studios and media. Another studio is
 * never opened in the running process: the choice or the move is recorded through StudioFiles,
 * then a relaunch follows, so the record must come first. Media go to the main window's import, or
 * wait in pendingURLs until importPending() is called. A backup works on the open studio through
 * app_.link and is then shown to the user. Panels answer through callbacks, so what those rely on
 * may have changed since the panel opened.
 */
#include "app/launch/studio_switching.h"

#include <QPointer>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/kit/file_manager.h"
#include "app/kit/file_panel.h"
#include "app/launch/app_delegate.h"
#include "app/library/library_page.h"
#include "app/library/studio_files.h"
#include "core/studio/backups.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"

namespace tarnix {

namespace {

constexpr char packageExtension[] = ".tarnixstudio";

bool isPackage(const std::filesystem::path& url) {
    // The suffix is compared exactly, capitals included.
    return StudioFiles::standardized(url).extension() == packageExtension;
}

// The package holding the database, none for a database in no package.
std::optional<std::filesystem::path> containingPackage(const std::filesystem::path& database) {
    // Climbs from the database's folder and returns the innermost package. For
    // /home/a/Band.tarnixstudio/data/db it tries `data`, then finds Band.tarnixstudio. The root is
    // its own parent, so the loop has to end when no relative part is left.
    for (std::filesystem::path folder = database.parent_path(); folder.has_relative_path();
         folder = folder.parent_path())
        if (isPackage(folder)) return StudioFiles::standardized(folder);
    return std::nullopt;
}

// Where a panel's one chosen path is, none when it gave none.
std::optional<std::filesystem::path> onePath(const std::optional<QStringList>& paths) {
    // An empty first path counts as no choice, the same as a cancelled panel.
    if (!paths || paths->isEmpty() || paths->front().isEmpty()) return std::nullopt;
    return std::filesystem::path(paths->front().toStdString());
}

// A panel that chooses one folder, as moving and backing up do.
FilePanel folderPanel(const QString& title, const QString& prompt) {
    FilePanel panel;
    panel.kind = FilePanel::Kind::open;
    panel.title = title;
    panel.prompt = prompt;
    panel.files = false;
    panel.folders = true;
    return panel;
}

} // namespace

StudioSwitching::StudioSwitching(AppDelegate& app, const AppHooks& hooks) : app_(app), hooks_(hooks) {}

std::vector<std::filesystem::path> StudioSwitching::documentArguments(const QStringList& arguments) {
    std::vector<std::filesystem::path> documents;
    // Starts at 1, past the program's own name.
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        // This argument and the value after it are both skipped. Given the program, this argument,
        // 4242 and a.wav, only a.wav is left. If it comes last, the loop just ends.
        if (arguments[at] == StudioFiles::afterPIDArgument) {
            ++at;
            continue;
        }
        // Options are Qt's own (-platform, -style); a file named "-x" comes
        // as "./-x" from the desktop's %F.
        if (arguments[at].startsWith('-')) continue;
        // Made absolute against the current directory, so the path keeps its meaning wherever it
        // is used later.
        documents.push_back(std::filesystem::absolute(arguments[at].toStdString()));
    }
    return documents;
}

void StudioSwitching::openURLs(const std::vector<std::filesystem::path>& urls) {
    // One package among the files decides the whole call: the media beside it are not imported,
    // even when that package is already open.
    const auto package = std::find_if(urls.begin(), urls.end(), isPackage);
    if (package != urls.end()) {
        const std::filesystem::path requested = StudioFiles::standardized(std::filesystem::absolute(*package));
        // Both sides are made absolute and standardized, so that the same folder written in two
        // ways compares equal. A database in no package gives none here and never matches.
        const std::optional<std::filesystem::path> open = containingPackage(
            std::filesystem::absolute(AppDelegate::studioDatabase.value_or(StudioLocation::defaultStudio())));
        // Opening the studio that is already open must not cost the user a relaunch.
        if (open && *open == requested) return;
        StudioFiles::choose(*package);
        StudioFiles::relaunch();
        return;
    }
    const MainWindowController* main = app_.windows().main.get();
    // The window alone is not enough, since the import goes through its areas. Until they exist
    // the files wait in the order they came.
    if (main && main->areas())
        addMediaURLs(urls);
    else
        pendingURLs.insert(pendingURLs.end(), urls.begin(), urls.end());
}

// Call it only once the main window has its areas, unless the hook takes the files: the list is
// emptied first, and addMediaURLs drops what it cannot deliver.
void StudioSwitching::importPending() {
    if (pendingURLs.empty()) return;
    // Emptied before the import starts, so files that arrive during it join a fresh list and none
    // is imported twice.
    const std::vector<std::filesystem::path> opened = std::exchange(pendingURLs, {});
    addMediaURLs(opened);
}

void StudioSwitching::addMediaURLs(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) return;
    if (hooks_.addMediaURLs) return hooks_.addMediaURLs(urls);
    MainWindowController* main = app_.windows().main.get();
    if (!main || !main->areas()) return;
    main->areas()->main.addMedia(urls);
}

void StudioSwitching::runOpenStudioPanel() {
    FilePanel panel = folderPanel("Open Studio", "Open");
    panel.directory = QString::fromStdString(StudioLocation::root().string());
    // A studio is a folder, so the panel chooses folders; only those named
    // as packages are studios.
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (chosen && !isPackage(StudioFiles::standardized(*chosen))) {
            hooks_.alert({"That folder isn't a studio.", "A studio is a folder whose name ends in .tarnixstudio.", {}});
            // With no studio open there is nothing to go back to, so a wrong folder ends the
            // application just as cancelling does. With one open, the user carries on in it.
            if (!app_.studio) hooks_.terminate(0);
            return;
        }
        if (!chosen) {
            if (!app_.studio) hooks_.terminate(0);
            return;
        }
        StudioFiles::choose(StudioFiles::standardized(*chosen));
        StudioFiles::relaunch();
    });
}

void StudioSwitching::newStudio() {
    FilePanel panel;
    panel.kind = FilePanel::Kind::save;
    panel.title = "New Studio";
    panel.prompt = "Create";
    panel.proposedName = "Studio";
    panel.directory = QString::fromStdString(StudioLocation::root().string());
    FilePanel::run(panel, [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (!chosen) return;
        // The panel gives one path that is used in two parts. For /home/a/Music/Band the package
        // is prepared in /home/a/Music, under a name that newStudioName makes from the whole path.
        const std::filesystem::path where = StudioFiles::standardized(*chosen);
        std::filesystem::path package;
        // Preparing the package may throw. The choice is recorded only after it succeeds, so a
        // failure leaves the current studio chosen and nothing relaunches.
        try {
            package = StudioFiles::prepareNewStudio(StudioFiles::newStudioName(where), where.parent_path());
        } catch (...) {
            hooks_.alert({QString::fromStdString(userMessage(std::current_exception())), {}, {}});
            return;
        }
        StudioFiles::choose(package);
        StudioFiles::relaunch();
    });
}

void StudioSwitching::moveStudio() {
    if (!app_.studio || !app_.link) return;
    FilePanel::run(folderPanel("Move Studio", "Move Here"), [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        if (!chosen) return;
        const std::filesystem::path folder = StudioFiles::standardized(*chosen);
        // When it cannot be told whether the folder is on a network volume, the move goes on as if
        // it were not. The refusal comes before the question, so the user is not asked to confirm
        // a move that will be turned down.
        if (StudioFiles::onNetworkVolume(folder).value_or(false)) {
            hooks_.alert({QString::fromStdString(StudioLocation::Refusal::network().what()), {}, {"OK"}});
            return;
        }
        const std::filesystem::path database = AppDelegate::studioDatabase.value_or(StudioLocation::defaultStudio());
        // Named after the package, or after the database itself when it lies in none.
        const std::string name = StudioFiles::studioNameOf(containingPackage(database).value_or(database));
        Alert confirm{QString::fromStdString("Move " + name + " to " + folder.filename().string() + "?"),
                      "Tarnix will quit and reopen.",
                      {"Move", "Cancel"}};
        // Button 0 is Move; any other result leaves the studio where it is.
        if (hooks_.alert(confirm) != 0) return;
        // Nothing is moved at this point. The move is only noted, and the relaunch follows.
        StudioFiles::scheduleMove(folder);
        StudioFiles::relaunch();
    });
}

void StudioSwitching::backUpStudio() {
    if (!app_.studio || !app_.link) return;
    FilePanel::run(folderPanel("Back Up Studio", "Back Up"), [this](const std::optional<QStringList>& paths) {
        const std::optional<std::filesystem::path> chosen = onePath(paths);
        // The link is checked again because the studio may have closed while the panel was up.
        if (!chosen || !app_.link) return;
        // Read once here and captured by value, so the backup carries the moment the user asked,
        // however long the work waits.
        const Date now = Date::now();
        // The backup hands over its result by calling `then` instead of returning it, so the
        // result's type is spelled out.
        app_.link->callLater<std::filesystem::path>(
            context_,
            [folder = *chosen, now](Studio& open, auto then) { tarnix::backUpStudio(open, folder, now, then); },
            [this](const std::filesystem::path& copy) { reveal(copy); },
            [this](const QString& sentence) {
                hooks_.alert({sentence, {}, {}});
            });
    });
}

void StudioSwitching::reveal(const std::filesystem::path& copy) {
    const QString path = QString::fromStdString(copy.string());
    // The callback may come after this object has gone. `alive` turns null along with context_,
    // and it is checked before app_ is used.
    FileManager::reveal(path, [this, path, alive = QPointer<QObject>(&context_)] {
        if (!alive) return;
        // Without a file manager, the studio's page says where the copy is.
        LaunchWindows& windows = app_.windows();
        // The first entry may be null, hence the check in the loop. Each window with areas gets
        // the message, as the user may be looking at any of them.
        std::vector<MainWindowController*> open{windows.main.get()};
        for (const auto& extra : windows.extra) open.push_back(extra.get());
        for (MainWindowController* window : open)
            if (window && window->areas()) window->areas()->library.page.showStudioStatus("Backed up to " + path);
    });
}

} // namespace tarnix
