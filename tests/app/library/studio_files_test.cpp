#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/user_defaults.h"
#include "app/launch/app_delegate.h"
#include "app/library/studio_files.h"
#include "app/shell/recent_studios_menu.h"
#include "app/studio_on_thread.h"
#include "core/studio/studio_location.h"
#include "store/clips.h"
#include "store/files.h"
#include "store/studio_store.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Each test starts from empty user defaults and a relaunch that only
// counts.
struct StudioFilesTest : ::testing::Test {
    void SetUp() override {
        userDefaults()->clear();
        StudioFiles::relaunchHook() = [this] { ++relaunches; };
    }
    void TearDown() override {
        StudioFiles::relaunchHook() = {};
        AppDelegate::studioDatabase.reset();
        userDefaults()->clear();
    }

    static QVariant stored(const char* key) { return userDefaults()->value(key); }

    // A closed studio with its database, as a launch finds it.
    static fs::path makeStudio(const fs::path& package) {
        { StudioStore store(package / "Studio.sqlite"); }
        return package;
    }

    TempDir dir;
    int relaunches = 0;
};

TEST_F(StudioFilesTest, OnlyAUsableProcessIdIsWaitedFor) {
    const struct Case {
        QStringList arguments;
        std::optional<std::int32_t> pid;
    } cases[] = {
        {{"tarnix"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", "12a"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", ""}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", "2147483648"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", " 12"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", "+"}, std::nullopt},
        {{"tarnix", "-TarnixAfterPID", "2147483647"}, 2147483647},
        {{"tarnix", "-TarnixAfterPID", "+42", "-TarnixAfterPID", "7"}, 42},
        {{"tarnix", "-TarnixAfterPID", "-7"}, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StudioFiles::previousInstance(c.arguments), c.pid) << c.arguments.join(' ').toStdString();
        if (c.pid) continue;
        // Nothing to wait for: done before the call returns.
        QObject context;
        bool done = false;
        StudioFiles::waitForPreviousInstance(c.arguments, context, [&] { done = true; });
        EXPECT_TRUE(done) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(StudioFilesTest, TheWaitEndsWhenThePreviousProcessHasGone) {
    // A child that has exited and been reaped names no process.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    int status = 0;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);

    QObject context;
    bool done = false;
    StudioFiles::waitForPreviousInstance({"tarnix", "-TarnixAfterPID", QString::number(gone)}, context,
                                         [&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_TRUE(testing::processEventsUntil([&] { return done; }));

    // This process is running: the wait goes on past several polls.
    bool mine = false;
    StudioFiles::waitForPreviousInstance({"tarnix", "-TarnixAfterPID", QString::number(getpid())}, context,
                                         [&] { mine = true; });
    QTest::qWait(350);
    EXPECT_FALSE(mine);
}

TEST_F(StudioFilesTest, AGonePackageIsNamedWithItsDrive) {
    const struct Case {
        fs::path package;
        std::optional<std::string> drive;
        std::string message;
    } cases[] = {
        {"/media/editor/Shuttle 2/Films/Wedding.tarnixstudio", "Shuttle 2",
         "Wedding is on Shuttle 2, which isn't connected."},
        {"/Volumes/Shuttle 2/Films/Wedding.tarnixstudio", "Shuttle 2",
         "Wedding is on Shuttle 2, which isn't connected."},
        {dir / "Videos" / "Tarnix" / "Wedding.tarnixstudio", std::nullopt, "Wedding isn't where it was."},
    };
    for (const Case& c : cases) {
        StudioFiles::remember(c.package);
        StudioFiles::scheduleMove(dir / "Elsewhere");
        try {
            StudioFiles::resolvePackage();
            ADD_FAILURE() << c.package << " was found";
        } catch (const StudioFiles::Missing& missing) {
            EXPECT_EQ(missing.name(), "Wedding");
            EXPECT_EQ(missing.drive(), c.drive);
            EXPECT_EQ(missing.message(), c.message);
        }
        // Left for the launch that finds the studio again.
        EXPECT_TRUE(userDefaults()->contains("studioMoveTo")) << c.package;
        EXPECT_EQ(StudioFiles::rememberedPackage(), c.package);
    }
}

TEST_F(StudioFilesTest, AScheduledMoveIsTriedOnce) {
    const fs::path wedding = makeStudio(dir / "Films" / "Wedding.tarnixstudio");
    // Into a folder that holds a studio of that name already.
    fs::create_directories(dir / "Taken" / "Wedding.tarnixstudio");
    StudioFiles::remember(wedding);
    StudioFiles::scheduleMove(dir / "Taken");
    EXPECT_EQ(StudioFiles::resolvePackage(),
              (StudioFiles::Launch{wedding / "Studio.sqlite", "There's already a studio called Wedding there."}));
    EXPECT_FALSE(userDefaults()->contains("studioMoveTo"));
    EXPECT_TRUE(fs::exists(wedding / "Studio.sqlite"));

    // Into a free folder: the studio opens there and is remembered there,
    // in place of its old place, however that was spelled. What the move
    // does not carry stays in the old package.
    StudioFiles::remember(dir / "Harbour.tarnixstudio");
    StudioFiles::remember(dir / "Films" / "." / "Wedding.tarnixstudio");
    std::ofstream(wedding / "notes.txt") << "mine";
    fs::create_directories(dir / "Shuttle");
    StudioFiles::scheduleMove(dir / "Shuttle");
    const fs::path moved = dir / "Shuttle" / "Wedding.tarnixstudio";
    EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{moved / "Studio.sqlite", std::nullopt}));
    EXPECT_TRUE(fs::exists(moved / "Studio.sqlite"));
    EXPECT_FALSE(fs::exists(wedding / "Studio.sqlite"));
    EXPECT_TRUE(fs::exists(wedding / "notes.txt"));
    EXPECT_EQ(StudioFiles::rememberedPackage(), moved);
    EXPECT_EQ(StudioFiles::recentStudios(), (std::vector<fs::path>{moved, dir / "Harbour.tarnixstudio"}));

    // Nothing scheduled, or a record without a path, which is left alone:
    // the remembered studio as it is.
    EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{moved / "Studio.sqlite", std::nullopt}));
    userDefaults()->setValue("studioMoveTo", QVariantMap{{"path", 12}});
    EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{moved / "Studio.sqlite", std::nullopt}));
    EXPECT_TRUE(userDefaults()->contains("studioMoveTo"));
}

TEST_F(StudioFilesTest, AFirstLaunchRemembersTheDefaultStudioOnceItsDatabaseExists) {
    const testing::ScopedVariable videos("XDG_VIDEOS_DIR", (dir / "Videos").string());
    const fs::path package = dir / "Videos" / "Tarnix" / "Default.tarnixstudio";
    const StudioFiles::Launch opening{package / "Studio.sqlite", std::nullopt};
    EXPECT_EQ(StudioFiles::resolvePackage(), opening);
    EXPECT_EQ(StudioFiles::rememberedPackage(), std::nullopt) << "a launch cut short here remembers nothing";
    makeStudio(package);
    StudioFiles::opened(package / "Studio.sqlite");
    EXPECT_EQ(StudioFiles::rememberedPackage(), package);
    EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{package});

    // Remembered by an earlier version before its database was made: made
    // again, whether its folder was made or not.
    fs::remove(package / "Studio.sqlite");
    EXPECT_EQ(StudioFiles::resolvePackage(), opening);
    fs::remove(package);
    EXPECT_EQ(StudioFiles::resolvePackage(), opening);
}

TEST_F(StudioFilesTest, APackageWithoutItsDatabaseOpensOnlyWhenTheUserChoseIt) {
    const fs::path made = StudioFiles::prepareNewStudio("Wedding", dir / "Films");
    StudioFiles::choose(made);
    // However often a launch ends before it has made the database.
    for (int launch = 0; launch < 2; ++launch)
        EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{made / "Studio.sqlite", std::nullopt}));
    makeStudio(made);
    StudioFiles::opened(made / "Studio.sqlite");

    const auto missing = [](const std::string& why) {
        try {
            StudioFiles::resolvePackage();
            ADD_FAILURE() << why;
        } catch (const StudioFiles::Missing& missing) {
            EXPECT_EQ(missing.message(), "Wedding isn't where it was.") << why;
        }
    };
    fs::remove(made / "Studio.sqlite");
    missing("a later launch that finds it emptied");
    // Chosen once, but another studio was chosen meanwhile.
    StudioFiles::choose(made);
    StudioFiles::choose(StudioFiles::prepareNewStudio("Harbour", dir / "Films"));
    StudioFiles::remember(made);
    missing("another package chosen since");
    EXPECT_TRUE(fs::is_empty(made));
}

// A studio with two clips, its previews and a backup, remembered, to be
// moved into the folder at the next launch.
fs::path scheduleMoveOfStudio(const fs::path& package, const fs::path& folder) {
    {
        StudioStore store(package / "Studio.sqlite");
        StudioStore::Guard conn = store.connection();
        conn->run("INSERT INTO project (name, created_at) VALUES ('Day 1', 0)");
        const ProjectID project(conn->lastInsertRowId());
        for (const char* file : {"/footage/A001.mov", "/footage/A002.mov"})
            addClip(store, project, file, std::nullopt, MediaKind::video, std::nullopt);
    }
    fs::create_directories(package / "Proxy" / "1");
    std::ofstream(package / "Proxy" / "1" / "0.jpgs") << "frames";
    fs::create_directories(package / "Backups");
    std::ofstream(package / "Backups" / "Studio 2026-12-01 09.00.sqlite") << "backup";
    StudioFiles::remember(package);
    StudioFiles::scheduleMove(folder);
    return folder / package.filename();
}

// The file system's operations, a move or a copy of a file each followed by
// the step, which counts them.
StudioLocation::MoveOperations steppedOperations(const std::function<void()>& step) {
    StudioLocation::MoveOperations operations = StudioLocation::fileSystemOperations();
    operations.moveItem = [step, move = operations.moveItem](const fs::path& from, const fs::path& to) {
        move(from, to);
        step();
    };
    operations.copyItem = [step, copy = operations.copyItem](const fs::path& from, const fs::path& to) {
        copy(from, to);
        step();
    };
    return operations;
}

// The launch's resolution in a child process that is killed right after
// the move's n-th file operation (its staging folder's record counts as
// one), as a crash or a power cut ends it; false when the resolution ran
// to its end first.
bool killedAfterStep(int n) {
    const pid_t child = fork();
    if (child == 0) {
        int steps = 0;
        const auto step = [&steps, n] {
            if (++steps == n) ::raise(SIGKILL);
        };
        StudioLocation::MoveOperations operations = steppedOperations(step);
        operations.removeItem = [step, remove = operations.removeItem](const fs::path& item) {
            remove(item);
            step();
        };
        operations.staging = [step](const fs::path&) { step(); };
        try {
            StudioFiles::resolvePackage(operations);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!(ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!ended) {
        ::kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the launch did not end";
    }
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "step " << n;
    return WIFSIGNALED(status);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StudioFilesTest, AMoveKilledAtAnyStepEndsWholeAtTheNextLaunch) {
    // Within one file system everything is renamed; to shared memory,
    // another file system on every Linux machine, everything is copied.
    testing::TempDir memory("/dev/shm");
    for (const fs::path& drive : {dir.path(), memory.path()}) {
        int killed = 0;
        // What the window says of it: a copy that had taken the package's
        // place is finished, an earlier one undone and made again.
        std::set<std::string> said;
        for (int n = 1; n < 40; ++n) {
            userDefaults()->clear();
            fs::remove_all(dir / "Films");
            fs::remove_all(drive / "Elsewhere");
            const fs::path source = dir / "Films" / "Wedding.tarnixstudio";
            const fs::path target = scheduleMoveOfStudio(source, drive / "Elsewhere");
            fs::create_directories(drive / "Elsewhere");
            if (!killedAfterStep(n)) break;
            ++killed;

            const std::string at = drive.string() + ", killed after step " + std::to_string(n);
            const StudioFiles::Launch next = StudioFiles::resolvePackage();
            EXPECT_EQ(next.database, target / "Studio.sqlite") << at;
            EXPECT_EQ(next.sentence, std::nullopt) << at;
            if (next.resumed) said.insert(next.resumed->message + " " + next.resumed->informative);
            EXPECT_TRUE(next.resumed) << at << ": nothing said of the move";
            // A launch that ended before its window said so leaves it to the
            // next, until a window has said it.
            EXPECT_EQ(StudioFiles::resolvePackage().resumed, next.resumed) << at;
            StudioFiles::moveNoteSaid();
            EXPECT_EQ(StudioFiles::resolvePackage().resumed, std::nullopt) << at;
            EXPECT_EQ(clipCount(target / "Studio.sqlite"), 2) << at;
            EXPECT_TRUE(fs::exists(target / "Proxy" / "1" / "0.jpgs")) << at;
            EXPECT_TRUE(fs::exists(target / "Backups" / "Studio 2026-12-01 09.00.sqlite")) << at;
            EXPECT_EQ(namesIn(drive / "Elsewhere"), std::vector<std::string>{"Wedding.tarnixstudio"})
                << at << ": a staging folder or a partial copy stayed";
            EXPECT_FALSE(fs::exists(source)) << at;
            EXPECT_EQ(StudioFiles::rememberedPackage(), target) << at;
            EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{target}) << at;
            EXPECT_EQ(StudioFiles::pendingMove(), std::nullopt) << at;
        }
        // The record, each item carried, the package made, the sources gone.
        EXPECT_GE(killed, 5) << drive;
        EXPECT_EQ(said, (std::set<std::string>{
                            "Tarnix finished moving Wedding to Elsewhere. Tarnix stopped before the move was done; it "
                            "finished the move as it opened again.",
                            "Tarnix moved Wedding to Elsewhere again. Tarnix stopped before the move was done; the "
                            "move was undone and made again from the start.",
                        }))
            << drive;
    }
}

// A kill after the records name the moved studio's new place and before its
// emptied old package has gone leaves that package and the record of it:
// the next launch removes it, unless something was put in it since, and
// says nothing of a move that had ended.
TEST_F(StudioFilesTest, AnOldPackageAKillLeftEmptiedIsRemovedAtTheNextLaunch) {
    for (const bool keptSomething : {false, true}) {
        userDefaults()->clear();
        fs::remove_all(dir / "Films");
        fs::remove_all(dir / "Elsewhere");
        fs::create_directories(dir / "Elsewhere");
        const fs::path source = dir / "Films" / "Wedding.tarnixstudio";
        const fs::path target = scheduleMoveOfStudio(source, dir / "Elsewhere");
        ASSERT_EQ(StudioFiles::resolvePackage().database, target / "Studio.sqlite");
        ASSERT_FALSE(fs::exists(source));

        fs::create_directories(source);
        if (keptSomething) std::ofstream(source / "notes.txt") << "mine";
        userDefaults()->setValue("studioMovedFrom", QVariantMap{{"path", QString::fromStdString(source.string())}});
        EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{target / "Studio.sqlite", std::nullopt}))
            << keptSomething;
        EXPECT_EQ(fs::exists(source / "notes.txt"), keptSomething);
        EXPECT_EQ(fs::exists(source), keptSomething);
        EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{target});
        EXPECT_FALSE(userDefaults()->contains("studioMovedFrom")) << "looked at once";
    }
}

// The launch's resolution in a child process that stops after the move's
// n-th file operation, holding the studio, until it is told to go on. Its
// exit code is 0 when the move then ended whole at the target.
struct MoveHeldUp {
    MoveHeldUp(int n, const fs::path& target) {
        if (::pipe(stopped) != 0 || ::pipe(goOn) != 0) throw std::system_error(errno, std::generic_category());
        // A child would share this process's lock; it takes its own.
        StudioFiles::letGoOfStudio();
        child = fork();
        if (child != 0) {
            ::close(stopped[1]);
            return;
        }
        int steps = 0;
        const auto step = [&] {
            if (++steps != n) return;
            char byte = 0;
            (void)!::write(stopped[1], &byte, 1);
            (void)!::read(goOn[0], &byte, 1);
        };
        const StudioLocation::MoveOperations operations = steppedOperations(step);
        try {
            const StudioFiles::Launch launch = StudioFiles::resolvePackage(operations);
            _exit(launch == StudioFiles::Launch{target / "Studio.sqlite", std::nullopt} ? 0 : 2);
        } catch (...) {
            _exit(1);
        }
    }
    // Whether the move stopped there, rather than ending first.
    bool stoppedUnderWay() {
        char byte = 0;
        return ::read(stopped[0], &byte, 1) == 1;
    }
    int end() {
        char byte = 0;
        (void)!::write(goOn[1], &byte, 1);
        int status = 0;
        ::waitpid(std::exchange(child, -1), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~MoveHeldUp() {
        if (child > 0) end();
        for (const int pipeEnd : {stopped[0], goOn[0], goOn[1]}) ::close(pipeEnd);
    }

    int stopped[2];
    int goOn[2];
    pid_t child;
};

// A launch beside a copy that holds the studio and moves it leaves the
// move's record and files alone, on one file system and onto another:
// the move ends whole at the target, and nothing of the studio is lost.
TEST_F(StudioFilesTest, ALaunchBesideACopyMovingTheStudioLeavesTheMoveAlone) {
    testing::TempDir memory("/dev/shm");
    for (const fs::path& drive : {dir.path(), memory.path()}) {
        userDefaults()->clear();
        fs::remove_all(dir / "Films");
        fs::remove_all(drive / "Elsewhere");
        fs::create_directories(drive / "Elsewhere");
        const fs::path source = dir / "Films" / "Wedding.tarnixstudio";
        const fs::path target = scheduleMoveOfStudio(source, drive / "Elsewhere");
        MoveHeldUp moving(2, target);
        ASSERT_TRUE(moving.stoppedUnderWay()) << drive;
        const QVariant record = stored("studioMoveTo");
        try {
            StudioFiles::resolvePackage();
        } catch (const StudioFiles::Missing&) {
            // The database may be on its way: the studio is not opened.
        }
        EXPECT_EQ(stored("studioMoveTo"), record) << drive;
        EXPECT_EQ(moving.end(), 0) << drive << ": the move did not end whole";
        EXPECT_EQ(clipCount(target / "Studio.sqlite"), 2) << drive;
        EXPECT_FALSE(fs::exists(source)) << drive;
        EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{target / "Studio.sqlite", std::nullopt}))
            << drive;
    }
}

TEST_F(StudioFilesTest, TheRecentListKeepsEightNewestFirstWithoutRepeats) {
    // Not a list: replaced by a list of one.
    userDefaults()->setValue("recentStudios", "Wedding");
    std::vector<fs::path> studios;
    for (int i = 1; i <= 9; ++i) studios.push_back(dir / ("Studio " + std::to_string(i) + ".tarnixstudio"));
    StudioFiles::remember(studios[0]);
    EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{studios[0]});

    for (int i = 1; i < 9; ++i) StudioFiles::remember(studios[i]);
    const std::vector<fs::path> newestEight(studios.rbegin(), studios.rbegin() + 8);
    EXPECT_EQ(StudioFiles::recentStudios(), newestEight);

    StudioFiles::remember(studios[4]);
    const std::vector<fs::path> expected{studios[4], studios[8], studios[7], studios[6],
                                         studios[5], studios[3], studios[2], studios[1]};
    EXPECT_EQ(StudioFiles::recentStudios(), expected);
    EXPECT_EQ(StudioFiles::rememberedPackage(), studios[4]);
}

TEST_F(StudioFilesTest, ANewStudioIsOnlyMadeWhereNoneIsCalledThat) {
    const fs::path made = StudioFiles::prepareNewStudio("Wedding", dir / "Films");
    EXPECT_EQ(made, dir / "Films" / "Wedding.tarnixstudio");
    EXPECT_TRUE(fs::is_directory(made));
    try {
        StudioFiles::prepareNewStudio("Wedding", dir / "Films");
        ADD_FAILURE() << "made twice";
    } catch (const StudioLocation::Refusal& refusal) {
        EXPECT_EQ(std::string(refusal.what()), "There's already a studio called Wedding there.");
    }
    EXPECT_EQ(StudioFiles::rememberedPackage(), std::nullopt);
}

TEST_F(StudioFilesTest, DateTextNamesTodayAndYesterday) {
    const testing::English english;
    const QDateTime now(QDate(2026, 12, 14), QTime(11, 30));
    EXPECT_EQ(StudioFiles::dateText(QDateTime(QDate(2026, 12, 14), QTime(9, 41)), now), "Today 09:41");
    EXPECT_EQ(StudioFiles::dateText(QDateTime(QDate(2026, 12, 13), QTime(18, 5)), now), "Yesterday 18:05");
    EXPECT_EQ(StudioFiles::dateText(QDateTime(QDate(2026, 3, 3), QTime(8, 0)), now), "Mar 3");
    EXPECT_EQ(StudioFiles::dateText(QDateTime(QDate(2024, 3, 3), QTime(8, 0)), now), "Mar 3 2024");
}

// Three studios remembered, the open one second.
struct RecentStudiosTest : StudioFilesTest {
    void SetUp() override {
        StudioFilesTest::SetUp();
        for (const fs::path& studio :
             {harbour, wedding, fs::path(QDir::homePath().toStdString()) / "Films" / "Archive.tarnixstudio"})
            studios.push_back(studio);
        for (auto studio = studios.rbegin(); studio != studios.rend(); ++studio) StudioFiles::remember(*studio);
        AppDelegate::studioDatabase = wedding / "Studio.sqlite";
        RecentStudiosMenu::shared().rebuild(menu);
    }

    fs::path harbour = dir / "Harbour.tarnixstudio";
    fs::path wedding = dir / "Wedding.tarnixstudio";
    std::vector<fs::path> studios;
    QMenu menu;
};

TEST_F(RecentStudiosTest, TheMenuListsTheStudiosInStoredOrderWithTheOpenOneChecked) {
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    const QStringList titles{"Harbour", "Wedding", "Archive"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text(), titles[i]);
        EXPECT_EQ(items[i]->isChecked(), i == 1) << i;
        EXPECT_TRUE(items[i]->isEnabled());
    }
    EXPECT_EQ(items[0]->toolTip(), QString::fromStdString(harbour.string()));
    EXPECT_EQ(items[2]->toolTip(), "~/Films/Archive.tarnixstudio");
}

TEST_F(RecentStudiosTest, ChoosingAnotherStudioRelaunchesIntoItsStoredEntry) {
    const QVariant recent = stored("recentStudios");
    menu.actions()[1]->trigger();
    EXPECT_EQ(relaunches, 0);
    EXPECT_EQ(StudioFiles::rememberedPackage(), harbour);

    // An entry keeps whatever else it was stored with.
    QVariantList edited = recent.toList();
    QVariantMap first = edited[0].toMap();
    first["bookmark"] = QByteArray("kept");
    edited[0] = first;
    userDefaults()->setValue("recentStudios", edited);
    menu.actions()[0]->trigger();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(stored("studioPackage").toMap(), first);
    EXPECT_EQ(stored("recentStudios"), QVariant(edited));
}

TEST_F(RecentStudiosTest, ARecentListThatIsNoListOffersNoStudio) {
    for (const QVariant& value : {QVariant("Wedding"), QVariant(QVariantList{"Wedding"}), QVariant()}) {
        if (value.isValid())
            userDefaults()->setValue("recentStudios", value);
        else
            userDefaults()->remove("recentStudios");
        RecentStudiosMenu::shared().rebuild(menu);
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(menu.actions()[0]->text(), "No Other Studios");
        EXPECT_FALSE(menu.actions()[0]->isEnabled());
    }
}

TEST_F(RecentStudiosTest, BeforeTheLaunchRecordsItTheDefaultStudioIsTheOpenOne) {
    const testing::ScopedVariable videos("XDG_VIDEOS_DIR", (dir / "Videos").string());
    AppDelegate::studioDatabase.reset();
    StudioFiles::remember(dir / "Videos" / "Tarnix" / "Default.tarnixstudio/");
    RecentStudiosMenu::shared().rebuild(menu);
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[0]->text(), "Default");
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    menu.actions()[0]->trigger();
    EXPECT_EQ(relaunches, 0);
}

} // namespace
} // namespace tarnix
