#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/english_locale.h"
#include "app/kit/user_defaults.h"
#include "app/launch/app_delegate.h"
#include "app/library/studio_files.h"
#include "app/shell/recent_studios_menu.h"
#include "app/studio_on_thread.h"
#include "core/studio/studio_location.h"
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

TEST_F(StudioFilesTest, AFirstLaunchRemembersTheDefaultStudio) {
    const testing::ScopedVariable videos("XDG_VIDEOS_DIR", (dir / "Videos").string());
    const fs::path package = dir / "Videos" / "Tarnix" / "Default.tarnixstudio";
    EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{package / "Studio.sqlite", std::nullopt}));
    EXPECT_EQ(StudioFiles::rememberedPackage(), package);
    EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{package});
}

TEST_F(StudioFilesTest, APackageWithoutItsDatabaseOpensOnlyRightAfterNewStudioMadeIt) {
    const fs::path made = StudioFiles::prepareNewStudio("Wedding", dir / "Films");
    StudioFiles::rememberNew(made);
    EXPECT_EQ(StudioFiles::resolvePackage(), (StudioFiles::Launch{made / "Studio.sqlite", std::nullopt}));

    const auto missing = [](const std::string& why) {
        try {
            StudioFiles::resolvePackage();
            ADD_FAILURE() << why;
        } catch (const StudioFiles::Missing& missing) {
            EXPECT_EQ(missing.message(), "Wedding isn't where it was.") << why;
        }
    };
    missing("a later launch that still finds it empty");
    // Made by New Studio, but another studio was chosen meanwhile.
    StudioFiles::rememberNew(StudioFiles::prepareNewStudio("Harbour", dir / "Films"));
    StudioFiles::remember(made);
    missing("another package made new");
    EXPECT_TRUE(fs::is_empty(made));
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
