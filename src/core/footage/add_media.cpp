#include "core/footage/add_media.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "core/footage/arriving_folders.h"
#include "core/footage/clip_access.h"
#include "core/footage/file_settling.h"
#include "core/footage/footage_state.h"
#include "core/footage/import_hints.h"
#include "core/footage/media_walk.h"
#include "core/footage/moved_drives.h"
#include "core/footage/other_drive.h"
#include "core/footage/reachability.h"
#include "core/packages/package_commands.h"
#include "core/packages/project_package.h"
#include "core/studio/caller_path.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/shoot_match.h"
#include "domain/projects/shoot_naming.h"
#include "media/media_source.h"
#include "store/arrivals.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/folders.h"
#include "store/projects.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

constexpr std::size_t sampledFiles = 12;

bool isFolder(const std::filesystem::path& url) {
    std::error_code error;
    return std::filesystem::is_directory(url, error);
}

std::vector<std::filesystem::path> urlsOf(const std::vector<FoundFile>& files) {
    std::vector<std::filesystem::path> urls;
    urls.reserve(files.size());
    for (const FoundFile& file : files) urls.push_back(file.url);
    return urls;
}

// The project packages directly inside the added folders come in first:
// a package copied before brings what is new in it, one this studio
// published is left alone, any other becomes a project of its own. The
// answer names the publisher of the last one met.
void copyPackagesIn(Studio& studio, const std::vector<std::filesystem::path>& urls, MediaImport& answer) {
    for (const std::filesystem::path& url : urls) {
        if (!isFolder(url)) continue;
        for (const std::filesystem::path& package : ProjectPackage::packages(url)) {
            // Read afresh: an earlier package of this run may have added a row.
            std::optional<PackageRecord> known;
            for (PackageRecord& record : packages(*studio.store))
                if (record.path == package.string()) {
                    known = std::move(record);
                    break;
                }
            if (!known)
                copyPackage(studio, package, std::nullopt, false);
            else if (known->role == PackageRecord::Role::copied)
                updateProject(studio, known->project);
            const std::optional<ProjectPackage::Manifest> manifest = ProjectPackage::manifest(package);
            answer.fromPackage = manifest ? std::optional(manifest->publisher) : std::nullopt;
        }
    }
}

// Where the files go when the caller named no project: the project already
// holding most of them, else the one whose footage they continue, else a new
// one. Nothing when there are no files to place.
std::optional<Project> settleProject(Studio& studio, const std::vector<std::filesystem::path>& urls,
                                     const std::vector<FoundFile>& files, const std::optional<std::string>& name,
                                     MediaImport& answer) {
    StudioStore& store = *studio.store;
    copyPackagesIn(studio, urls, answer);
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const FoundFile& file : files) paths.push_back(file.url.string());
    if (const std::optional<ProjectID> holder = projectHolding(store, paths)) return project(store, *holder);
    if (files.empty()) return std::nullopt;

    const std::vector<Date> dates = sampleDates(studio, urlsOf(files), sampledFiles);
    if (const std::optional<ProjectID> match = ShootMatch::match(dates, shootSpans(store))) {
        std::optional<Project> matched = project(store, *match);
        answer.matchedShoot = matched.has_value();
        return matched;
    }
    const std::string named =
        name ? *name
             : ShootNaming::name(enclosingFolderNames(studio.adapters.volumes->volumes(),
                                                      urls.empty() ? std::nullopt : std::optional(urls.front())),
                                 dates, Date::now(), UserCalendar::current());
    answer.createdProject = true;
    return createProject(studio, named, {}, false);
}

bool isCurrent(Studio& studio, ProjectID project) {
    try {
        return currentProject(*studio.store) == project;
    } catch (...) {
        return false;
    }
}

std::vector<FoundFile> notLookedFor(const std::vector<FoundFile>& files, GatheredImports& gathered) {
    std::vector<FoundFile> fresh;
    for (const FoundFile& file : files)
        if (gathered.lookedFor.insert(file.url.string()).second) fresh.push_back(file);
    return fresh;
}

// Adds the files to the project, counting the ones it already held and
// refreshing their bookmarks; answers the ids of those already held, and
// sets `seen` to each of them with its file as the walk found it.
std::vector<ClipID> insertFiles(Studio& studio, const std::vector<FoundFile>& files, ProjectID target,
                                MediaImport& answer, GatheredImports* gathered, std::vector<SeenFile>& seen) {
    StudioStore& store = *studio.store;
    std::vector<ClipID> existing;
    const auto insertClips = [&] {
        for (const FoundFile& file : files) {
            if (gathered) gathered->writing = file.url;
            const std::string path = file.url.string();
            if (std::optional<Clip> added =
                    addClip(store, target, path, file.bookmark, studio.adapters.media->kind(file.url), file.bytes,
                            file.modifiedAt)) {
                answer.added.push_back(std::move(*added));
                continue;
            }
            if (std::optional<ClipID> known = clipID(store, target, path)) {
                existing.push_back(*known);
                if (file.bytes)
                    seen.push_back({*known, file.url, FileStamp{file.bytes, file.modifiedAt}, std::nullopt});
            }
            if (refreshBookmark(store, target, path, file.bookmark)) ++answer.relinked;
        }
        if (gathered) gathered->writing.reset();
    };
    // One transaction: a commit per clip costs ten times the inserts on
    // a card of thousands of files. A failing insert therefore leaves
    // none of this run's clips. A gathering caller holds a savepoint of its
    // own around the whole run, which a failure rolls back.
    if (gathered)
        insertClips();
    else
        store.transaction(insertClips);
    return existing;
}

// Every clip of the run, new or already held, with the file it is.
std::vector<std::pair<ClipID, std::filesystem::path>> clipFiles(StudioStore& store, ProjectID target,
                                                                const std::vector<Clip>& added,
                                                                const std::vector<FoundFile>& files) {
    std::vector<std::pair<ClipID, std::filesystem::path>> drives;
    std::unordered_set<std::string> addedPaths;
    for (const Clip& clip : added) {
        drives.emplace_back(clip.id, clip.path);
        addedPaths.insert(clip.path);
    }
    for (const FoundFile& file : files) {
        if (addedPaths.contains(file.url.string())) continue;
        if (std::optional<ClipID> known = clipID(store, target, file.url.string()))
            drives.emplace_back(*known, file.url);
    }
    return drives;
}

void logImport(Studio& studio, const MediaImport& answer, std::size_t files) {
    studio.log.notice(format("add_media: %lld new, %lld relinked, %lld found on another drive, %lld "
                             "unreadable, of %lld files",
                             static_cast<long long>(answer.added.size()), static_cast<long long>(answer.relinked),
                             static_cast<long long>(answer.found), static_cast<long long>(answer.unreadable()),
                             static_cast<long long>(files)));
}

// One run over paths already checked, with the files a walk of them found.
// With `gathered`, the new clips and their drives are handed to the caller,
// and the timecode backfill and the index change are left to it: a caller
// that runs many does each once.
MediaImport importMedia(Studio& studio, const std::vector<std::filesystem::path>& urls, const MediaWalk& walk,
                        std::optional<ProjectID> project, const std::optional<std::string>& name,
                        GatheredImports* gathered) {
    StudioStore& store = *studio.store;
    MediaImport answer;
    answer.skipped = walk.skipped;
    answer.found = relinkOfflineMatches(studio, gathered ? notLookedFor(walk.files, *gathered) : walk.files);

    const std::optional<Project> target =
        project ? tarnix::project(store, *project) : settleProject(studio, urls, walk.files, name, answer);
    if (!target) {
        // Nothing was added anywhere: only the walk and the relinks report.
        answer.createdProject = false;
        answer.matchedShoot = false;
        answer.fromPackage.reset();
        return answer;
    }
    answer.project = target;
    if (urls.size() == 1 && isFolder(urls.front())) answer.folder = urls.front();

    std::vector<SeenFile> seen;
    const std::vector<ClipID> existing = insertFiles(studio, walk.files, target->id, answer, gathered, seen);
    std::vector<ClipID> queued;
    for (const Clip& clip : answer.added) queued.push_back(clip.id);
    if (gathered)
        gathered->queued.insert(gathered->queued.end(), queued.begin(), queued.end());
    else
        studio.footage.enqueue(studio, queued, !project || isCurrent(studio, target->id));
    answer.alreadyThere = static_cast<std::int64_t>(existing.size());
    // The walk has just found those files: what was remembered of them
    // being out of reach is stale.
    if (answer.relinked > 0 || !existing.empty()) forgetReachability(studio);
    // A gathering caller may still roll the run back: only a run of its own
    // sends clips whose files changed to be indexed again.
    if (!gathered) reindexChanged(studio, std::move(seen));
    studio.footage.requeueExisting(studio, existing);
    if (!answer.added.empty() && !gathered) studio.footage.startTimecodeBackfill(studio);
    if (answer.folder) {
        dropFailure("note a folder", [&] {
            noteFolder(store, target->id, answer.folder->string(), ClipAccess::makeBookmark(*answer.folder));
        });
    }

    const auto drives = clipFiles(store, target->id, answer.added, walk.files);
    if (gathered)
        gathered->drives.insert(gathered->drives.end(), drives.begin(), drives.end());
    else
        recordVolumes(studio, drives);

    logImport(studio, answer, walk.files.size());
    if (gathered) return answer;
    announceIndexChange(studio);
    return answer;
}

std::string detail(const std::vector<std::filesystem::path>& urls) { return std::to_string(urls.size()) + " urls"; }

// The import as a later walk of its folders leaves it: what the walks
// added, and the files left out as the folders hold them now.
MediaImport grownBy(MediaImport first, const MediaImport& later) {
    first.skipped = later.skipped;
    if (!later.project) return first;
    if (!first.project || first.project->id != later.project->id) {
        first.createdProject = later.createdProject;
        first.matchedShoot = later.matchedShoot;
    }
    first.project = later.project;
    first.added.insert(first.added.end(), later.added.begin(), later.added.end());
    first.relinked += later.relinked;
    first.alreadyThere += later.alreadyThere;
    first.found += later.found;
    if (!first.folder) first.folder = later.folder;
    if (later.fromPackage) first.fromPackage = later.fromPackage;
    return first;
}

// An import whose folders files still arrive in, between the rounds of its
// look: what it was given, every file its walks found, its row in the
// studio (none when keeping it failed) and the import as the walks have
// grown it.
struct Arrivals {
    std::vector<std::filesystem::path> urls;
    std::optional<std::string> name;
    std::unordered_set<std::string> walked;
    std::optional<std::int64_t> kept;
    MediaImport grown;
};

std::vector<std::string> pathTexts(const std::vector<std::filesystem::path>& urls) {
    std::vector<std::string> texts;
    texts.reserve(urls.size());
    for (const std::filesystem::path& url : urls) texts.push_back(url.string());
    return texts;
}

// Where the files that arrived go: the project the import went to while it
// holds any of the files its walks found, else the one holding most of them
// now (all moved to a project of their own, they are followed), else that
// project, else wherever the walk puts them.
std::optional<ProjectID> arrivalsProject(StudioStore& store, const Arrivals& arrivals) {
    const std::optional<ProjectID> chosen =
        arrivals.grown.project ? std::optional(arrivals.grown.project->id) : std::nullopt;
    if (chosen && std::ranges::any_of(arrivals.walked, [&](const std::string& path) {
            return clipID(store, *chosen, path).has_value();
        }))
        return chosen;
    if (const std::optional<ProjectID> holder =
            projectHolding(store, std::vector<std::string>(arrivals.walked.begin(), arrivals.walked.end())))
        return holder;
    return chosen;
}

// Adds the files of the walk that no walk of the import found before and
// that are no clip of the studio yet; whether it added any. When adding
// them fails, none of them counts as found: a later walk tries again.
bool addArrived(Studio& studio, Arrivals& arrivals, const MediaWalk& walk) {
    StudioStore& store = *studio.store;
    std::vector<std::string> found;
    bool added = false;
    dropFailure("add the files that arrived in a folder", [&] {
        std::vector<std::string> unwalked;
        MediaWalk fresh;
        fresh.skipped = walk.skipped;
        for (const FoundFile& file : walk.files) {
            const std::string path = file.url.string();
            if (arrivals.walked.contains(path)) continue;
            unwalked.push_back(path);
            if (clipsAt(store, path).empty()) fresh.files.push_back(file);
        }
        MediaImport later;
        later.skipped = walk.skipped;
        if (!fresh.files.empty()) {
            const std::optional<ProjectID> into = arrivalsProject(store, arrivals);
            later = runCommand(studio, "add_arrived_media", detail(arrivals.urls),
                               [&] { return importMedia(studio, arrivals.urls, fresh, into, arrivals.name, nullptr); });
            added = true;
        }
        arrivals.grown = grownBy(std::move(arrivals.grown), later);
        found = std::move(unwalked);
    });
    if (found.empty()) return added;
    arrivals.walked.insert(found.begin(), found.end());
    if (arrivals.kept)
        dropFailure("note the files that arrived in a folder", [&] {
            noteArrivalWalk(store, *arrivals.kept,
                            arrivals.grown.project ? std::optional(arrivals.grown.project->id) : std::nullopt, found);
        });
    return added;
}

void lookAgain(Studio& studio, std::shared_ptr<Arrivals> arrivals, std::vector<FolderLook> folders, bool walkOwed);

// A project deleted meanwhile ends the look; one that cannot be read does
// not.
bool projectRemains(StudioStore& store, const MediaImport& import) {
    bool remains = true;
    if (import.project)
        dropFailure("read the project files arrive for",
                    [&] { remains = project(store, import.project->id).has_value(); });
    return remains;
}

// One round of the look is over: the files that came are added, and the
// look goes on while the folders remain, or ends, telling the import as it
// grew.
void takeArrivals(Studio& studio, std::shared_ptr<Arrivals> arrivals, std::optional<ArrivalWalk> found) {
    const bool grew = found && addArrived(studio, *arrivals, found->walk);
    if (found && !found->folders.empty() && projectRemains(*studio.store, arrivals->grown)) {
        if (grew && studio.onImportGrown) studio.onImportGrown(arrivals->grown);
        return lookAgain(studio, std::move(arrivals), std::move(found->folders), false);
    }
    --studio.footage.arrivalsAwaited;
    if (arrivals->kept)
        dropFailure("forget an import whose files arrived",
                    [&] { forgetArrivingImport(*studio.store, *arrivals->kept); });
    arrivals->grown.stillArriving = false;
    if (studio.onImportGrown) studio.onImportGrown(arrivals->grown);
}

void lookAgain(Studio& studio, std::shared_ptr<Arrivals> arrivals, std::vector<FolderLook> folders, bool walkOwed) {
    std::vector<std::filesystem::path> urls = arrivals->urls;
    lookForArrivals(studio, std::move(folders), walkOwed, std::move(urls),
                    [arrivals = std::move(arrivals)](Studio& studio, std::optional<ArrivalWalk> found) {
                        takeArrivals(studio, arrivals, std::move(found));
                    });
}

// Looks at the folders still being written to until they stand still for
// the arrival span, adding after each change, once they have settled, the
// files that came meanwhile; the import is kept in the studio so that a
// quit does not end the look.
void addWhatArrives(Studio& studio, const std::vector<std::filesystem::path>& urls, std::vector<FolderLook> writing,
                    const MediaWalk& walk, const std::optional<std::string>& name, MediaImport& answer) {
    answer.stillArriving = true;
    answer.arrivals = ++studio.footage.lastArrivals;
    ++studio.footage.arrivalsAwaited;
    auto arrivals = std::make_shared<Arrivals>();
    arrivals->urls = urls;
    arrivals->name = name;
    std::vector<std::string> walked;
    for (const FoundFile& file : walk.files) walked.push_back(file.url.string());
    arrivals->walked.insert(walked.begin(), walked.end());
    arrivals->grown = answer;
    dropFailure("keep an import whose files are still arriving", [&] {
        arrivals->kept =
            keepArrivingImport(*studio.store, pathTexts(urls),
                               answer.project ? std::optional(answer.project->id) : std::nullopt, name, walked);
    });
    lookAgain(studio, std::move(arrivals), std::move(writing), true);
}

} // namespace

std::int64_t MediaImport::unreadable() const {
    return std::accumulate(skipped.begin(), skipped.end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& entry) { return sum + entry.second; });
}

std::vector<std::filesystem::path> mediaPaths(const std::vector<std::filesystem::path>& given) {
    std::map<std::filesystem::path, std::filesystem::path> checked;
    return mediaPaths(given, checked);
}

std::vector<std::filesystem::path> mediaPaths(const std::vector<std::filesystem::path>& given,
                                              std::map<std::filesystem::path, std::filesystem::path>& checked) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(given.size());
    for (const std::filesystem::path& path : given) {
        auto known = checked.find(path);
        if (known == checked.end()) known = checked.emplace(path, callerPath(path, PathUse::media)).first;
        paths.push_back(known->second);
    }
    return paths;
}

MediaImport addMedia(Studio& studio, const std::vector<std::filesystem::path>& given, std::optional<ProjectID> project,
                     const std::optional<std::string>& name) {
    return runCommand(studio, "add_media", detail(given), [&] {
        const std::vector<std::filesystem::path> urls = mediaPaths(given);
        const MediaWalk walk = mediaFiles(urls, studio.adapters.media->supportedExtensions());
        MediaImport answer = importMedia(studio, urls, walk, project, name, nullptr);
        // Looked at after the walk: whatever landed during it counts.
        if (std::vector<FolderLook> writing = foldersBeingWritten(studio, urls); !writing.empty())
            addWhatArrives(studio, urls, std::move(writing), walk, name, answer);
        return answer;
    });
}

MediaImport addMediaGathering(Studio& studio, const std::vector<std::filesystem::path>& checked, ProjectID project,
                              GatheredImports& gathered) {
    return runCommand(studio, "add_media", detail(checked), [&] {
        return importMedia(studio, checked, mediaFiles(checked, studio.adapters.media->supportedExtensions()), project,
                           std::nullopt, &gathered);
    });
}

std::vector<Clip> addMedia(Studio& studio, const std::vector<std::filesystem::path>& urls, ProjectID project) {
    return addMedia(studio, urls, std::optional<ProjectID>(project)).added;
}

void takeUpArrivals(Studio& studio) {
    StudioStore& store = *studio.store;
    std::vector<ArrivingImport> kept;
    dropFailure("read the imports whose files were still arriving", [&] { kept = arrivingImports(store); });
    for (const ArrivingImport& import : kept) {
        auto arrivals = std::make_shared<Arrivals>();
        arrivals->urls.assign(import.urls.begin(), import.urls.end());
        arrivals->name = import.name;
        arrivals->kept = import.id;
        // Without what its walks found, a clip moved away or deleted since
        // would come back: the import waits for a launch that reads them.
        bool read = false;
        dropFailure("take up an import whose files were still arriving", [&] {
            arrivals->walked = arrivalWalked(store, import.id);
            if (import.project) arrivals->grown.project = project(store, *import.project);
            read = true;
        });
        if (!read) continue;
        std::vector<FolderLook> folders = foldersOf(studio, arrivals->urls);
        if (folders.empty()) {
            dropFailure("forget an import whose folders are gone", [&] { forgetArrivingImport(store, import.id); });
            continue;
        }
        arrivals->grown.stillArriving = true;
        arrivals->grown.resumed = true;
        arrivals->grown.arrivals = ++studio.footage.lastArrivals;
        if (arrivals->urls.size() == 1 && isFolder(arrivals->urls.front()))
            arrivals->grown.folder = arrivals->urls.front();
        ++studio.footage.arrivalsAwaited;
        // Whatever landed while the studio was closed is walked once the
        // folders have settled.
        lookAgain(studio, std::move(arrivals), std::move(folders), true);
    }
}

} // namespace tarnix
