#include "core/studio/backups.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "core/studio/caller_path.h"
#include "core/studio/command_runner.h"
#include "core/studio/file_dates.h"
#include "core/studio/studio.h"
#include "core/studio/studio_location.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/error.h"
#include "domain/base/plain_file.h"
#include "domain/projects/studio_package.h"
#include "store/files.h"
#include "store/settings.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

namespace fs = std::filesystem;

constexpr double day = 86'400;
constexpr std::size_t backupsKept = 2;

std::string withSuffix(const fs::path& path, std::string_view suffix) {
    std::string text = path.string();
    text += suffix;
    return text;
}

// The record of the copies under way, in the backups folder: the partial
// files they write, each ended by a NUL (no path holds one). It outlives a
// kill, so that the next opening finds what a copy cut short left in a
// folder of the user's, and touches nothing else there; and it goes with
// the backups folder when the studio moves.
fs::path copiesRecord(const Studio& studio) { return backupsFolder(studio) / ".copies-under-way"; }

// The record is read and rewritten whole, by the main thread as a copy
// starts and by the copy's thread as it ends.
std::mutex& recordLock() {
    static std::mutex lock;
    return lock;
}

std::vector<fs::path> recordedCopies(const fs::path& record) {
    std::vector<fs::path> copies;
    const PlainFileText read = readPlainFile(record, 1 << 20);
    if (!read.text) return copies;
    std::string_view text = *read.text;
    for (std::size_t end; (end = text.find('\0')) != std::string_view::npos; text.remove_prefix(end + 1))
        if (end > 0) copies.emplace_back(text.substr(0, end));
    return copies;
}

// Written beside and renamed over, so that a kill leaves the old record or
// the new one. Not synced: the record must outlive the process, not a power
// cut, and a sync would wait behind the copy's own writing.
void writeRecord(const fs::path& record, const std::vector<fs::path>& copies) {
    if (copies.empty()) {
        std::error_code ignored;
        fs::remove(record, ignored);
        return;
    }
    fs::create_directories(record.parent_path());
    const fs::path next = withSuffix(record, ".next");
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        for (const fs::path& copy : copies) out << copy.string() << '\0';
        out.close();
        if (!out) throw std::system_error(errno, std::generic_category(), "write " + next.string());
    }
    fs::rename(next, record);
}

void noteCopy(const fs::path& record, const fs::path& partial, bool underWay) {
    const std::lock_guard lock(recordLock());
    std::vector<fs::path> copies = recordedCopies(record);
    std::erase(copies, partial);
    if (underWay) copies.push_back(partial);
    writeRecord(record, copies);
}

// "<name> yyyy-MM-dd HH.mm.sqlite.partial", or its journal: the name of a
// partial copy of ours, answered as the partial file's name and the
// backup's name before its stamp.
struct PartialName {
    std::string partial;
    std::string studio;
};

std::optional<PartialName> partialName(const std::string& file) {
    static constexpr std::string_view suffix = ".sqlite.partial";
    static constexpr std::string_view journal = "-journal";
    static constexpr std::string_view stampShape = "dddd-dd-dd dd.dd";
    std::string_view name = file;
    if (name.ends_with(journal)) name.remove_suffix(journal.size());
    if (!name.ends_with(suffix)) return std::nullopt;
    const std::string_view backup = name.substr(0, name.size() - suffix.size());
    if (backup.size() < stampShape.size() + 2 || backup[backup.size() - stampShape.size() - 1] != ' ')
        return std::nullopt;
    const std::string_view stamp = backup.substr(backup.size() - stampShape.size());
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (stampShape[i] == 'd' ? !digit : stamp[i] != stampShape[i]) return std::nullopt;
    }
    return PartialName{std::string(name), std::string(backup.substr(0, backup.size() - stampShape.size() - 1))};
}

// Whether another process holds a lock on the file, as SQLite holds one on
// a copy it is writing. The probe's descriptor is closed at once, which
// would drop this process's own locks on the file: it is asked only of files
// no copy of this process writes. A lock that cannot be asked about counts
// as held, so that nothing is removed on a guess.
bool lockedElsewhere(const fs::path& file) {
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (probe < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(probe, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(probe);
    return held;
}

// Removes a partial copy that no copy writes now; answers whether it is
// gone.
bool removeLeftover(const Studio& studio, const fs::path& partial) {
    for (const fs::path& underWay : studio.backupsUnderWay)
        if (partialCopy(underWay) == partial) return false;
    if (lockedElsewhere(partial)) return false;
    return removePartialCopy(partial);
}

// Copies the studio's database to the destination off the main thread,
// through a connection of its own beside the studio's, and hands the
// outcome to `then` back on the main thread; until then the destination
// counts as under way. Closing the studio stops the copy, which then
// leaves no partial file, and `then` is not called. The record names the
// partial file while it may exist.
template <class Then>
void copyInBackground(Studio& studio, const fs::path& destination, Then then) {
    const fs::path record = copiesRecord(studio);
    const fs::path partial = partialCopy(destination);
    // A copy is not refused for want of its record: a studio folder that
    // cannot be written is when a copy elsewhere matters most.
    try {
        noteCopy(record, partial, true);
    } catch (const std::exception& error) {
        studio.log.error(std::string("cannot record the backup under way: ") + error.what());
    }
    inBackground(
        studio,
        [store = studio.store, destination, record, partial, watch = backupCopyWatch()](std::stop_token closing) {
            // Here rather than in `then`, which a studio closed meanwhile
            // never calls: by now the partial file is renamed or removed.
            struct Forget {
                const fs::path& record;
                const fs::path& partial;
                ~Forget() {
                    dropFailure("forget a backup under way", [&] { noteCopy(record, partial, false); });
                }
            } forget{record, partial};
            backUp(*store, destination, [&] {
                if (watch) watch(closing, partial);
                return !closing.stop_requested();
            });
        },
        [destination, then = std::move(then)](Studio& open, std::future<void> copied) mutable {
            open.backupsUnderWay.erase(destination);
            then(open, std::move(copied));
        },
        true);
    // Only now: the copy's end comes back through the main queue, after
    // this returns.
    studio.backupsUnderWay.insert(destination);
}

} // namespace

fs::path backupsFolder(const Studio& studio) {
    return studio.store->url().parent_path() / StudioPackage::backupsFolder;
}

std::vector<Backup> backups(const Studio& studio) {
    std::vector<Backup> found;
    std::error_code failed;
    for (fs::directory_iterator entry(backupsFolder(studio), failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const fs::path& file = entry->path();
        if (file.extension() != ".sqlite") continue;
        if (std::optional<Date> modified = modificationDate(file)) found.push_back(Backup{file, *modified});
    }
    std::stable_sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) {
        return a.modified.secondsSince1970 > b.modified.secondsSince1970;
    });
    return found;
}

void sweepPartialBackups(Studio& studio) noexcept {
    dropFailure("sweep partial backups", [&] {
        const std::lock_guard lock(recordLock());
        const fs::path record = copiesRecord(studio);
        std::vector<fs::path> left;
        for (const fs::path& partial : recordedCopies(record)) {
            // Only a name of ours is touched, whatever the record says.
            if (!partialName(partial.filename().string())) continue;
            if (!removeLeftover(studio, partial)) left.push_back(partial);
        }
        writeRecord(record, left);

        // The backups folder is ours: what a copy of this studio left there
        // goes, recorded or not, the day's and those asked for alike.
        const std::string name = studioName(studio);
        std::set<fs::path> leftovers;
        std::error_code failed;
        for (fs::directory_iterator entry(backupsFolder(studio), failed), end; !failed && entry != end;
             entry.increment(failed)) {
            const std::optional<PartialName> found = partialName(entry->path().filename().string());
            if (found && (found->studio == "Studio" || found->studio == name))
                leftovers.insert(entry->path().parent_path() / found->partial);
        }
        for (const fs::path& partial : leftovers) removeLeftover(studio, partial);
    });
}

bool dailyBackup(Studio& studio, Date now) noexcept {
    try {
        if (studio.backingUp) return false;
        const std::vector<Backup> existing = backups(studio);
        // Exactly a day after the newest one is old enough.
        if (!existing.empty() && now.secondsSince1970 - existing.front().modified.secondsSince1970 < day) return false;

        const fs::path destination = backupsFolder(studio) / ("Studio " + backupStamp(now) + ".sqlite");
        if (studio.backupsUnderWay.contains(destination)) return false;
        copyInBackground(studio, destination, [destination, now](Studio& open, std::future<void> copied) {
            open.backingUp = false;
            try {
                copied.get();
            } catch (const std::exception& error) {
                open.log.error(std::string("daily backup failed: ") + error.what());
                return;
            }
            // The once-a-day rule measures from the time the caller gives,
            // so the copy carries that time rather than the clock's.
            setModificationDate(destination, now);
            const std::vector<Backup> kept = backups(open);
            for (std::size_t i = backupsKept; i < kept.size(); ++i) {
                std::error_code ignored;
                fs::remove(kept[i].file, ignored);
            }
        });
        studio.backingUp = true;
        return true;
    } catch (...) {
        studio.log.error("daily backup failed: unknown error");
        return false;
    }
}

std::function<void(std::stop_token, const fs::path&)>& backupCopyWatch() {
    static std::function<void(std::stop_token, const fs::path&)> watch;
    return watch;
}

void backUpStudio(Studio& studio, const fs::path& given, Date now,
                  std::function<void(Studio&, std::future<fs::path>)> then) {
    // Taken here and closed back on the main thread, so that the run's time
    // is the whole copy's.
    const auto start = std::chrono::steady_clock::now();
    fs::path destination;
    try {
        // The studio's name comes from a folder name the user chose.
        const std::string name = StudioLocation::oneComponent(studioName(studio) + " " + backupStamp(now) + ".sqlite");
        destination = callerPath(given, PathUse::folderToWrite, withSuffix(name, ".partial")) / name;
        // Both would write the one partial file.
        if (studio.backupsUnderWay.contains(destination))
            throw Error("A backup of this studio is being written there already.");
    } catch (...) {
        finishCommand(studio, start, "back_up_studio", std::nullopt);
        throw;
    }
    copyInBackground(studio, destination,
                     [destination, start, then = std::move(then)](Studio& open, std::future<void> copied) {
                         finishCommand(open, start, "back_up_studio", std::nullopt);
                         std::promise<fs::path> written;
                         try {
                             copied.get();
                             written.set_value(destination);
                         } catch (...) {
                             written.set_exception(std::current_exception());
                         }
                         then(open, written.get_future());
                     });
}

StudioSummary studioSummary(Studio& studio) {
    return runCommand(studio, "studio_summary", std::nullopt, [&] {
        StudioStore& store = *studio.store;
        const ContentCounts counts = contentCounts(store);
        // The store lists only the drives that still hold clips, so a drive
        // whose clips are all gone is not counted.
        const auto driveCount = static_cast<std::int64_t>(drives(store).size());
        const bool facesOn = facesEnabled(store);
        const StudioFileSizes sizes = studioFileSizes(store.url());

        StudioSummary summary;
        summary.name = studioName(studio);
        summary.location = folder(studio).string();
        summary.databaseBytes = sizes.database;
        summary.previewBytes = sizes.previews;
        summary.footageBytes = counts.footageBytes;
        summary.drives = driveCount;
        summary.projects = counts.projects;
        summary.clips = counts.clips;
        summary.shots = counts.shots;
        summary.wordsTranscribed = counts.words;
        summary.notes = counts.notes;
        summary.stacks = counts.stacks;
        summary.people = counts.people;
        summary.faces = counts.faces;
        summary.facesOn = facesOn;
        for (const Backup& backup : backups(studio)) summary.backups.push_back(backup.modified);
        return summary;
    });
}

std::int64_t diskSize(const fs::path& path) noexcept {
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    if (failed || !fs::exists(status)) return 0;
    if (!fs::is_directory(status)) {
        const std::uintmax_t size = fs::file_size(path, failed);
        return failed ? 0 : static_cast<std::int64_t>(size);
    }
    std::int64_t total = 0;
    for (fs::recursive_directory_iterator entry(path, fs::directory_options::skip_permission_denied, failed), end;
         !failed && entry != end; entry.increment(failed)) {
        std::error_code unreadable;
        // A link is not a regular file, so nothing outside is counted twice
        // or at all.
        if (!fs::is_regular_file(entry->symlink_status(unreadable)) || unreadable) continue;
        const std::uintmax_t size = entry->file_size(unreadable);
        if (!unreadable) total += static_cast<std::int64_t>(size);
    }
    return total;
}

StudioFileSizes studioFileSizes(const fs::path& database) noexcept {
    const fs::path folder = database.parent_path();
    return StudioFileSizes{diskSize(database) + diskSize(withSuffix(database, "-wal")) +
                               diskSize(withSuffix(database, "-shm")),
                           diskSize(folder / "Proxy") + diskSize(folder / "Audio")};
}

std::string backupStamp(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString("yyyy-MM-dd HH.mm", -1, US_INV), icu::Locale("en_US_POSIX"),
                                    status);
    // The pattern and the locale are fixed; only missing ICU data fails.
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no date formatter");
    icu::UnicodeString text;
    formatter.format(date.secondsSince1970 * 1000.0, text);
    std::string stamp;
    text.toUTF8String(stamp);
    return stamp;
}

} // namespace tarnix
