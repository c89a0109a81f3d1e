/*
 * Follows the user's switches between studios: opening documents, making a studio, moving one, and
 * recovering from one that is missing. In each case the running instance only records the choice
 * in StudioFiles and asks for a relaunch; the next instance, had from relaunched(), reads the
 * record and opens, creates or moves the package. The launch fixture counts relaunches and
 * collects alerts and imports, while PanelAnswers stands in for the file panels. Answers must be
 * set before the step that asks for them, as some alerts and panels come up during run() itself.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/file_panel.h"
#include "app/launch_fixture.h"
#include "app/library/studio_files.h"
#include "app/panel_answers.h"
#include "app/shell/main_menu.h"
#include "core/studio/volume_identity.h"
#include "store/studio_store.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

using testing::PanelAnswers;

// The folder "net" of the home is on a network mount; the rest is local.
class NetworkFolder final : public VolumeSource {
public:
    explicit NetworkFolder(fs::path net) : net_(std::move(net)) {}
    // A path in the net folder lies under both mount points, "/" and its own, so a refusal shows
    // that the deeper mount decides.
    std::vector<MountedVolume> volumes() const override {
        return {
            MountedVolume{VolumeIdentity{"root", "Startup Disk", "/", std::nullopt, true}, false},
            MountedVolume{VolumeIdentity{"mount:" + net_.string(), "net", net_.string(), std::nullopt, false}, false}};
    }

private:
    fs::path net_;
};

// Puts the made-up volumes in place for one scope. The folder is a real local one, so a studio
// wrongly made there would show up on disk. The source is shared by the whole process and goes
// back to null, not to an earlier value, so two of these must not be nested.
struct NetworkMount {
    explicit NetworkMount(const fs::path& folder) {
        fs::create_directories(folder);
        StudioFiles::volumeSource() = std::make_shared<NetworkFolder>(folder);
    }
    ~NetworkMount() { StudioFiles::volumeSource() = nullptr; }
};

// Makes the missing parent folders too. The stream is a temporary, closed at the end of its
// statement, so the file is complete when its path is returned. Its content is no real media: the
// tests look only at which paths reach the import.
fs::path touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
}

TEST(OpenedDocuments, TheOpenStudioIsKeptAndTheFirstOtherPackageWins) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    const fs::path open = launch.database().parent_path();
    // The same package however it is spelled does nothing.
    launch.delegate.switching().openURLs({open / ""});
    // The trailing slash adds an empty last component and the dot an extra one, so comparing the
    // paths as they are written would take the open studio for another and relaunch.
    launch.delegate.switching().openURLs({open.parent_path() / "." / open.filename()});
    EXPECT_EQ(launch.relaunches, 0);

    const fs::path first = launch.home / "Trip.tarnixstudio";
    const fs::path second = launch.home / "Other.tarnixstudio";
    const fs::path media = touch(launch.home / "clip.mov");
    // The media file stands first to show that the search goes on past it to a package. Of the two
    // packages Trip comes first and is taken; Other is neither opened nor remembered in front of
    // it.
    launch.delegate.switching().openURLs({media, first, second});
    EXPECT_EQ(launch.relaunches, 1);
    EXPECT_EQ(StudioFiles::rememberedPackage(), first);
    EXPECT_EQ(StudioFiles::recentStudios().front(), first);
    EXPECT_TRUE(launch.imported.empty()) << "media beside a package are dropped";

    // Media alone go to the main window's import at once.
    launch.delegate.switching().openURLs({media});
    // The outer list holds the import calls and the inner ones their files: one call with one
    // file.
    EXPECT_EQ(launch.imported, (std::vector<std::vector<fs::path>>{{media}}));
}

TEST(OpenedDocuments, MediaOpenedDuringLaunchAreImportedOnceTheWindowShows) {
    testing::Launch launch;
    const fs::path clip = touch(launch.home / "A001.mov");
    const fs::path still = touch(launch.home / "A002.jpg");
    // Before the studio is resolved, a package is compared with the default.
    launch.delegate.switching().openURLs({launch.database().parent_path()});
    launch.delegate.switching().openURLs({clip});
    launch.delegate.switching().openURLs({still});
    EXPECT_EQ(launch.relaunches, 0);
    // The studio's own package is not queued, only the media, in the order they were opened.
    EXPECT_EQ(launch.delegate.switching().pendingURLs, (std::vector<fs::path>{clip, still}));
    EXPECT_TRUE(launch.imported.empty());
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    // Two separate openings arrive as a single import of both files, and the queue is empty
    // afterwards, so nothing is imported twice.
    EXPECT_EQ(launch.imported, (std::vector<std::vector<fs::path>>{{clip, still}}));
    EXPECT_TRUE(launch.delegate.switching().pendingURLs.empty());
}

TEST(NewStudio, TheTypedNameLosesOnlyAStudioExtension) {
    struct Case {
        const char* chosen;
        const char* name;
    };
    // Taking off whatever follows the last dot would turn "Smith Wedding 2.0" into "Smith Wedding
    // 2" and "notes.txt" into "notes". A trailing slash must not leave the name empty, and neither
    // must a name that is nothing but the extension, which is kept whole.
    const Case cases[] = {
        {"/home/me/Smith Wedding 2.0", "Smith Wedding 2.0"},
        {"/home/me/Trip.tarnixstudio", "Trip"},
        {"/home/me/Trip.tarnixstudio/", "Trip"},
        {"/home/me/notes.txt", "notes.txt"},
        {"/home/me/.tarnixstudio", ".tarnixstudio"},
    };
    for (const Case& each : cases) EXPECT_EQ(StudioFiles::newStudioName(each.chosen), each.name) << each.chosen;
}

// The items of Open Recent Studio in the menu bar, as it shows them.
QList<QAction*> openRecentItems(AppDelegate& delegate) {
    // Looked up anew by its title on each call; a menu bar without it gives an empty list, so a
    // caller's check on the items fails instead of crashing here.
    QMenu* recent = delegate.mainMenu->menu(MainMenu::openRecentTitle);
    if (recent == nullptr) return {};
    // The menu is never popped up here, so the signal that comes before it opens is sent by hand,
    // to let the menu bring its items up to date.
    Q_EMIT recent->aboutToShow();
    return recent->actions();
}

// Gives the first match, or null when there is none, which the caller has to check before
// triggering it.
QAction* itemTitled(const QList<QAction*>& items, const QString& title) {
    for (QAction* item : items)
        if (item->text() == title) return item;
    return nullptr;
}

TEST(NewStudio, MakesThePackageRemembersItAndRelaunches) {
    testing::Launch launch;
    launch.run();
    PanelAnswers panels;
    // The name is typed without an extension, so the package below must gain ".tarnixstudio" after
    // "2.0" and not in place of ".0".
    panels.choose(launch.home / "Studios" / "Smith Wedding 2.0");
    fs::create_directories(launch.home / "Studios");
    // Goes through the responder chain by the action's name, as a menu item would, so the test
    // also covers that the action finds its handler.
    ASSERT_TRUE(ResponderChain::sendAction("newStudio"));
    ASSERT_EQ(panels.asked.size(), 1u);
    EXPECT_EQ(panels.asked[0].kind, FilePanel::Kind::save);
    EXPECT_EQ(panels.asked[0].prompt, "Create");
    EXPECT_EQ(panels.asked[0].proposedName, "Studio");
    const fs::path package = launch.home / "Studios" / "Smith Wedding 2.0.tarnixstudio";
    EXPECT_TRUE(fs::is_directory(package));
    EXPECT_EQ(StudioFiles::rememberedPackage(), package);
    // This instance makes the folder and remembers it; the database is left for the next one.
    EXPECT_EQ(launch.relaunches, 1);
    EXPECT_TRUE(launch.alerts.empty());

    // The next instance makes the studio in the empty package.
    const std::unique_ptr<AppDelegate> next = launch.relaunched();
    ASSERT_NE(next->studio, nullptr);
    // The path is static, shared by both delegates, so it has to be read after the second launch
    // to tell where that one went.
    EXPECT_EQ(AppDelegate::studioDatabase, package / "Studio.sqlite");
    EXPECT_TRUE(fs::exists(package / "Studio.sqlite"));
    EXPECT_TRUE(launch.alerts.empty());
}

TEST(NewStudio, ANetworkFolderIsRefusedAndNothingChanges) {
    testing::Launch launch;
    launch.run();
    // Comes after run(), so the launch itself is not affected by the made-up volumes.
    const NetworkMount mount(launch.home / "net");
    // Kept for comparison, since the refusal must leave the remembered studio as it was, whatever
    // that is.
    const std::optional<fs::path> before = StudioFiles::rememberedPackage();
    PanelAnswers panels;
    panels.choose(launch.home / "net" / "Wedding");
    launch.delegate.switching().newStudio();
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "A studio can't be on a network drive. Footage can.");
    EXPECT_FALSE(fs::exists(launch.home / "net" / "Wedding.tarnixstudio"));
    EXPECT_EQ(StudioFiles::rememberedPackage(), before);
    EXPECT_EQ(launch.relaunches, 0);
}

TEST(MoveStudio, AsksThenRecordsTheMoveAndRelaunches) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    PanelAnswers panels;
    const fs::path elsewhere = launch.home / "Elsewhere";
    fs::create_directories(elsewhere);
    panels.choose(elsewhere);

    // The answer is the index of a button in the alert: here 0 is Move and 1 is Cancel. The panel
    // has already given a folder by then, so cancelling must drop a destination that was chosen.
    launch.answer = 1; // Cancel
    ASSERT_TRUE(ResponderChain::sendAction("moveStudio"));
    EXPECT_EQ(panels.asked.at(0).prompt, "Move Here");
    ASSERT_EQ(launch.alerts.size(), 1u);
    // The question names the package without its extension and the destination by its last
    // component only.
    EXPECT_EQ(launch.alerts[0].message, "Move Default to Elsewhere?");
    EXPECT_EQ(launch.alerts[0].informative, "Tarnix will quit and reopen.");
    EXPECT_EQ(launch.alerts[0].buttons, (QStringList{"Move", "Cancel"}));
    EXPECT_EQ(launch.relaunches, 0);
    EXPECT_FALSE(StudioFiles::pendingMove());

    launch.answer = 0; // Move
    launch.delegate.switching().moveStudio();
    EXPECT_EQ(launch.relaunches, 1);
    // Only the destination is recorded. The files stay in place while this instance has the
    // database open.
    EXPECT_EQ(StudioFiles::pendingMove(), elsewhere);
    EXPECT_TRUE(fs::exists(launch.database())) << "the next instance moves it";

    // A network folder is refused before anything is asked.
    const NetworkMount mount(launch.home / "net");
    panels.choose(launch.home / "net");
    // Emptied so that the count below covers this attempt alone and the refusal is the first
    // entry.
    launch.alerts.clear();
    launch.delegate.switching().moveStudio();
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "A studio can't be on a network drive. Footage can.");
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"OK"});
    // The earlier destination survives the refusal: a refused folder neither replaces nor clears a
    // move already recorded.
    EXPECT_EQ(StudioFiles::pendingMove(), elsewhere) << "the network folder is not recorded";
    EXPECT_EQ(launch.relaunches, 1);
}

TEST(MoveStudio, AMoveThatFailsAtLaunchOpensTheStudioWhereItWas) {
    testing::Launch launch;
    // The destination already holds a studio of its name.
    const fs::path elsewhere = launch.home / "Elsewhere";
    // The move would end at Elsewhere/Default.tarnixstudio, which is taken by this folder, so it
    // has to fail.
    fs::create_directories(elsewhere / "Default.tarnixstudio");
    { StudioStore made(launch.database()); }
    // Both records are written before run(), which puts this launch in the state an instance
    // leaves behind when it relaunches for a move.
    StudioFiles::remember(launch.database().parent_path());
    StudioFiles::scheduleMove(elsewhere);
    launch.run();
    ASSERT_NE(launch.delegate.windows().main, nullptr);
    EXPECT_EQ(AppDelegate::studioDatabase, launch.database());
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "The studio wasn't moved");
    EXPECT_FALSE(launch.alerts[0].informative.isEmpty());
    EXPECT_EQ(launch.alerts[0].buttons, QStringList{"OK"});
    // The record is cleared even though the move failed; otherwise every later launch would try
    // again and show the same alert.
    EXPECT_FALSE(StudioFiles::pendingMove()) << "tried once";
}

TEST(MoveStudio, TheMovedStudioTakesThePlaceOfItsOldOneInOpenRecentStudio) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    const fs::path old = launch.database().parent_path();
    const fs::path elsewhere = launch.home / "Elsewhere";
    fs::create_directories(elsewhere);
    PanelAnswers panels;
    panels.choose(elsewhere);
    // The fixture's answer is left alone, and it picks the first button, Move, as the relaunch
    // below confirms.
    ASSERT_TRUE(ResponderChain::sendAction("moveStudio"));
    ASSERT_EQ(launch.relaunches, 1);

    const std::unique_ptr<AppDelegate> next = launch.relaunched();
    ASSERT_NE(next->studio, nullptr);
    const fs::path moved = elsewhere / "Default.tarnixstudio";
    EXPECT_EQ(AppDelegate::studioDatabase, moved / "Studio.sqlite");
    EXPECT_EQ(launch.alerts.size(), 1u) << "only the question before the move";
    EXPECT_FALSE(fs::exists(old)) << "the emptied package is gone";
    // The whole list is compared: the new path replaces the old one. Had it only been added, the
    // old package, now gone, would still be offered.
    EXPECT_EQ(StudioFiles::recentStudios(), std::vector<fs::path>{moved});
    const QList<QAction*> items = openRecentItems(*next);
    ASSERT_EQ(items.size(), 1);
    // The fixture's home counts as the user's, so the path is shortened with a tilde.
    EXPECT_EQ(items[0]->toolTip(), "~/Elsewhere/Default.tarnixstudio");
    EXPECT_TRUE(items[0]->isChecked());
}

TEST(MissingStudio, ARecentStudioWhosePackageHoldsNoDatabaseIsMissingAndNothingIsWrittenThere) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    // A package a move emptied, left in the recent list as earlier versions
    // left it.
    const fs::path emptied = launch.home / "Films" / "Wedding.tarnixstudio";
    // The package exists but is empty, so a check for the folder alone would take it for a studio.
    fs::create_directories(emptied);
    StudioFiles::remember(emptied);
    // Remembered last, so the open studio is again the current one and Wedding is merely a recent
    // entry.
    StudioFiles::remember(launch.database().parent_path());

    QAction* wedding = itemTitled(openRecentItems(launch.delegate), "Wedding");
    ASSERT_NE(wedding, nullptr);
    wedding->trigger();
    ASSERT_EQ(launch.relaunches, 1);
    // Set before the next launch, because the alert comes up while that launch is running.
    launch.answer = 1; // Quit
    const std::unique_ptr<AppDelegate> next = launch.relaunched();
    EXPECT_EQ(next->studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Wedding isn't where it was.");
    EXPECT_EQ(launch.alerts[0].buttons, (QStringList{"Open Another…", "Quit"}));
    EXPECT_TRUE(launch.exitCode.has_value());
    // Opening a store there would create its file, so the launch has to find the database missing
    // before it opens anything.
    EXPECT_TRUE(fs::is_empty(emptied)) << "no database, backup or server file made there";
    EXPECT_EQ(StudioFiles::rememberedPackage(), emptied) << "nothing forgotten";
}

// An empty package the user chose opens, its database made by the next
// launch, or by the one after when a kill ended that one first.
TEST(ChosenStudio, AnEmptyPackageTheUserChoseOpensWithItsDatabaseMade) {
    // Each row takes another way of choosing the same package and ends with one relaunch asked
    // for. Unlike an entry of the recent list, an empty package chosen in these ways is accepted,
    // and its database is made.
    const struct Case {
        const char* how;
        std::function<void(testing::Launch&, const fs::path&, PanelAnswers&)> choose;
    } cases[] = {
        {"New Studio…",
         [](testing::Launch& launch, const fs::path& pier, PanelAnswers& panels) {
             // The only row that does not create the package beforehand, as New Studio makes it
             // from the typed name.
             launch.run();
             panels.choose(pier.parent_path() / "Pier");
             launch.delegate.switching().newStudio();
         }},
        {"Open Studio…",
         [](testing::Launch& launch, const fs::path& pier, PanelAnswers& panels) {
             fs::create_directories(pier);
             launch.run();
             panels.choose(pier);
             launch.delegate.switching().runOpenStudioPanel();
         }},
        {"Open Another…",
         [](testing::Launch& launch, const fs::path& pier, PanelAnswers& panels) {
             fs::create_directories(pier);
             // The remembered studio does not exist, so the launch itself asks and opens the
             // panel. That is why the panel's answer is set before run() here, and after it in the
             // rows above.
             StudioFiles::remember(launch.home / "Gone.tarnixstudio");
             panels.choose(pier);
             launch.run();
         }},
        {"a document",
         [](testing::Launch& launch, const fs::path& pier, PanelAnswers&) {
             fs::create_directories(pier);
             launch.run();
             launch.delegate.switching().openURLs({pier});
         }},
    };
    for (const Case& c : cases) {
        testing::Launch launch;
        const fs::path pier = launch.home / "Studios" / "Pier.tarnixstudio";
        fs::create_directories(pier.parent_path());
        PanelAnswers panels;
        c.choose(launch, pier, panels);
        ASSERT_EQ(launch.relaunches, 1) << c.how;
        // The "Open Another…" row has shown its alert by now, so the later check compares with
        // this count and not with zero.
        const std::size_t asked = launch.alerts.size();
        // A launch that went as far as choosing the studio, then was killed.
        StudioFiles::resolvePackage();

        // The resolve just before must not use up the user's choice. The package still has no
        // database, and without the choice this launch would report it missing instead of filling
        // it.
        const std::unique_ptr<AppDelegate> next = launch.relaunched();
        ASSERT_NE(next->studio, nullptr) << c.how;
        EXPECT_EQ(AppDelegate::studioDatabase, pier / "Studio.sqlite") << c.how;
        EXPECT_TRUE(fs::exists(pier / "Studio.sqlite")) << c.how;
        EXPECT_EQ(launch.alerts.size(), asked) << c.how;
        EXPECT_EQ(StudioFiles::rememberedPackage(), pier) << c.how;
    }
}

TEST(MissingStudio, OpenAnotherRelaunchesIntoTheChosenStudio) {
    testing::Launch launch;
    StudioFiles::remember(launch.home / "Gone.tarnixstudio");
    const fs::path other = launch.home / "Other.tarnixstudio";
    fs::create_directories(other);
    PanelAnswers panels;
    panels.choose(other);
    launch.run();
    // The instance that found its studio missing does not open the chosen one itself; it remembers
    // it and relaunches.
    EXPECT_EQ(launch.delegate.studio, nullptr);
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts[0].message, "Gone isn't where it was.");
    EXPECT_EQ(launch.alerts[0].buttons, (QStringList{"Open Another…", "Quit"}));
    ASSERT_EQ(panels.asked.size(), 1u);
    EXPECT_EQ(launch.relaunches, 1);
    EXPECT_EQ(StudioFiles::rememberedPackage(), other);
    // Choosing a studio leads to a relaunch, not to the exit that Quit asks for.
    EXPECT_FALSE(launch.exitCode);
}

TEST(MissingStudio, QuitOrACancelledPanelEndsTheApplication) {
    // 1 is Quit; 0 is Open Another…, whose panel is then cancelled because no choice was given to
    // it. Both must end alike.
    for (const int answer : {1, 0}) {
        testing::Launch launch;
        StudioFiles::remember(launch.home / "Gone.tarnixstudio");
        launch.answer = answer;
        PanelAnswers panels; // cancels
        launch.run();
        EXPECT_TRUE(launch.exitCode.has_value()) << answer;
        // Tells the two ways apart: the panel is asked for only after Open Another….
        EXPECT_EQ(panels.asked.size(), answer == 0 ? 1u : 0u);
        EXPECT_EQ(launch.relaunches, 0);
        EXPECT_EQ(StudioFiles::rememberedPackage(), launch.home / "Gone.tarnixstudio") << "nothing forgotten";
    }
}

} // namespace
} // namespace tarnix
