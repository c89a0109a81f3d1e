#include "core/studio/backups.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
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
#include "domain/base/error.h"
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

// Copies the studio's database to the destination off the main thread,
// through a connection of its own beside the studio's, and hands the
// outcome to `then` back on the main thread; until then the destination
// counts as under way. Closing the studio stops the copy, which then
// leaves no partial file, and `then` is not called.
template <class Then>
void copyInBackground(Studio& studio, const fs::path& destination, Then then) {
    inBackground(
        studio,
        [store = studio.store, destination, watch = backupCopyWatch()](std::stop_token closing) {
            backUp(*store, destination, [&] {
                if (watch) watch(closing);
                return !closing.stop_requested();
            });
        },
        [destination, then = std::move(then)](Studio& open, std::future<void> copied) mutable {
            open.backupsUnderWay.erase(destination);
            then(open, std::move(copied));
        });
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

std::function<void(std::stop_token)>& backupCopyWatch() {
    static std::function<void(std::stop_token)> watch;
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
