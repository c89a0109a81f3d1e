/*
 * Turns a folder of old footage into proposed shoots, and given shoots into projects. Proposing
 * walks the folder on another thread, groups the files it found, marks the shoots that a project
 * already holds and estimates what the rest would cost the studio in bytes. Proposed shoots can be
 * merged or split before their names and files are handed over to be added. Adding runs in one
 * outer transaction with savepoints inside it, and gathers the clips to queue and the drives to
 * record in one shared GatheredImports. Queuing comes after that transaction has closed, and a
 * failed shoot is thrown only then, so the shoots made before it stay.
 */
#include "core/footage/archive_proposals.h"

#include <algorithm>
#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/footage/add_media.h"
#include "core/footage/folder_walk.h"
#include "core/footage/footage_state.h"
#include "core/footage/media_walk.h"
#include "core/footage/moved_drives.h"
#include "core/studio/backups.h"
#include "core/studio/caller_path.h"
#include "core/studio/command_runner.h"
#include "core/studio/file_dates.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/error.h"
#include "domain/base/text.h"
#include "domain/projects/shoot_naming.h"
#include "domain/projects/shoots.h"
#include "media/media_source.h"
#include "store/files.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

// Below this much footage the studio's own bytes per footage byte are not
// worth measuring.
constexpr std::int64_t measuredFootage = 10'000'000'000;
// The share assumed instead of a measured one: 100 GB of new footage is then estimated to add 1
// GB.
constexpr double smallStudioRatio = 0.01;

// Leaves the empty entries out, so positions in the answer no longer match those in files or
// sizes.
std::vector<Date> presentTimes(const std::vector<std::optional<Date>>& times) {
    std::vector<Date> present;
    for (const auto& time : times)
        if (time) present.push_back(*time);
    return present;
}

// The name is worked out again from the times and compared. A shoot for which dateName answers
// nothing is never date-named, as an empty optional equals no string.
bool isDateName(const ArchiveShoot& shoot, Date now, const UserCalendar& calendar) {
    return ShootNaming::dateName(presentTimes(shoot.times), now, calendar) == shoot.name;
}

// Copies the three lists together to keep them in step. The name and alreadyIn stay unset, so the
// caller has to name the part.
ArchiveShoot entries(const ArchiveShoot& shoot, const std::vector<std::size_t>& indices) {
    ArchiveShoot part;
    for (std::size_t i : indices) {
        part.files.push_back(shoot.files[i]);
        part.times.push_back(shoot.times[i]);
        part.sizes.push_back(shoot.sizes[i]);
    }
    return part;
}

// A path ending in a separator has an empty filename, so its parent is asked: "/old/2019/" and
// "/old/2019" both give "2019". The root directory gives an empty string.
std::string lastComponent(const std::filesystem::path& path) {
    const std::filesystem::path normal = path.lexically_normal();
    return (normal.has_filename() ? normal.filename() : normal.parent_path().filename()).string();
}

struct WalkedFile {
    ShootFile file;
    std::filesystem::path url;
};

struct ArchiveWalk {
    std::vector<WalkedFile> files;
    std::map<std::string, std::int64_t> skipped;
};

// Only files with a readable extension are kept. Of the others, those with a camera media
// extension are counted as skipped and the rest pass without a trace.
ArchiveWalk archiveFiles(const std::filesystem::path& root, const std::set<std::string>& readable) {
    ArchiveWalk walk;
    std::filesystem::path base = root.lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    for (const std::filesystem::path& item : folderItems(root)) {
        const std::string extension = lowercasedExtension(item);
        if (!readable.contains(extension)) {
            if (cameraMediaExtensions().contains(extension)) ++walk.skipped[extension];
            continue;
        }
        // A status that can't be read doesn't drop the file: it is kept without a date or size.
        // What is known not to be a regular file, such as a folder named like a clip, is left out.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(item, error);
        if (!error && !std::filesystem::is_regular_file(status)) continue;
        ShootFile file;
        file.path = item.string();
        // The folders between the root and the file, outermost first: with the root /old,
        // /old/trip/day1/a.mov gives "trip" and "day1". A file directly in the root has the
        // relative path "." and so gets no folders.
        for (const auto& folder : item.parent_path().lexically_relative(base))
            if (folder != ".") file.folders.push_back(folder.string());
        if (!error) {
            file.recordedAt = modificationDate(item);
            const std::uintmax_t size = std::filesystem::file_size(item, error);
            if (!error) file.bytes = static_cast<std::int64_t>(size);
        }
        walk.files.push_back({std::move(file), item});
    }
    return walk;
}

// Each file votes for the project of the lowest clip of its name and size.
std::optional<ProjectID> holder(StudioStore& store, const ArchiveShoot& shoot) {
    // Files without a matching clip cast no vote but still count in the total below.
    std::unordered_map<ProjectID, std::int64_t> votes;
    for (std::size_t i = 0; i < shoot.files.size(); ++i) {
        const std::vector<Clip> matching = clipsMatching(store, shoot.sizes[i], shoot.files[i].filename().string());
        if (!matching.empty()) ++votes[matching.front().projectID];
    }
    // More than half is required, so at most one project can qualify and the map's order doesn't
    // matter. Of 4 files, 2 votes are too few (4 > 4 fails) and 3 are enough (6 > 4).
    for (const auto& [project, count] : votes)
        if (2 * count > static_cast<std::int64_t>(shoot.files.size())) return project;
    return std::nullopt;
}

// Bytes the studio keeps per byte of footage, from the store file and the Proxy and Audio folders.
// With 200 GB of footage and 3 GB of these the ratio is 0.015. The clamp keeps an unusual studio
// from giving an estimate below 0.1% or above 5%. The early return also rules out a division by
// zero.
double studioBytesRatio(Studio& studio) {
    const std::int64_t footage = contentCounts(*studio.store).footageBytes;
    if (footage <= measuredFootage) return smallStudioRatio;
    const std::filesystem::path package = studio.store->url().parent_path();
    const std::int64_t footprint =
        std::async(std::launch::async, [&] {
            return diskSize(studio.store->url()) + diskSize(package / "Proxy") + diskSize(package / "Audio");
        }).get();
    return std::clamp(static_cast<double>(footprint) / static_cast<double>(footage), 0.001, 0.05);
}

// Takes the space available to an ordinary process, which can be less than what is free on the
// volume.
std::optional<std::int64_t> volumeFreeBytes(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(space.available);
}

// Why one shoot of add_projects was not added: the sentence the caller
// shows, which names the shoot and the file to blame, and the log's line,
// which gives their positions instead (the names are the user's own words).
struct ShootFailure {
    // Has to stay declared before why: members are initialised in this order, and the second
    // constructor reads file to choose the wording of why.
    std::optional<std::filesystem::path> file;
    std::optional<std::size_t> fileNumber;
    std::string why; // what follows the file in the sentence
    std::string logWhy;
    std::string sentence;
    std::string logLine;

    ShootFailure(std::filesystem::path path, std::size_t number, std::string reason)
        : file(std::move(path)), fileNumber(number), why(reason), logWhy(std::move(reason)) {}
    // A failure while the shoot was written, at a file when one was being
    // written.
    ShootFailure(std::optional<std::filesystem::path> writing, std::exception_ptr error)
        : file(std::move(writing)), why(file ? "could not be added. " + userMessage(error) : userMessage(error)),
          logWhy(errorText(error)) {}

    // Must run before sentence or logLine is read, as the constructors leave both empty. Positions
    // are counted from one in the log: index 2 of 12 with fileNumber 4 reads "shoot 3 of 12 not
    // added, at its file 5".
    void name(const std::string& shoot, std::size_t index, std::size_t count) {
        sentence = "The shoot \"" + cleanedText(shoot) + "\" was not added";
        sentence += file ? " because " + cleanedText(file->string()) + " " + why : ". " + why;
        logLine = format("add_projects: shoot %zu of %zu not added", index + 1, count);
        if (fileNumber) logLine += format(", at its file %zu", *fileNumber + 1);
        logLine += ": " + logWhy;
    }
};

// The shoot's paths as callerPath resolves them, each looked at once
// however many shoots name it; a path refused, or at which nothing
// exists, fails the shoot.
std::vector<std::filesystem::path> shootFiles(const std::vector<std::filesystem::path>& given,
                                              std::map<std::filesystem::path, std::filesystem::path>& checked) {
    std::vector<std::filesystem::path> files;
    files.reserve(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        try {
            // One path at a time, so that a refusal can be tied to its position in the list.
            files.push_back(mediaPaths({given[i]}, checked).front());
        } catch (const RefusedPath& refused) {
            throw ShootFailure(given[i], i, "can't be used: " + refused.reason() + ".");
        }
        std::error_code error;
        // With an error code, exists answers false instead of throwing, so a path that can't be
        // examined fails here as well. The failure names the path as it was given, not as it was
        // resolved.
        if (!std::filesystem::exists(files.back(), error)) throw ShootFailure(given[i], i, "doesn't exist.");
    }
    return files;
}

// Shoots are written in savepoints of this many: a savepoint copies each
// page it first changes, 64 KiB, which for one shoot alone cost more than
// the shoot's own rows.
constexpr std::size_t shootsPerSavepoint = 64;

// The shoots of one add_projects call, made one after another.
struct ShootAdding {
    Studio& studio;
    const std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>& shoots;
    // In the order of the shoots, but without those that have no files, so positions here can
    // differ from positions in shoots.
    std::vector<Project> made;
    GatheredImports gathered;
    // Kept when a savepoint is undone: it holds resolved paths, not rows of the store.
    std::map<std::filesystem::path, std::filesystem::path> checked;
    std::optional<ShootFailure> failure;

    // Throws the shoot's failure, named.
    void addShoot(std::size_t index) {
        const auto& [name, given] = shoots[index];
        if (given.empty()) return;
        // Otherwise a failure before this shoot's first clip could be blamed on a file of an
        // earlier shoot.
        gathered.writing.reset();
        std::optional<ShootFailure> failed;
        try {
            // Every path is checked before the project is created, so a bad path is found before
            // anything of this shoot is written.
            const std::vector<std::filesystem::path> files = shootFiles(given, checked);
            Project project = createProject(*studio.store, name, {}, false);
            addMediaGathering(studio, files, project.id, gathered);
            made.push_back(std::move(project));
            return;
        } catch (const ShootFailure& refused) {
            failed = refused;
        } catch (...) {
            // Any other exception becomes a ShootFailure too, as that is the only type addShoots
            // catches. What else the savepoint throws passes through it to the outer transaction.
            failed = ShootFailure(gathered.writing, std::current_exception());
        }
        failed->name(name, index, shoots.size());
        throw *failed;
    }

    // The shoots from `from` up to `to` in one savepoint, which a failure
    // undoes whole; answers the shoot that failed, kept in `failure`.
    std::optional<std::size_t> addShoots(std::size_t from, std::size_t to) {
        // Undoing the savepoint restores the store but not these lists. Their lengths are kept so
        // that entries for undone projects and clips can be cut off again, leaving those of
        // earlier savepoints.
        const std::size_t madeBefore = made.size();
        const std::size_t queuedBefore = gathered.queued.size();
        const std::size_t drivesBefore = gathered.drives.size();
        // Declared outside the transaction so that it still tells which shoot failed after the
        // throw.
        std::size_t at = from;
        try {
            studio.store->transaction([&] {
                for (; at < to; ++at) addShoot(at);
            });
            return std::nullopt;
        } catch (const ShootFailure& failed) {
            failure = failed;
        }
        made.erase(made.begin() + static_cast<std::ptrdiff_t>(madeBefore), made.end());
        gathered.queued.resize(queuedBefore);
        gathered.drives.resize(drivesBefore);
        // The offline namesakes found for the undone files were undone too:
        // they are looked for again.
        gathered.lookedFor.clear();
        return at;
    }
};

} // namespace

// The times follow the order of the files, not of recording, so all of them are searched.
std::optional<Date> ArchiveShoot::firstRecorded() const {
    const std::vector<Date> present = presentTimes(times);
    if (present.empty()) return std::nullopt;
    return *std::min_element(present.begin(), present.end(),
                             [](Date a, Date b) { return a.secondsSince1970 < b.secondsSince1970; });
}

std::optional<Date> ArchiveShoot::lastRecorded() const {
    const std::vector<Date> present = presentTimes(times);
    if (present.empty()) return std::nullopt;
    return *std::max_element(present.begin(), present.end(),
                             [](Date a, Date b) { return a.secondsSince1970 < b.secondsSince1970; });
}

// The starting value is 64 bits wide because accumulate sums in its type: with a plain 0, three
// files of 1 GB would already overflow an int.
std::int64_t ArchiveShoot::bytes() const { return std::accumulate(sizes.begin(), sizes.end(), std::int64_t(0)); }

ArchiveShoot ArchiveShoot::merged(const ArchiveShoot& other, Date now, const UserCalendar& calendar) const {
    ArchiveShoot both = *this;
    // Tested on the receiver as it was, before the other's times are added: a date name is
    // recognised only against the times it was made from.
    if (isDateName(*this, now, calendar) && !isDateName(other, now, calendar)) both.name = other.name;
    // The lists are joined as they are: a file in both shoots appears twice, and nothing is sorted
    // by time.
    both.files.insert(both.files.end(), other.files.begin(), other.files.end());
    both.times.insert(both.times.end(), other.times.begin(), other.times.end());
    both.sizes.insert(both.sizes.end(), other.sizes.begin(), other.sizes.end());
    // Two shoots without a holder compare equal and stay without one.
    if (alreadyIn != other.alreadyIn) both.alreadyIn.reset();
    return both;
}

std::optional<std::pair<ArchiveShoot, ArchiveShoot>> ArchiveShoot::split(Date now, const UserCalendar& calendar) const {
    // Positions of the timed files, sorted by time below, so the shoot's own lists keep their
    // order.
    std::vector<std::size_t> timed;
    for (std::size_t i = 0; i < times.size(); ++i)
        if (times[i]) timed.push_back(i);
    std::stable_sort(timed.begin(), timed.end(), [&](std::size_t a, std::size_t b) {
        return times[a]->secondsSince1970 < times[b]->secondsSince1970;
    });
    if (timed.size() < 2) return std::nullopt;
    std::size_t cut = 0;
    // Below zero, so that the first gap is taken even when it is 0; the check after the loop then
    // turns away shoots whose times are all equal.
    double widest = -1;
    for (std::size_t k = 0; k + 1 < timed.size(); ++k) {
        const double gap = times[timed[k + 1]]->secondsSince1970 - times[timed[k]]->secondsSince1970;
        // Recordings at 10:00, 10:05, 15:00 and 15:02 have gaps of 300, 17700 and 120 seconds,
        // which makes cut 2: two timed files go to the earlier part. As cut lies between 1 and one
        // less than the timed files, neither part is empty.
        if (gap > widest) {
            widest = gap;
            cut = k + 1;
        }
    }
    if (widest <= 0) return std::nullopt;

    std::vector<bool> early(files.size(), false);
    // Untimed files begin as early; the timed ones before the cut join them.
    for (std::size_t i = 0; i < files.size(); ++i) early[i] = !times[i];
    for (std::size_t k = 0; k < cut; ++k) early[timed[k]] = true;
    std::vector<std::size_t> first, second;
    // Goes through the files in their own order, so each part keeps that order rather than the
    // order of time.
    for (std::size_t i = 0; i < files.size(); ++i) (early[i] ? first : second).push_back(i);

    ArchiveShoot before = entries(*this, first);
    before.name = name;
    ArchiveShoot after = entries(*this, second);
    after.name = ShootNaming::dateName(presentTimes(after.times), now, calendar).value_or(name);
    return std::pair{std::move(before), std::move(after)};
}

ArchiveProposal proposeProjects(Studio& studio, const std::filesystem::path& given) {
    return runCommand(studio, "propose_projects", lastComponent(given), [&] {
        const std::filesystem::path root = callerPath(given, PathUse::folderToRead);
        const std::set<std::string> readable = studio.adapters.media->supportedExtensions();
        // The caller waits for the walk, and get rethrows here what the walk threw.
        const ArchiveWalk walk = std::async(std::launch::async, [&] { return archiveFiles(root, readable); }).get();
        std::vector<ShootFile> files;
        // Copied in the same order, because the positions in a ProposedShoot are used further down
        // to index walk.files.
        for (const WalkedFile& walked : walk.files) files.push_back(walked.file);
        const Date now = Date::now();
        const UserCalendar calendar = UserCalendar::current();
        std::vector<ProposedShoot> proposed = Shoots::propose(files, now, calendar);

        const std::string rootName = lastComponent(root);
        // True as well for files directly in the root, as they have no folders to test. A single
        // shoot then takes the root's name, unless that is generic too.
        const bool onlyGenericFolders = std::all_of(files.begin(), files.end(), [](const ShootFile& file) {
            return std::all_of(file.folders.begin(), file.folders.end(),
                               [](const std::string& folder) { return ShootNaming::isGeneric(folder); });
        });
        if (proposed.size() == 1 && !ShootNaming::isGeneric(rootName) && onlyGenericFolders)
            proposed.front().name = rootName;

        ArchiveProposal proposal;
        proposal.root = root;
        proposal.skipped = walk.skipped;
        std::int64_t newBytes = 0;
        for (const ProposedShoot& shoot : proposed) {
            ArchiveShoot archive;
            archive.name = shoot.name;
            for (std::size_t i : shoot.files) {
                archive.files.push_back(walk.files[i].file.path);
                archive.times.push_back(walk.files[i].file.recordedAt);
                archive.sizes.push_back(walk.files[i].file.bytes);
            }
            archive.alreadyIn = holder(*studio.store, archive);
            // A held shoot adds nothing to the estimate, not even for those of its files that no
            // clip matches.
            if (!archive.alreadyIn) newBytes += archive.bytes();
            proposal.shoots.push_back(std::move(archive));
        }
        proposal.studioBytesFree = volumeFreeBytes(studio.store->url().parent_path());
        proposal.studioBytesNeeded =
            static_cast<std::int64_t>(studioBytesRatio(studio) * static_cast<double>(newBytes));
        return proposal;
    });
}

std::vector<Project> addProjects(
    Studio& studio, const std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>& shoots) {
    return runCommand(studio, "add_projects", std::to_string(shoots.size()) + " shoots", [&] {
        ShootAdding adding{studio, shoots, {}, {}, {}, std::nullopt};
        // One transaction, one look at the drives and one queuing for the
        // whole archive: a commit, a mount table read, a queue scan and an
        // index change per shoot made adding thousands of shoots grow with
        // their square.
        studio.store->transaction([&] {
            // Stops after the first savepoint with a failure, so later shoots aren't tried.
            for (std::size_t from = 0; from < shoots.size() && !adding.failure; from += shootsPerSavepoint) {
                const std::optional<std::size_t> failed =
                    adding.addShoots(from, std::min(from + shootsPerSavepoint, shoots.size()));
                // When the first shoot of the savepoint failed, none before it was undone and its
                // failure stands as it is.
                if (!failed || *failed == from) continue;
                // The shoots before it went with it: made again, they stay.
                const ShootFailure first = *std::exchange(adding.failure, std::nullopt);
                // If shoot index 70 of 200 fails, indices 64 to 127 are one savepoint: all of it
                // is undone, 64 to 69 are made again, and the failure of 70 is put back. Should
                // the second run fail itself, nothing of this savepoint stays and its own failure
                // is the one reported.
                if (!adding.addShoots(from, *failed)) adding.failure = first;
            }
            // Runs after the undone entries are cut off, so it gets only drives of clips that
            // exist, and it is part of the same transaction.
            recordVolumes(studio, adding.gathered.drives);
        });
        studio.footage.enqueue(studio, adding.gathered.queued, false);
        if (!adding.gathered.queued.empty()) studio.footage.startTimecodeBackfill(studio);
        if (adding.failure) {
            studio.log.error(adding.failure->logLine + ", " + std::to_string(adding.made.size()) + " made before it");
            // Thrown outside the transaction, since a throw inside would undo the shoots already
            // made. A caller that gets this error must therefore expect new projects.
            throw Error(adding.failure->sentence);
        }
        announceIndexChange(studio);
        return adding.made;
    });
}

} // namespace tarnix
