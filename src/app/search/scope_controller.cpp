/*
 * Keeps the window's latest knowledge of the projects and turns it into row facts, a status and a
 * command menu. update() replaces all of it at once, then asks the studio for the failed clips of
 * projects that report failures; the answer fills the failed lists later. The facts and the menu
 * are computed from these members on each request, so a menu already built does not follow a later
 * update. Menu items carry their ids as data, and the menu handlers unpack them and pass the
 * command to the host.
 */
#include "app/search/scope_controller.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "app/kit/library_readings.h"
#include "app/kit/project_titles.h"
#include "app/link/studio_link.h"
#include "app/pieces/speech_language_menu.h"
#include "app/search/scope_host.h"

namespace tarnix {

namespace {

constexpr char warningSymbol[] = "exclamationmark.triangle";
constexpr char updateSymbol[] = "arrow.down.circle";
constexpr char ejectSymbol[] = "eject";

// The last component of a folder's path, trailing separators ignored.
QString folderName(const std::string& path) {
    // "/Volumes/A001//" loses both trailing slashes and gives "A001". The size check in the loop
    // keeps a lone "/" whole, and an empty path gives an empty name.
    QString trimmed = QString::fromStdString(path);
    while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

// What a menu item carries.
QVariant carried(ProjectID project) { return QVariant::fromValue(qlonglong(project.raw)); }

std::optional<ProjectID> carriedProject(const QAction& item) {
    // Without the type check, an item with no data would convert to 0 and pass for a project id.
    if (item.data().typeId() != QMetaType::LongLong) return std::nullopt;
    return ProjectID{item.data().toLongLong()};
}

// A submenu that lives as long as its item, wherever the item is moved:
// the application's Project menu takes the items over from this menu.
QMenu* submenu(QMenu& menu, const QString& title) {
    // QAction::setMenu() does not take ownership and the submenu has no parent, so the connection
    // to the item's destruction is what frees it.
    auto* sub = new QMenu(title);
    QAction* item = menu.addAction(title);
    item->setMenu(sub);
    QObject::connect(item, &QObject::destroyed, sub, &QObject::deleteLater);
    return sub;
}

} // namespace

ScopeController::ScopeController(ScopeHost& host, QObject* parent) : QObject(parent), host_(host) {}

// The pointer leads into projects and is valid only until update() replaces that list, so it must
// not be kept.
const Project* ScopeController::find(ProjectID project) const {
    const auto found = std::ranges::find_if(projects, [&](const Project& p) { return p.id == project; });
    return found != projects.end() ? &*found : nullptr;
}

// The new lists go in first because the failing projects are worked out from them. A project that
// still fails keeps its old clip list until the fetch answers; one that no longer does, or has
// left the list, loses it here.
void ScopeController::update(std::vector<Project> newProjects,
                             std::unordered_map<ProjectID, ProjectSummary> newSummaries, Facts newFacts,
                             std::optional<IndexProgress> newIndexing) {
    projects = std::move(newProjects);
    summaries = std::move(newSummaries);
    facts = std::move(newFacts);
    indexing = std::move(newIndexing);
    std::vector<ProjectID> failing;
    for (const Project& project : projects)
        if (const auto summary = summaries.find(project.id); summary != summaries.end() && summary->second.failed >= 1)
            failing.push_back(project.id);
    std::erase_if(failed, [&](const auto& entry) { return std::ranges::find(failing, entry.first) == failing.end(); });
    fetchFailed(failing);
}

void ScopeController::fetchFailed(const std::vector<ProjectID>& failing) {
    if (failing.empty() || studio == nullptr) return;
    using Fetched = std::vector<std::pair<ProjectID, std::optional<std::vector<ClipFailure>>>>;
    // A later update fetches again without stopping this one: each writes
    // whole lists, and the last answer for a project stands.
    studio->call(
        *this,
        [failing](Studio& service) {
            // This part works only on its own copy of the ids and touches no member of the
            // controller; the results are stored by the second function.
            Fetched fetched;
            // A project whose list cannot be read keeps the one it had.
            for (const ProjectID project : failing)
                fetched.emplace_back(project, emptyOnFailure([&] {
                                         return std::optional<std::vector<ClipFailure>>(failedClips(service, project));
                                     }));
            return fetched;
        },
        [this](Fetched fetched) {
            // An empty optional marks a list that could not be read and is skipped, whereas an
            // empty list that was read replaces the old one.
            for (auto& [project, clips] : fetched)
                if (clips) failed[project] = std::move(*clips);
        });
}

// The first name is the first in the listed order, and the start-up disk is not counted either:
// start-up disk, A001 and A002 give "A001 +1".
QString ScopeController::driveText(ProjectID project) const {
    std::vector<const Drive*> away;
    if (const auto listed = facts.drives.find(project); listed != facts.drives.end())
        for (const Drive& drive : listed->second)
            if (!drive.isStartupDisk()) away.push_back(&drive);
    if (away.empty()) return {};
    const QString first = QString::fromStdString(away.front()->name);
    return away.size() == 1 ? first : first + " +" + QString::number(away.size() - 1);
}

// The first case that applies wins: being indexed now, clips waiting, an update on offer, failed
// clips, drives ready to unplug. A project with 3 clips pending and 2 failed therefore shows "3 to
// index", and its failures appear only once nothing is pending and no update is offered.
ProjectStatus ScopeController::projectStatus(const Project& project, const ProjectSummary& summary) const {
    // The count includes the clip in work: with 4 of 10 done it reads "5 of 10".
    if (indexing && indexing->current && indexing->current->projectID == project.id)
        return {ProjectStatus::Busy{QString::number(indexing->clipsDone + 1) + " of " +
                                    QString::number(indexing->clipsTotal)}};
    if (summary.pending >= 1) return {ProjectStatus::Busy{QString::number(summary.pending) + " to index"}};
    if (const auto update = facts.updates.find(project.id); update != facts.updates.end())
        return {ProjectStatus::Symbol{
            updateSymbol, update->second.newClips >= 1 ? QString::number(update->second.newClips) : QString(),
            "New from " + QString::fromStdString(update->second.publisher)}};
    if (summary.failed >= 1)
        return {ProjectStatus::Symbol{warningSymbol, QString::number(summary.failed),
                                      QString::number(summary.failed) + " failed"}};
    // The emptiness check matters because all_of is true for an empty list, which would offer a
    // project without drives for unplugging.
    if (const auto listed = facts.drives.find(project.id);
        listed != facts.drives.end() && !listed->second.empty() &&
        std::ranges::all_of(listed->second, [](const Drive& drive) { return drive.readyToUnplug(); }))
        return {ProjectStatus::Symbol{ejectSymbol, {}, "Ready to unplug"}};
    return {ProjectStatus::Quiet{}};
}

std::optional<ProjectFacts> ScopeController::makeFacts(ProjectID id) const {
    const Project* project = find(id);
    if (project == nullptr) return std::nullopt;
    bool away = false;
    // One connected drive is enough for the project not to count as away, and a project with no
    // drives listed is never away.
    if (const auto listed = facts.drives.find(id); listed != facts.drives.end() && !listed->second.empty())
        away = std::ranges::none_of(listed->second, [](const Drive& drive) { return drive.connected; });
    const auto summary = summaries.find(id);
    // A project without a summary is given a default one, so its status still comes from the
    // indexing progress, updates and drives.
    return ProjectFacts{driveText(id), away,
                        projectStatus(*project, summary != summaries.end() ? summary->second : ProjectSummary{})};
}

// The caller owns the menu. Update, follow, merge, failed-clip and speech items appear only when
// there is something behind them, so the set of items differs between projects.
std::unique_ptr<QMenu> ScopeController::projectMenu(ProjectID id) {
    const Project* found = find(id);
    if (found == nullptr) return nullptr;
    const Project project = *found;
    auto menu = std::make_unique<QMenu>();
    const QPointer<ScopeController> self(this);
    const auto add = [&](QMenu& into, const QString& title, void (ScopeController::*action)(const QAction&),
                         QVariant data) {
        QAction* item = into.addAction(title);
        item->setData(std::move(data));
        // The item is the connection's context, so the connection ends with it. Items can be moved
        // to another menu and outlive this controller, which is why the handler is reached through
        // the guarded pointer.
        QObject::connect(item, &QAction::triggered, item, [self, item, action] {
            if (self) (self.data()->*action)(*item);
        });
        return item;
    };

    add(*menu, "Make Current", &ScopeController::menuCurrent, carried(id));
    add(*menu, "Add Media…", &ScopeController::menuAddMedia, carried(id));
    if (const auto update = facts.updates.find(id); update != facts.updates.end())
        add(*menu, "Update from " + QString::fromStdString(update->second.publisher), &ScopeController::menuUpdate,
            carried(id));
    if (const auto folders = facts.folders.find(id); folders != facts.folders.end())
        for (const ProjectFolder& folder : folders->second)
            add(*menu, (folder.following ? "Stop Following " : "Follow ") + folderName(folder.path),
                &ScopeController::menuFollow,
                QVariantMap{{"project", qlonglong(folder.project.raw)},
                            {"path", QString::fromStdString(folder.path)},
                            {"following", folder.following}});

    std::vector<Project> others;
    for (const Project& other : projects)
        if (other.id != id) others.push_back(other);
    if (!others.empty()) {
        // A project counts as recent by the end of its shoot span, or by its creation date when it
        // has no span.
        const auto recency = [&](const Project& p) {
            const auto span = facts.spans.find(p.id);
            return span != facts.spans.end() ? span->second.end.secondsSince1970 : p.createdAt.secondsSince1970;
        };
        std::ranges::stable_sort(others, [&](const Project& a, const Project& b) { return recency(a) > recency(b); });
        // Cutting after the sort keeps the most recent targets: of 25 other projects, the 20
        // newest stay. Ties keep the order of projects, as the sort is stable.
        if (others.size() > mergeTargets) others.resize(mergeTargets);
        std::unordered_map<ProjectID, Date> starts;
        for (const auto& [project, span] : facts.spans) starts.emplace(project, span.start);
        const std::unordered_map<ProjectID, QString> titles = projectDetailText(projects, starts);
        QMenu* merge = submenu(*menu, "Merge Into");
        for (const Project& other : others) {
            const auto title = titles.find(other.id);
            // The order of the pair matters: the project whose menu this is comes first, the one
            // to merge into second, and menuMerge() passes them on in that order.
            add(*merge, title != titles.end() ? title->second : QString::fromStdString(other.name),
                &ScopeController::menuMerge, QVariantList{qlonglong(id.raw), qlonglong(other.id.raw)});
        }
    }

    const auto package = facts.packages.find(id);
    const bool published = package != facts.packages.end() && package->second.role == PackageRecord::Role::published;
    add(*menu, published ? "Publish Again" : "Publish…", &ScopeController::menuPublish, carried(id));
    menu->addSeparator();
    add(*menu, "Reindex…", &ScopeController::menuReindex, carried(id));
    add(*menu, "Reindex Audio", &ScopeController::menuReindexAudio, carried(id));
    add(*menu, "Relabel Shots", &ScopeController::menuRelabel, carried(id));
    // Depends on the fetched list, not on the summary's count, so the item is missing until the
    // first fetch for the project has answered.
    if (const auto clips = failed.find(id); clips != failed.end() && !clips->second.empty())
        add(*menu, "Show Failed Clips (" + QString::number(clips->second.size()) + ")",
            &ScopeController::menuShowFailed, carried(id));
    // The submenu is created only when the host has a language menu for the project, so no empty
    // one is left behind.
    if (SpeechLanguageMenu* speech = host_.speechLanguageMenu(id)) speech->attach(*submenu(*menu, "Speech Language"));
    menu->addSeparator();
    add(*menu, "Delete Project…", &ScopeController::menuDelete, carried(id));
    return menu;
}

void ScopeController::menuCurrent(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.makeCurrent(*project);
}

void ScopeController::menuAddMedia(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.addMedia(*project);
}

void ScopeController::menuUpdate(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.updateFromPackage(*project);
}

void ScopeController::menuPublish(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.publishProject(*project);
}

void ScopeController::menuReindex(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.askToReindex(*project);
}

void ScopeController::menuReindexAudio(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.reindexProjectAudio(*project);
}

void ScopeController::menuRelabel(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.relabelProjectShots(*project);
}

void ScopeController::menuDelete(const QAction& item) {
    if (const auto project = carriedProject(item)) host_.askToDelete(*project);
}

// The host's command takes no project, so the id the item carries goes unused.
void ScopeController::menuShowFailed(const QAction&) { host_.showFailedClips(); }

// The item carries the state at the time the menu was built, and the host is asked for the
// opposite: an item titled "Stop Following" carries true and sends false.
void ScopeController::menuFollow(const QAction& item) {
    if (item.data().typeId() != QMetaType::QVariantMap) return;
    const QVariantMap folder = item.data().toMap();
    host_.followFolder(ProjectID{folder.value("project").toLongLong()}, folder.value("path").toString().toStdString(),
                       !folder.value("following").toBool());
}

void ScopeController::menuMerge(const QAction& item) {
    if (item.data().typeId() != QMetaType::QVariantList) return;
    const QVariantList pair = item.data().toList();
    // Both ids must be present before they are read by position.
    if (pair.size() != 2) return;
    host_.mergeProject(ProjectID{pair[0].toLongLong()}, ProjectID{pair[1].toLongLong()});
}

} // namespace tarnix
