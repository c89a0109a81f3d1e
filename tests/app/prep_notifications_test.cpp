/*
 * Posts prep summaries to a fake notification server over a private D-Bus and checks titles,
 * replacement, clicks and the failure without a server. The poster and the server sit in one
 * process but on separate connections, so calls and signals travel through the bus daemon and
 * arrive only while events are processed. postAndWait() therefore returns once a post has
 * succeeded or failed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "app/private_bus.h"
#include "app/shell/prep_notifications.h"
#include "app/studio_on_thread.h"

namespace tarnix {
namespace {

PrepSummary summary(std::int64_t project, std::int64_t clips, std::int64_t indexing, bool syncing,
                    std::int64_t failed) {
    PrepSummary made;
    made.project = ProjectID{project};
    made.name = "Wedding";
    made.clips = clips;
    made.indexing = indexing;
    made.syncing = syncing;
    made.failed = failed;
    return made;
}

// Member order matters: the bus starts first, and the server takes its service name before prep
// connects. Destruction runs the other way, with the bus last.
struct PrepNotificationsTest : ::testing::Test {
    testing::PrivateBus bus;
    testing::FakeNotificationServer server{bus.connect("server")};
    PrepNotifications prep{bus.connect("tarnix")};
    std::vector<ProjectID> opened;

    PrepNotificationsTest() {
        prep.onOpen = [this](ProjectID project) { opened.push_back(project); };
    }

    // Takes the count before posting, so earlier posts cannot end the wait. An error ends it too,
    // and as lastError is not reset here, one left from before would end it at once.
    void postAndWait(const PrepSummary& posting) {
        const std::size_t before = prep.posted.size();
        prep.post(posting);
        ASSERT_TRUE(testing::processEventsUntil([&] { return prep.posted.size() > before || prep.lastError; }));
    }
};

TEST_F(PrepNotificationsTest, TitlesFollowWhatIsLeftToDo) {
    ASSERT_FALSE(bus.address().isEmpty());
    struct Case {
        std::int64_t clips, indexing;
        bool syncing;
        std::int64_t failed;
        const char* title;
    };
    const Case cases[] = {
        {3, 0, false, 3, "Preparing"}, // failed is not fewer than clips
        {5, 0, false, 1, "Prep ready"}, {5, 0, true, 0, "Preparing"}, // still syncing
        {5, 2, false, 0, "Preparing"}, // clips left to index
        {0, 0, false, 0, "Preparing"}, // a project without clips
    };
    // Each case is a project of its own, so the server adds a notification instead of replacing
    // one. After the first case project is 2 and one is shown.
    std::int64_t project = 1;
    for (const Case& each : cases) {
        postAndWait(summary(project++, each.clips, each.indexing, each.syncing, each.failed));
        ASSERT_EQ(server.shown.size(), std::size_t(project - 1));
        const auto& shown = server.shown.back();
        EXPECT_EQ(shown.summary, each.title) << each.clips << " clips, " << each.failed << " failed";
        EXPECT_EQ(shown.body.toStdString(), prep.posted.back().text());
        // "default" is the action a desktop invokes when the notification itself is clicked.
        EXPECT_TRUE(shown.actions.contains("default"));
    }
    EXPECT_FALSE(prep.lastError);
}

TEST_F(PrepNotificationsTest, ASecondForTheSameProjectReplacesTheFirst) {
    EXPECT_EQ(PrepNotifications::requestIdentifier(ProjectID{12}), "prep-12");
    postAndWait(summary(12, 5, 2, false, 0));
    postAndWait(summary(12, 5, 0, false, 0));
    postAndWait(summary(13, 5, 0, false, 0));
    // Three calls leave two notifications: the second for project 12 takes the place of the first,
    // and project 13 adds one.
    EXPECT_EQ(server.calls, 3);
    ASSERT_EQ(server.shown.size(), 2u);
    EXPECT_EQ(server.shown[0].summary, "Prep ready") << "the newer one took its place";
    // Replaced posts stay in this list, unlike in the server's.
    EXPECT_EQ(prep.posted.size(), 3u);
}

TEST_F(PrepNotificationsTest, AClickOpensTheProjectAndNothingElseDoes) {
    postAndWait(summary(12, 5, 0, false, 0));
    postAndWait(summary(14, 5, 0, false, 0));
    ASSERT_EQ(server.shown.size(), 2u);
    const uint twelve = server.shown[0].id;
    const uint fourteen = server.shown[1].id;

    server.click(twelve);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<ProjectID>{ProjectID{12}});

    // Another action, a dismissal and a notification that is not ours
    // (no project known for it) open nothing.
    server.click(fourteen, "other");
    server.close(fourteen);
    // This is the default action, which opened project 12 above, but it comes after the closing,
    // so project 14 must be forgotten by then.
    server.click(fourteen);
    server.click(999);
    // A round trip to the server, so the signals above have arrived.
    postAndWait(summary(15, 5, 0, false, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, std::vector<ProjectID>{ProjectID{12}});
}

// Does without the fixture, whose server would claim the notification service on the bus.
TEST(PrepNotifications, WithoutAServerNothingIsPostedAndTheFailureIsKept) {
    testing::PrivateBus bus;
    PrepNotifications prep(bus.connect("alone"));
    prep.post(summary(12, 5, 0, false, 0));
    ASSERT_TRUE(testing::processEventsUntil([&] { return prep.lastError.has_value(); }));
    EXPECT_TRUE(prep.posted.empty());
    EXPECT_FALSE(prep.lastError->empty());
}

} // namespace
} // namespace tarnix
