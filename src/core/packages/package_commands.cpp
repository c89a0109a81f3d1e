/*
 * Publishing builds a complete package in a hidden folder beside its final place, swaps it in by
 * rename and then records it. Copying goes the other way: it checks the package's entries, works
 * on a private copy of the database, brings the rows into the studio, then the proxies, bookmarks
 * and volumes, and last records the source. The publication date stored with that record is what
 * the update check later compares with the package's manifest. Both directions run as commands and
 * remove their working folder when they fail.
 */
#include "core/packages/package_commands.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "core/footage/clip_access.h"
#include "core/footage/moved_drives.h"
#include "core/footage/reachability.h"
#include "core/packages/project_package.h"
#include "core/studio/caller_path.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/base/error.h"
#include "domain/base/random_uuid.h"
#include "domain/base/text.h"
#include "domain/projects/package_error.h"
#include "media/embed/embedder.h"
#include "store/clips.h"
#include "store/folders.h"
#include "store/packages.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

// The package's folder name must stay inside the chosen folder: publishing
// moves aside and deletes whatever lies at its place.
bool isOneFolderName(const std::string& name) {
    // "a/b" would name a folder inside another one, and a NUL would cut the name short once it
    // reaches the system's path calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A hidden name beside the package, ".<package>.<role>-" and eight
// characters of a fresh UUID, so that two runs never share one.
fs::path besidePackage(const fs::path& package, std::string_view role) {
    // For a package "Trip.x" and the role "old" this gives something like ".Trip.x.old-1A2B3C4D".
    // Keeping the same parent folder lets the result be renamed into place without crossing file
    // systems.
    std::string name = ".";
    name.append(package.filename().string()).append(".").append(role).append("-");
    name.append(randomUUID(LetterCase::upper), 0, 8);
    return package.parent_path() / name;
}

// Runs the body; on failure removes the folder before the error goes on.
template <class Body>
decltype(auto) removingOnFailure(const fs::path& folder, Body&& body) {
    // The removal cannot throw, so the body's own error is the one that reaches the caller. On
    // success the folder is left alone: publishing has renamed it away by then, and copying
    // removes it itself.
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ProjectPackage::removeIfPresent(folder);
        throw;
    }
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so the check has to come after it to notice a full
    // disk.
    out.close();
    if (!out) throw Error("The package's description could not be written.");
}

// A folder cannot be renamed onto one that has contents, so an existing package is first moved
// aside. If the second rename fails, the old package is moved back and the first error goes on;
// the old one is deleted only once the new one stands in its place.
void putInPlace(const fs::path& built, const fs::path& package) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(package, error))) {
        fs::rename(built, package);
        return;
    }
    const fs::path old = besidePackage(package, "old");
    fs::rename(package, old);
    try {
        fs::rename(built, package);
    } catch (...) {
        std::error_code ignored;
        fs::rename(old, package, ignored);
        throw;
    }
    ProjectPackage::removeIfPresent(old);
}

// A private folder of the system's temporary folder, made by mkdtemp.
fs::path workingFolder() {
    // mkdtemp writes the chosen name over the six X characters, so the pattern must be a string
    // that can be changed.
    std::string pattern = (fs::temp_directory_path() / "tarnix-package-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw Error("A temporary folder for the package could not be made.");
    return pattern;
}

// The package's image model must be the one this studio's search reads:
// the studio's recorded model, or, before it has one, the running
// embedder's, which is what its own clips will be indexed with.
void checkImageModel(Studio& studio, const VectorModel& packaged) {
    const std::optional<VectorModel> held = vectorModel(*studio.store, VectorFamily::frame);
    if (held) {
        if (!(*held == packaged)) throw PackageError::otherModel();
        return;
    }
    const VectorModel running{studio.adapters.embedder->name(), studio.adapters.embedder->dimension()};
    if (!(running == packaged)) throw PackageError::otherModel();
    // From here on the studio has a recorded model, and later packages are compared with it
    // instead of the running embedder.
    recordVectorModel(*studio.store, VectorFamily::frame, packaged.name, packaged.dimension);
}

// Looks at the entry itself, so a link whose target is gone still counts as present. So does an
// entry whose status cannot be read; only a plain "not found" gives false.
bool isPresent(const fs::path& location) {
    std::error_code error;
    return fs::symlink_status(location, error).type() != fs::file_type::not_found;
}

void copyProxies(Studio& studio, const fs::path& package, const PackageCopy& copy) {
    fs::create_directories(studio.proxy.root / ProjectPackage::proxyFolder);
    for (const PackageCopy::CopiedClip& clip : copy.clips) {
        // The package names proxy folders by its own clip numbers, the studio by the new ones:
        // clip 12 copied in as clip 340 is read from folder "12" and written to the studio's
        // folder for 340.
        const fs::path from = package / ProjectPackage::proxyFolder / std::to_string(clip.from.raw);
        const fs::path to = studio.proxy.proxyFolder(clip.to);
        // The package's entries were found plain before the import; one
        // that is not now was swapped in since.
        if (isPresent(from) && !isPresent(to) && !ProjectPackage::copyPlainFolder(from, to))
            throw UnsafePackageError::notPlainFiles();
    }
}

void announceCopy(Studio& studio) {
    forgetReachability(studio);
    invalidateIndex(studio);
    // The count goes up before the callback runs, so a listener that reads it sees the new value.
    ++studio.stacksGeneration;
    if (studio.onStacksChanged) studio.onStacksChanged();
}

// The order matters: the entries are checked before any of them is opened, and the image model is
// compared before clips are written to the studio. Bookmarks and volumes follow the copy because
// they need the paths and clip ids it returns.
PackageCopy runPackageCopy(Studio& studio, const fs::path& package, std::optional<ProjectID> into,
                           bool includingFaces) {
    const fs::path database = package / ProjectPackage::databaseName;
    // The check for plain entries accepts a package without a database, so its absence is caught
    // here.
    if (!isPresent(database)) throw PackageError::empty();
    ProjectPackage::requirePlainEntries(package);
    const fs::path working = workingFolder();
    return removingOnFailure(working, [&] {
        const fs::path copied = working / ProjectPackage::databaseName;
        fs::copy_file(database, copied);
        // Opening migrates the copy; the package itself is only read.
        const std::optional<PackageProject> found = packageProject(copied);
        if (!found) throw PackageError::empty();
        if (found->frameModel) checkImageModel(studio, *found->frameModel);
        // Without a target project the id passed is just a filler, and the flag after it asks for
        // a new project.
        const PackageCopy copy = tarnix::copyPackage(*studio.store, copied, into.value_or(ProjectID{}), !into,
                                                     package.parent_path().string(), includingFaces);
        copyProxies(studio, package, copy);

        std::vector<std::pair<std::string, Bytes>> bookmarks;
        std::vector<std::pair<ClipID, fs::path>> files;
        for (const PackageCopy::CopiedClip& clip : copy.clips) {
            // A clip for which no bookmark can be made is left out of the bookmarks but still has
            // its volume recorded.
            if (std::optional<Bytes> made = ClipAccess::makeBookmark(clip.path))
                bookmarks.emplace_back(clip.path, std::move(*made));
            files.emplace_back(clip.to, clip.path);
        }
        if (!bookmarks.empty()) setBookmarks(*studio.store, bookmarks);
        recordVolumes(studio, files);

        // Without a readable manifest the clips stay copied but no record is written by this run.
        if (const auto manifest = ProjectPackage::manifest(package))
            setPackage(*studio.store,
                       PackageRecord{copy.project, package.string(), PackageRecord::Role::copied, manifest->publisher,
                                     manifest->machine, manifest->publishedAt, manifest->clips});
        announceCopy(studio);
        ProjectPackage::removeIfPresent(working);
        return copy;
    });
}

} // namespace

fs::path publishProject(Studio& studio, ProjectID id, const fs::path& given, bool includingFaces,
                        bool replacingOthers) {
    return runCommand(studio, "publish_project", std::nullopt, [&] {
        const std::optional<Project> found = project(*studio.store, id);
        if (!found) throw PackageError::empty();
        if (!isOneFolderName(found->name))
            throw Error("A project whose name holds \"/\" or is \"..\" cannot be published; rename it first.");
        // The name was checked above, before it becomes part of a path.
        const std::string packageName = found->name + "." + std::string(ProjectPackage::pathExtension);
        // The package is built under the longest name it ever has.
        const fs::path folder =
            callerPath(given, PathUse::folderToWrite, besidePackage(packageName, "partial").filename().native());
        const fs::path package = folder / packageName;
        const std::pair<std::string, std::string> identity = ProjectPackage::publisherIdentity();
        const std::string& publisher = identity.first;
        const std::string& machine = identity.second;
        // A difference in either the account or the computer is enough to refuse, so the same
        // account on a second computer needs replacingOthers too.
        if (const auto existing = ProjectPackage::manifest(package))
            if ((existing->machine != machine || existing->publisher != publisher) && !replacingOthers)
                throw PackageError::publishedByOther(existing->publisher, existing->machine);

        const fs::path building = besidePackage(package, "partial");
        fs::create_directories(building);
        const ProjectPackage::Manifest manifest = removingOnFailure(building, [&] {
            std::int64_t clips = 0;
            {
                // The inner block destroys this store before the folder around its database is
                // renamed.
                StudioStore written(building / ProjectPackage::databaseName);
                clips = fill(written, studio.store->url(), id, folder.string(), includingFaces);
            }
            const fs::path proxies = building / ProjectPackage::proxyFolder;
            fs::create_directories(proxies);
            // The folders carry this studio's clip numbers, which is how copyProxies looks them up
            // again.
            for (const Clip& clip : clipsIn(*studio.store, id)) {
                const fs::path from = studio.proxy.proxyFolder(clip.id);
                // A proxy folder holding a link (from a package copied in
                // before links were refused) is not carried out: followed,
                // the link would publish whatever it names.
                if (isPresent(from) && !ProjectPackage::copyPlainFolder(from, proxies / std::to_string(clip.id.raw)))
                    studio.log.error(format("publish_project: the proxies of clip %lld hold a link; left out",
                                            static_cast<long long>(clip.id.raw)));
            }
            // The manifest is written after the database and proxies because it carries the clip
            // count that fill returned.
            ProjectPackage::Manifest made{publisher, machine, Date::now(), clips, found->name};
            writeText(building / ProjectPackage::manifestName, ProjectPackage::manifestText(made));
            putInPlace(building, package);
            return made;
        });
        // Recorded only once the package is in place, with the same date as its manifest.
        setPackage(*studio.store, PackageRecord{id, package.string(), PackageRecord::Role::published, publisher,
                                                machine, manifest.publishedAt, manifest.clips});
        return package;
    });
}

PackageCopy copyPackage(Studio& studio, const fs::path& package, std::optional<ProjectID> into, bool includingFaces) {
    return runCommand(studio, "copy_package", std::nullopt,
                      [&] { return runPackageCopy(studio, package, into, includingFaces); });
}

// The first record of the project decides: if it was published rather than copied, the answer is
// 0. Updates are copied without faces.
std::int64_t updateProject(Studio& studio, ProjectID project) {
    for (const PackageRecord& record : packages(*studio.store)) {
        if (record.project != project) continue;
        if (record.role != PackageRecord::Role::copied) return 0;
        return static_cast<std::int64_t>(copyPackage(studio, record.path, project, false).clips.size());
    }
    return 0;
}

std::vector<PackageRecord> packages(Studio& studio) { return packages(*studio.store); }

std::vector<PackageUpdate> packageUpdates(Studio& studio) {
    std::vector<PackageUpdate> updates;
    for (const PackageRecord& record : packages(*studio.store)) {
        if (record.role != PackageRecord::Role::copied) continue;
        const auto manifest = ProjectPackage::manifest(record.path);
        // Equal dates are no update, so a project copied from the current package is not listed.
        if (!manifest || !(manifest->publishedAt.secondsSince1970 > record.publishedAt.secondsSince1970)) continue;
        const auto held = static_cast<std::int64_t>(clipsIn(*studio.store, record.project).size());
        // With 15 clips in the manifest and 12 in the project this gives 3. With 20 in the project
        // it gives 0, and the update is still listed.
        updates.push_back({record.project, std::max<std::int64_t>(0, manifest->clips - held), manifest->publisher,
                           manifest->machine});
    }
    return updates;
}

} // namespace tarnix
