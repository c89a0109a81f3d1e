#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/projects/studio_summary.h"

namespace tarnix {

class Studio;

// Copies of the studio database: one a day into the "Backups" folder beside
// it, of which the two newest are kept, and one on request into a folder
// the user names. Every file ending in ".sqlite" in that folder counts as a
// backup, whoever wrote it; a copy still being written ends in ".partial",
// and a record in the backups folder names it until the copy has ended.
struct Backup {
    std::filesystem::path file;
    Date modified;

    bool operator==(const Backup&) const = default;
};

std::filesystem::path backupsFolder(const Studio& studio);

// Newest first; files of equal dates in the folder's listing order. A
// folder that cannot be listed has none, and a file whose date cannot be
// read is left out.
std::vector<Backup> backups(const Studio& studio);

// Starts writing "Studio <stamp>.sqlite" unless the newest backup is less
// than a day older than now or a copy is under way. The copy is made off the
// main thread, through a connection of its own beside the studio's, so that
// no command waits for it; once it is written, back on the main thread, it
// is dated now and all but the two newest backups are removed. A studio
// closed meanwhile gives the copy up and leaves no partial file: the next
// check makes it. Returns whether a copy was started; a failed copy is
// logged.
bool dailyBackup(Studio& studio, Date now) noexcept;

// Called now and then on a backup's copying thread while it runs, the
// day's or one asked for, with the stop that closing the studio asks for
// and the partial file being written: tests hold a copy under way through
// it.
std::function<void(std::stop_token, const std::filesystem::path& partial)>& backupCopyWatch();

// Removes, whatever their age, the partial files of copies that a kill or a
// quit cut short: in the backups folder every "Studio <stamp>.sqlite.partial"
// and "<studio name> <stamp>.sqlite.partial" with SQLite's "-journal" beside
// it; in other folders only those the record of copies under way names,
// so that no other file of a folder the user chose is touched. A partial
// file another process holds a lock on, being written by it now, stays, as
// do this studio's copies under way. Called as the studio opens; never
// throws.
void sweepPartialBackups(Studio& studio) noexcept;

// The command "back_up_studio": writes "<studio name> <stamp>.sqlite" into
// the folder, making the folder when missing. A folder callerPath refuses
// for writing, or one this studio's copy of that name is being written to
// already, is refused by a throw before anything is written. The copy is
// made off the main thread, as the day's is, so that no command waits for
// it; back on the main thread, once its run (the whole copy) is recorded,
// `then` gets the copy's path or throws the copy's error. A studio closed
// meanwhile gives the copy up, leaves no partial file and calls nothing.
void backUpStudio(Studio& studio, const std::filesystem::path& folder, Date now,
                  std::function<void(Studio&, std::future<std::filesystem::path>)> then);

// The command "studio_summary". Throws the first failed store read; what
// cannot be measured on disk counts as 0.
StudioSummary studioSummary(Studio& studio);

// The bytes of a file, or of every regular file below a folder (hidden ones
// included, symbolic links not followed); 0 for what is missing or cannot
// be read.
std::int64_t diskSize(const std::filesystem::path& path) noexcept;

struct StudioFileSizes {
    std::int64_t database = 0; // the database with its "-wal" and "-shm" files
    std::int64_t previews = 0; // the "Proxy" and "Audio" folders beside it

    bool operator==(const StudioFileSizes&) const = default;
};

StudioFileSizes studioFileSizes(const std::filesystem::path& database) noexcept;

// "yyyy-MM-dd HH.mm" in this computer's time zone, with Western digits
// whatever the user's locale, so that names sort by date.
std::string backupStamp(Date date);

} // namespace tarnix
