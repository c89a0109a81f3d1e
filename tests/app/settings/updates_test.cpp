/*
 * Checks when an updater is made, how it is set up and what a check of the feed says to the user.
 * The tests of Updates point the resources variable at a temporary folder and pass in a factory
 * whose updater just counts calls, so no network is involved. The tests of FeedUpdater use the
 * real one against a local server, with hooks that record alerts and opened pages. Settings that
 * belong to the whole process, such as the application's version, are put back afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/updates.h"
#include "app/studio_on_thread.h"
#include "settings_fixture.h"
#include "support/loopback_service.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// An updater that only notes what it is asked.
struct NotingUpdater final : Updater {
    int starts = 0;
    int userChecks = 0;
    int backgroundChecks = 0;
    // Mutable because the question is asked through a const method, and the tests need to know
    // whether it was asked at all.
    mutable int canCheckAsked = 0;
    bool canCheck = true;
    bool inProgress = false;

    void start() override { ++starts; }
    bool canCheckForUpdates() const override {
        ++canCheckAsked;
        return canCheck;
    }
    bool sessionInProgress() const override { return inProgress; }
    void checkForUpdates() override { ++userChecks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
};

// A resources folder whose information list holds the text given, or none.
struct Resources {
    // The members are ready before this body runs, so the folder exists when the file is written
    // into it. Without a text no file is made, which is a different case from a file that cannot
    // be read as JSON.
    explicit Resources(const std::optional<std::string>& infoList) {
        if (infoList) std::ofstream(folder / "Updates.json") << *infoList;
    }
    // Declared before the variable, whose value is taken from its path. Destruction runs the other
    // way round, so the variable goes first and the folder after it.
    testing::TempDir folder;
    testing::ScopedVariable variable{"TARNIX_RESOURCES", folder.path().string()};
};

// The factory counts its calls in the caller's variable, which therefore has to outlive the
// returned object.
Updates notingUpdates(int& made) {
    return Updates([&made](const std::string&) -> std::unique_ptr<Updater> {
        ++made;
        return std::make_unique<NotingUpdater>();
    });
}

// A usable key and a feed are both needed. The cases take away or spoil one of them at a time, or
// the whole file, and each has to end quietly, without an exception.
TEST(Updates, NoUpdaterWithoutAKeyAndAFeed) {
    struct Case {
        const char* name;
        std::optional<std::string> infoList;
    };
    for (const Case& test : {
             Case{"no information list", std::nullopt},
             Case{"no key", R"({"UpdateFeedURL": "https://tarnix.app/feed.json"})"},
             Case{"an empty key", R"({"UpdatePublicKey": "", "UpdateFeedURL": "https://tarnix.app/feed.json"})"},
             Case{"the placeholder",
                  R"({"UpdatePublicKey": "UPDATE_PUBLIC_KEY", "UpdateFeedURL": "https://tarnix.app/feed.json"})"},
             Case{"a key that is not text", R"({"UpdatePublicKey": 7, "UpdateFeedURL": "https://tarnix.app/f"})"},
             Case{"no feed", R"({"UpdatePublicKey": "nS2p9Yk0"})"},
             Case{"not JSON", "UpdatePublicKey = nS2p9Yk0"},
         }) {
        const Resources resources(test.infoList);
        EXPECT_EQ(Updates::feedAddress(), std::nullopt) << test.name;
        int made = 0;
        // Both ways in are tried, starting and the user's own check, since neither may make an
        // updater here.
        Updates updates = notingUpdates(made);
        updates.start();
        updates.checkForUpdates();
        EXPECT_EQ(made, 0) << test.name;
        EXPECT_EQ(updates.controller, nullptr) << test.name;
    }
}

// The second start has to find the updater already there: neither the factory nor the updater's
// own start may run twice.
TEST(Updates, StartingTwiceMakesOneUpdaterSetForADailyCheck) {
    const Resources resources(R"({"UpdatePublicKey": "nS2p9Yk0", "UpdateFeedURL": "https://tarnix.app/feed.json"})");
    EXPECT_EQ(Updates::feedAddress(), "https://tarnix.app/feed.json");
    int made = 0;
    Updates updates = notingUpdates(made);
    updates.start();
    updates.start();
    EXPECT_EQ(made, 1);
    // The cast is sound because the factory above makes no other kind of updater; it also needs
    // start() to have run, as there is nothing to dereference before that.
    auto& updater = static_cast<NotingUpdater&>(*updates.controller);
    EXPECT_EQ(updater.starts, 1);
    EXPECT_EQ(updater.userAgent, "Tarnix");
    EXPECT_FALSE(updater.sendsSystemProfile);
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates);
    // 24 hours of 3600 seconds make 86400, one day.
    EXPECT_EQ(updater.updateCheckInterval, std::chrono::seconds(86400));
}

// The order of the two questions matters. A session in progress is looked at first and the check
// passed on without asking whether one may start, hence a count of 0; otherwise the updater is
// asked once, and its answer decides.
TEST(Updates, TheUsersCheck) {
    const Resources resources(R"({"UpdatePublicKey": "nS2p9Yk0", "UpdateFeedURL": "https://tarnix.app/feed.json"})");
    struct Case {
        const char* name;
        bool inProgress;
        bool canCheck;
        int userChecks;
        int canCheckAsked;
    };
    for (const Case& test : {Case{"a check under way is joined unasked", true, false, 1, 0},
                             Case{"none under way, one may start", false, true, 1, 1},
                             Case{"none under way, none may start", false, false, 0, 1}}) {
        int made = 0;
        Updates updates = notingUpdates(made);
        updates.start();
        auto& updater = static_cast<NotingUpdater&>(*updates.controller);
        // Set after start(), since the updater does not exist earlier.
        updater.inProgress = test.inProgress;
        updater.canCheck = test.canCheck;
        updates.checkForUpdates();
        EXPECT_EQ(updater.userChecks, test.userChecks) << test.name;
        EXPECT_EQ(updater.canCheckAsked, test.canCheckAsked) << test.name;
    }
}

// Runs the same updater against good, unsuitable and missing feeds. Failures and an unchanged
// version are reported when the user asked and kept quiet in the background, while a newer version
// is announced even there.
TEST(Updates, TheFeedOffersANewerVersionsPage) {
    const QString running = QCoreApplication::applicationVersion();
    // With 2.9 running, the offered 2.10 is newer just when the parts are compared as numbers.
    QCoreApplication::setApplicationVersion("2.9");
    testing::LoopbackService feed;
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool userInitiated;
        QString alert; // none when nothing is said
    };
    // The page lies on the local server, whose address is known at run time only, so the text is
    // put together here.
    const std::string newer = R"({"version": "2.10", "page": ")" + feed.url() + R"(/download"})";
    const std::vector<Case> cases{
        {"newer, in the background", 200, newer, false, "A New Version of Tarnix Is Available"},
        {"the same, in the background", 200, R"({"version": "2.9", "page": "https://tarnix.app/"})", false, ""},
        {"the same, asked for", 200, R"({"version": "2.9", "page": "https://tarnix.app/"})", true, "You're Up to Date"},
        {"a page that is no web page", 200, R"({"version": "3.0", "page": "file:///bin/sh"})", true,
         "Tarnix Couldn't Check for Updates"},
        {"no feed there, in the background", 404, "", false, ""},
        {"no feed there, asked for", 404, "", true, "Tarnix Couldn't Check for Updates"},
    };
    for (const Case& test : cases) {
        feed.answer(test.status, test.body);
        std::vector<Alert> alerts;
        std::vector<QString> opened;
        // The alert hook answers 0 at once in place of a user; after that answer the newer case
        // goes on to open the page. Both hooks write to lists made anew for each case.
        FeedUpdater updater(feed.url() + "/feed.json",
                            FeedUpdater::Hooks{[&](const Alert& alert) {
                                                   alerts.push_back(alert);
                                                   return 0;
                                               },
                                               [&](const QString& url) { opened.push_back(url); }});
        updater.userAgent = "Tarnix";
        // The server is shared by all cases and keeps its requests, so one check is counted as a
        // difference.
        const std::size_t before = feed.requests().size();
        if (test.userInitiated)
            updater.checkForUpdates();
        else
            updater.checkForUpdatesInBackground();
        // The session has to count as begun before any event is processed, so that a second check
        // cannot start while the request is on its way.
        EXPECT_TRUE(updater.sessionInProgress());
        EXPECT_FALSE(updater.canCheckForUpdates());
        ASSERT_TRUE(processEventsUntil([&] { return !updater.sessionInProgress(); })) << test.name;
        ASSERT_EQ(feed.requests().size(), before + 1);
        const std::string head = feed.requests().back().head;
        EXPECT_TRUE(head.starts_with("GET /feed.json ")) << head;
        // The line end is part of the text looked for, so a longer agent name would not pass.
        EXPECT_NE(head.find("User-Agent: Tarnix\r\n"), std::string::npos) << head;
        if (test.alert.isEmpty()) {
            EXPECT_TRUE(alerts.empty()) << test.name;
        } else {
            ASSERT_EQ(alerts.size(), 1U) << test.name;
            EXPECT_EQ(alerts[0].message, test.alert) << test.name;
        }
        // A page is opened for a newer version and in no other case; the file address offered with
        // 3.0 must not reach the hook.
        if (test.alert.startsWith("A New Version"))
            EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(feed.url() + "/download")});
        else
            EXPECT_TRUE(opened.empty()) << test.name;
    }
    QCoreApplication::setApplicationVersion(running);
}

TEST(Updates, VersionsCompareByTheirNumbers) {
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    };
    for (const Case& test : {Case{"2.10", "2.9", true}, Case{"2.9", "2.10", false}, Case{"2.9", "2.9", false},
                             Case{"2.9.1", "2.9", true}, Case{"3", "", true}, Case{"", "2.9", false}})
        EXPECT_EQ(FeedUpdater::isNewer(test.offered, test.running), test.newer) << test.offered << " " << test.running;
}

} // namespace
} // namespace tarnix
