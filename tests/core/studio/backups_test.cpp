/*
 * Exercises the daily backup, the backup a user asks for, the clearing of partial copies as a
 * studio opens, and the size figures of the studio summary, against real files in temporary
 * folders. The main fixture fixes the date and sets the zone to UTC, so that file names holding a
 * time stamp can be spelled out. A copy's end is reported through the studio's main queue, so the
 * helpers start a copy and then drain that queue until the studio says it is done. Cases that
 * close or kill a studio midway build their own Studio and queue, and hold the copy with HeldCopy
 * or run it in a forked child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <regex>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/studio/backups.h"
#include "core/studio/file_dates.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/held_copy.h"
#include "support/studio_fixture.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using testing::loggedIn;
using testing::StudioService;
using testing::TempDir;

using testing::day;
using testing::drainUntil;
using testing::HeldCopy;

// Sets ICU's default zone for the life of the object.
class ZoneScope {
public:
    // The old default is saved in the initialiser, before the body replaces it. ICU takes
    // ownership of the zone it adopts, so the new one is not deleted here.
    explicit ZoneScope(const char* id) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    }
    // release() gives the saved zone up to ICU, which deletes it later; passing get() would leave
    // two owners and a double delete.
    ~ZoneScope() { icu::TimeZone::adoptDefault(saved_.release()); }

private:
    std::unique_ptr<icu::TimeZone> saved_;
};

// A folder that doesn't exist gives an empty list, because the error code keeps the iterator from
// throwing. The order is whatever the file system returns, so a caller comparing several entries
// has to sort them first.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code missing;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) files.push_back(entry.path());
    return files;
}

// The zone is part of the fixture because backup names carry the local minute. Declared after the
// service, it is also put back before the service is destroyed.
struct BackupsTest : ::testing::Test {
    void SetUp() override { testing::quietLogs(); }

    StudioService service;
    Studio& studio = service.studio;
    const Date now{1'738'332'300}; // 2025-01-31 14:05 UTC
    ZoneScope utc{"UTC"};

    fs::path olderBackup(const std::string& name, double age) {
        const fs::path file = backupsFolder(studio) / name;
        fs::create_directories(file.parent_path());
        // The stream is a temporary and closes at the end of this statement, so no late write can
        // move the modification date set next.
        std::ofstream(file) << "old";
        EXPECT_TRUE(setModificationDate(file, Date{now.secondsSince1970 - age}));
        return file;
    }

    // The day's copy started, and ended back on the studio's thread.
    bool backedUp(Date at) {
        // When no copy is due, && returns false without draining. True means that a copy started
        // and ended, not that it succeeded: a failed copy gives true as well.
        return dailyBackup(studio, at) && drainUntil(service.queue, [&] { return !studio.backingUp; });
    }

    // The copy the command started, written and answered back on the
    // studio's thread: its path, or the error it failed with, thrown.
    fs::path backedUpTo(const fs::path& folder) {
        // The result is shared with the callback, so a callback that ran after the wait had given
        // up would still write to live memory. The optional tells "not answered yet" from an
        // answer.
        auto outcome = std::make_shared<std::optional<std::future<fs::path>>>();
        backUpStudio(studio, folder, now,
                     [outcome](Studio&, std::future<fs::path> copied) { *outcome = std::move(copied); });
        EXPECT_TRUE(drainUntil(service.queue, [&] { return outcome->has_value(); }));
        // get() hands over the path or rethrows what the copy failed with, which is how a case can
        // expect a throw from this helper.
        return (*outcome)->get();
    }

    // Keeps the order in which backups() lists them; the cases below expect the newest first.
    std::vector<std::string> backupNames() {
        std::vector<std::string> names;
        for (const Backup& backup : backups(studio)) names.push_back(backup.file.filename().string());
        return names;
    }
};

TEST_F(BackupsTest, TheDailyBackupIsAReadableCopyWrittenOnceADay) {
    const Project made = createProject(*service.store, "Day 1", {}, true);
    EXPECT_TRUE(backedUp(now));
    // A minute later the copy just written is far less than a day old, so nothing starts and there
    // is nothing to drain.
    EXPECT_FALSE(dailyBackup(studio, Date{now.secondsSince1970 + 60}));

    const std::vector<Backup> written = backups(studio);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].file, service.dir / "Test.tarnixstudio" / "Backups" / "Studio 2025-01-31 14.05.sqlite");
    // The copy is dated with the moment passed in, not with the clock at the time of the run. The
    // day rule reads this date, so both have to agree.
    EXPECT_EQ(written[0].modified, now);
    // Opening the copy as a store of its own and reading the project back shows that it is a
    // complete database and not just a file of the right name.
    StudioStore copy(written[0].file);
    EXPECT_EQ(projects(copy), std::vector<Project>{made});
}

TEST_F(BackupsTest, TheNewestBackupDecidesWhetherADayHasPassed) {
    // The newest file keeps one name while its modification date changes from case to case, so the
    // outcome follows the date and not the stamp in the name. The limit is inclusive: exactly a
    // day is enough.
    const struct {
        const char* name;
        double age;
        bool writes;
    } cases[] = {
        {"a minute short of a day", day - 60, false},
        {"exactly a day", day, true},
        {"a second past a day", day + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy written by an earlier case is dated now and would stop the next one, so each case
        // starts from an empty folder.
        fs::remove_all(backupsFolder(studio));
        olderBackup("Studio 2025-01-30 14.06.sqlite", c.age);
        // On its own this eleven-day-old backup would call for a copy. It shows that the newest
        // date is the one used, whatever older files lie beside it.
        olderBackup("Studio 2025-01-20 09.00.sqlite", 11 * day);
        EXPECT_EQ(backedUp(now), c.writes);
    }
}

TEST_F(BackupsTest, ADailyBackupKeepsOnlyTheTwoNewestAndLeavesPartialCopies) {
    // With today's copy there are four whole backups, aged 0, 3, 4 and 5 days. The first two stay;
    // the other two go, and a different first word in the name does not spare a file.
    olderBackup("Studio 2025-01-28 10.00.sqlite", 3 * day);
    olderBackup("Manual 2025-01-27 10.00.sqlite", 4 * day);
    olderBackup("Studio 2025-01-26 10.00.sqlite", 5 * day);
    olderBackup("Studio 2025-01-20 10.00.sqlite.partial", 11 * day);

    ASSERT_TRUE(backedUp(now));
    EXPECT_EQ(backupNames(),
              (std::vector<std::string>{"Studio 2025-01-31 14.05.sqlite", "Studio 2025-01-28 10.00.sqlite"}));
    // A partial copy is neither counted among the two nor removed by this pruning, although it is
    // the oldest file here. Partial copies are dealt with when a studio opens.
    EXPECT_TRUE(fs::exists(backupsFolder(studio) / "Studio 2025-01-20 10.00.sqlite.partial"));
}

TEST_F(BackupsTest, AFailedDailyCopyIsLoggedAndTriedAgainAtTheNextCheck) {
    // A file where the folder should be stops the copy.
    std::ofstream(backupsFolder(studio)) << "in the way";
    // True although the copy fails, since the helper asks just that it started and ended. The
    // failure shows in the log.
    EXPECT_TRUE(backedUp(now));
    const std::vector<std::string> lines = loggedIn("commands");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("daily backup failed: ")) << lines.back();
    fs::remove(backupsFolder(studio));
    // A minute is enough for another try: the failed copy left no backup, so there is no date to
    // wait a day from.
    EXPECT_TRUE(backedUp(Date{now.secondsSince1970 + 60}));
    EXPECT_EQ(backups(studio).size(), 1u);
}

TEST_F(BackupsTest, CommandsAreAnsweredWhileTheDaysCopyIsMade) {
    // Made before the copy starts, so that the copy meets it and stays under way while the checks
    // below run.
    HeldCopy held;
    createProject(*service.store, "Day 1", {}, true);
    ASSERT_TRUE(dailyBackup(studio, now));
    ASSERT_TRUE(held.underWay());
    // The studio's thread is free: a command is answered, and a second
    // check starts no copy beside the one under way.
    EXPECT_EQ(studioSummary(studio).projects, 1);
    // The date is a full day on, so the age rule cannot be what refuses here; the copy still under
    // way is.
    EXPECT_FALSE(dailyBackup(studio, Date{now.secondsSince1970 + day}));
    // The unfinished copy is not listed, so nobody is offered half a database.
    EXPECT_TRUE(backups(studio).empty());

    held.release();
    ASSERT_TRUE(drainUntil(service.queue, [&] { return !studio.backingUp; }));
    EXPECT_EQ(backupNames(), std::vector<std::string>{"Studio 2025-01-31 14.05.sqlite"});
    // The date is that of the check that started the copy, even though the copy was held and ended
    // later.
    EXPECT_EQ(backups(studio)[0].modified, now);
}

TEST(DailyBackup, ClosingTheStudioGivesUpTheCopyAndTheNextOpeningMakesIt) {
    testing::quietLogs();
    const ZoneScope utc("UTC");
    const Date now{1'738'332'300};
    TempDir dir;
    const fs::path database = dir / "Test.tarnixstudio" / "Studio.sqlite";
    const fs::path folder = database.parent_path() / "Backups";
    {
        // Declared before the queue and the studio, and so destroyed after them: the hold is still
        // there while the studio closes.
        HeldCopy held(true);
        LoopMainQueue queue;
        auto studio =
            std::make_unique<Studio>(std::make_shared<StudioStore>(database), testing::plainAdapters(), queue);
        ASSERT_TRUE(dailyBackup(*studio, now));
        ASSERT_TRUE(held.underWay());
        // Proves that there is something to clean up; without it the empty folder checked below
        // would say nothing.
        ASSERT_TRUE(fs::exists(folder / "Studio 2025-01-31 14.05.sqlite.partial"));
        // Closing waits for the copy only until it has seen the stop.
        studio.reset();
        EXPECT_TRUE(held.wasStopped());
        // Runs whatever the copy left on the queue now that the studio is gone, so a task that
        // still reached for the studio would show here.
        queue.drain();
        EXPECT_EQ(filesIn(folder), std::vector<fs::path>{}) << "neither a backup, a partial copy nor its record";
    }
    LoopMainQueue queue;
    Studio reopened(std::make_shared<StudioStore>(database), testing::plainAdapters(), queue);
    // Thirty seconds later is still the minute 14.05, so the new copy takes the very name of the
    // one given up. It starts because that one left no backup behind, and anything left under the
    // name could get in its way.
    ASSERT_TRUE(dailyBackup(reopened, Date{now.secondsSince1970 + 30}));
    ASSERT_TRUE(drainUntil(queue, [&] { return !reopened.backingUp; }));
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{folder / "Studio 2025-01-31 14.05.sqlite"});
}

TEST_F(BackupsTest, AManualBackupIsNamedForTheStudioAndCountsForTheDailyRule) {
    // The first word of the name is the studio's, here Test, where the daily copy has Studio. The
    // file is dated now, so the daily check that follows finds a fresh backup and starts nothing.
    const fs::path copy = backedUpTo(backupsFolder(studio));
    EXPECT_EQ(copy, backupsFolder(studio) / "Test 2025-01-31 14.05.sqlite");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(dailyBackup(studio, now));

    // Neither folder exists yet, so the command has to make both levels.
    const fs::path elsewhere = service.dir / "Chosen" / "Nested";
    EXPECT_EQ(backedUpTo(elsewhere).parent_path(), elsewhere);
    // A copy that cannot be written is answered with its error, and leaves
    // what stood in its way.
    const fs::path blocked = service.dir / "Blocked";
    // A folder that holds something can neither be opened as the partial file nor removed like
    // one, so the copy fails and the folder must still be there afterwards.
    fs::create_directories(blocked / "Test 2025-01-31 14.05.sqlite.partial" / "inside");
    EXPECT_THROW(backedUpTo(blocked), std::exception);
    EXPECT_EQ(filesIn(blocked), std::vector<fs::path>{blocked / "Test 2025-01-31 14.05.sqlite.partial"});
    service.queue.drain();
    // Three commands ran, into the Backups folder, the nested one and the blocked one. The one
    // that failed gets its timing row too.
    EXPECT_EQ(recentTimings(*service.store, "back_up_studio", 10).size(), 3u);
}

TEST(ManualBackup, IsWrittenBesideTheStudiosCommandsAndClosingTheStudioGivesItUp) {
    testing::quietLogs();
    const ZoneScope utc("UTC");
    const Date now{1'738'332'300};
    TempDir dir;
    const fs::path folder = dir / "Chosen";
    HeldCopy held(true);
    LoopMainQueue queue;
    auto studio = std::make_unique<Studio>(std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite"),
                                           testing::plainAdapters(), queue);
    createProject(*studio->store, "Day 1", {}, true);
    // Set just by the callback, so that the end of the case can tell that a copy given up is not
    // answered.
    bool answered = false;
    backUpStudio(*studio, folder, now, [&answered](Studio&, std::future<fs::path>) { answered = true; });
    ASSERT_TRUE(held.underWay());
    ASSERT_TRUE(fs::exists(folder / "Test 2025-01-31 14.05.sqlite.partial"));
    // The studio's thread is free, and a second copy of the same name is
    // refused before it touches the one being written.
    EXPECT_EQ(studioSummary(*studio).projects, 1);
    std::string refusal;
    // This refusal is thrown by the call itself and not delivered through the future, so the
    // callback given here stays empty.
    try {
        backUpStudio(*studio, folder, now, [](Studio&, std::future<fs::path>) {});
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    EXPECT_EQ(refusal, "A backup of this studio is being written there already.");

    // Closing waits for the copy only until it has seen the stop.
    studio.reset();
    EXPECT_TRUE(held.wasStopped());
    queue.drain();
    EXPECT_FALSE(answered);
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{}) << "neither a backup nor a partial copy";
    // A copy into a folder elsewhere keeps its record in the studio's own Backups folder, so that
    // folder has to be looked at as well.
    EXPECT_EQ(filesIn(dir / "Test.tarnixstudio" / "Backups"), std::vector<fs::path>{}) << "no record of the copy";
}

// The copy made by a child process that is killed (SIGKILL, as a power cut
// or the desktop's force-quit ends the program) once the copy's partial
// file is on disk: the day's when no folder is given, else Back Up Now's
// into it.
void killedMidCopy(const fs::path& database, const std::optional<fs::path>& chosen, Date now) {
    // The studio is opened in the child, after the fork, because an SQLite connection must not be
    // carried across one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught and runs no destructors, so what is on disk stays as the copy
        // left it. If the partial file isn't there yet, the hook returns and the copy goes on.
        backupCopyWatch() = [](std::stop_token, const fs::path& partial) {
            std::error_code unseen;
            if (fs::exists(partial, unseen)) ::raise(SIGKILL);
        };
        LoopMainQueue queue;
        Studio studio(std::make_shared<StudioStore>(database), testing::plainAdapters(), queue);
        if (chosen)
            backUpStudio(studio, *chosen, now, [](Studio&, std::future<fs::path>) {});
        else
            dailyBackup(studio, now);
        // Keeps the child alive while the copy runs. Should the copy end unharmed, _exit(1) leaves
        // without running the test program's own teardown a second time.
        drainUntil(queue, [&] { return studio.backupsUnderWay.empty(); });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An ordinary exit fails here. The assertion leaves just this helper, so the caller still
    // checks for the partial file itself.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy ended before the kill";
}

TEST(PartialBackups, ACopyKilledMidwayIsRemovedAsTheStudioOpensAgain) {
    testing::quietLogs();
    const ZoneScope utc("UTC");
    const Date now{1'738'332'300};
    const struct {
        const char* name;
        bool chosen;
        const char* partial;
    } cases[] = {
        {"the day's copy", false, "Studio 2025-01-31 14.05.sqlite.partial"},
        {"Back Up Now into a folder of the user's", true, "Test 2025-01-31 14.05.sqlite.partial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path database = dir / "Test.tarnixstudio" / "Studio.sqlite";
        const fs::path backupsFolder = database.parent_path() / "Backups";
        const fs::path folder = c.chosen ? dir / "Chosen" : backupsFolder;
        // What was there before stays: the user's own file and a backup.
        fs::create_directories(folder);
        std::ofstream(folder / "notes.txt") << "the user's";
        std::ofstream(folder / "Test 2025-01-29 10.00.sqlite") << "an earlier backup";
        // Two days old, so that the daily copy is due in the case where this folder is the Backups
        // folder; a fresh date would keep it from starting.
        ASSERT_TRUE(setModificationDate(folder / "Test 2025-01-29 10.00.sqlite", Date{now.secondsSince1970 - 2 * day}));
        const std::vector<fs::path> before = filesIn(folder);

        killedMidCopy(database, c.chosen ? std::optional<fs::path>(folder) : std::nullopt, now);
        ASSERT_TRUE(fs::exists(folder / c.partial)) << "the kill left no partial copy";

        LoopMainQueue queue;
        // Building the Studio is all it takes: the clearing happens as it opens, before any
        // command is given.
        const Studio reopened(std::make_shared<StudioStore>(database), testing::plainAdapters(), queue);
        std::vector<fs::path> after = filesIn(folder);
        std::ranges::sort(after);
        std::vector<fs::path> kept = before;
        std::ranges::sort(kept);
        EXPECT_EQ(after, kept) << "neither the partial copy, its journal nor its record is left";
        if (c.chosen) {
            EXPECT_EQ(filesIn(backupsFolder), std::vector<fs::path>{}) << "no record is left";
        }
    }
}

// Holds a lock on the file from a process of its own, as SQLite holds one
// on a copy it writes, until the object goes.
class LockedElsewhere {
public:
    // Locks made with fcntl belong to a process and do not conflict within it, so the lock has to
    // be held by a child. The pipe carries one byte back, y or n, and the parent's read waits for
    // it, so the lock is in place once the constructor returns.
    explicit LockedElsewhere(const fs::path& file) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            const int held = ::open(file.c_str(), O_RDWR);
            // Zeroed, the start is 0 and the length 0, which for fcntl means the whole file to its
            // end.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK fails at once instead of waiting when another process has the lock. On
            // success the child then pauses, since its lock would end with it.
            const char done = held >= 0 && ::fcntl(held, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &done, 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char done = 'n';
        // A failed fork gives -1 and is ruled out first, so the read does not wait for a child
        // that isn't there.
        locked_ = child_ > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockedElsewhere() {
        // Without this check a failed fork would lead to kill(-1), which signals every process the
        // user may signal.
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    // A copy would kill and reap the same child a second time.
    LockedElsewhere(const LockedElsewhere&) = delete;
    LockedElsewhere& operator=(const LockedElsewhere&) = delete;

    bool locked() const { return locked_; }

private:
    pid_t child_ = -1;
    bool locked_ = false;
};

TEST(PartialBackups, TheOpeningRemovesFromTheBackupsFolderOnlyThisStudiosCopiesThatNoOneWrites) {
    testing::quietLogs();
    TempDir dir;
    const fs::path database = dir / "Test.tarnixstudio" / "Studio.sqlite";
    const fs::path backupsFolder = database.parent_path() / "Backups";
    const fs::path chosen = dir / "Chosen";
    fs::create_directories(backupsFolder);
    fs::create_directories(chosen);
    // A leftover goes when its name has this studio's form: Studio or Test, then a stamp, then the
    // partial ending. A journal goes even without its partial file. "Studio.sqlite.partial" stays
    // because it has no stamp, and the 23 January file stays because it is locked.
    const struct {
        fs::path file;
        bool stays;
    } cases[] = {
        // Left by copies of earlier days and minutes, the day's or asked for.
        {backupsFolder / "Studio 2025-01-20 10.00.sqlite.partial", false},
        {backupsFolder / "Studio 2025-01-20 10.00.sqlite.partial-journal", false},
        {backupsFolder / "Test 2025-01-21 10.00.sqlite.partial", false},
        {backupsFolder / "Studio 2025-01-22 10.00.sqlite.partial-journal", false},
        // Not this studio's, not a copy's, or being written by another
        // process right now.
        {backupsFolder / "Other 2025-01-21 10.00.sqlite.partial", true},
        {backupsFolder / "Studio.sqlite.partial", true},
        {backupsFolder / "Studio 2025-01-30 10.00.sqlite", true},
        {backupsFolder / "Studio 2025-01-23 10.00.sqlite.partial", true},
        // In a folder of the user's, only a copy the record names goes.
        {chosen / "Test 2025-01-20 10.00.sqlite.partial", true},
    };
    for (const auto& c : cases) std::ofstream(c.file) << "half a copy";
    fs::create_directories(backupsFolder / "Test 2025-01-24 10.00.sqlite.partial" / "inside");
    // Taken after the files are written, because the child opens an existing file and does not
    // create one. It lives to the end of the case, past the opening below.
    const LockedElsewhere writing(backupsFolder / "Studio 2025-01-23 10.00.sqlite.partial");
    ASSERT_TRUE(writing.locked());

    LoopMainQueue queue;
    const Studio opened(std::make_shared<StudioStore>(database), testing::plainAdapters(), queue);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.file), c.stays) << c.file.filename();
    EXPECT_TRUE(fs::exists(backupsFolder / "Test 2025-01-24 10.00.sqlite.partial" / "inside")) << "a folder stays";
}

TEST(BackupStamp, IsTheMinuteInThisComputersZone) {
    // One moment, 14:05 UTC, in three zones: Kolkata is 5 h 30 min ahead, giving 19.35, and Los
    // Angeles in winter 8 h behind, giving 06.05.
    const struct {
        const char* zone;
        std::string stamp;
    } cases[] = {
        {"UTC", "2025-01-31 14.05"},
        {"Asia/Kolkata", "2025-01-31 19.35"},
        {"America/Los_Angeles", "2025-01-31 06.05"},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        // The extra 0.9 seconds must not round the stamp up.
        EXPECT_EQ(backupStamp(Date{1'738'332'300.9}), c.stamp) << c.zone;
    }
}

TEST(DiskSize, CountsRegularFilesBelowAFolderAndNothingElse) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "full" / "deeper");
    std::ofstream(dir / "full" / ".hidden") << "12345";
    std::ofstream(dir / "full" / "deeper" / "clip.mov") << "678";
    std::ofstream(dir / "outside.bin") << std::string(1000, 'x');
    // The link's target has 1000 bytes and lies outside, so following it would make the folder
    // 1008 instead of 5 + 3 = 8.
    fs::create_symlink(dir / "outside.bin", dir / "full" / "link.bin");

    const struct {
        const char* name;
        fs::path path;
        std::int64_t bytes;
    } cases[] = {
        {"missing", dir / "missing", 0},
        {"empty folder", dir / "empty", 0},
        {"folder with a hidden file and a link", dir / "full", 8},
        {"file", dir / "outside.bin", 1000},
    };
    for (const auto& c : cases) EXPECT_EQ(diskSize(c.path), c.bytes) << c.name;
}

TEST_F(BackupsTest, TheSummaryCountsTheStudioAndMeasuresItsFiles) {
    createProject(*service.store, "Day 1", {}, true);
    createProject(*service.store, "Day 2", {}, false);
    ASSERT_TRUE(backedUp(now));
    const fs::path package = service.dir / "Test.tarnixstudio";

    StudioSummary summary = studioSummary(studio);
    EXPECT_EQ(summary.name, "Test");
    EXPECT_EQ(summary.location, package.string());
    // The size of a database file is up to SQLite, so the case asks just that it isn't zero.
    EXPECT_GT(summary.databaseBytes, 0);
    EXPECT_EQ(summary.previewBytes, 0);
    EXPECT_EQ(summary.footageBytes, 0);
    // Both projects count, whether or not they are in search.
    EXPECT_EQ(summary.projects, 2);
    EXPECT_EQ(summary.clips, 0);
    EXPECT_EQ(summary.backups, std::vector<Date>{now});

    fs::create_directories(package / "Proxy" / "1");
    std::ofstream(package / "Proxy" / "1" / "0.jpgs") << "frames";
    fs::create_directories(package / "Audio");
    std::ofstream(package / "Audio" / "1.m4a") << "aac";
    // "frames" has 6 bytes and "aac" 3, so previews are the Proxy and Audio folders together.
    EXPECT_EQ(studioSummary(studio).previewBytes, 9);
}

} // namespace
} // namespace tarnix
