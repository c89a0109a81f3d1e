/*
 * Checks how a StudioFanout passes changes to its listeners, each registered under a QObject that
 * owns it. The tests register callbacks that write to a log or raise a counter, fire a list, and
 * compare what was heard and in what order. Destroying the owner is what ends its listening; no
 * test unregisters a callback by hand. The last test fires from a studio's own thread, so it has
 * to process events before its counts can change.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/studio_on_thread.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/studio/studio.h"

namespace tarnix {
namespace {

// Two windows' worth of listeners on one fan-out, each writing what it
// heard into one shared log.
struct TwoOwners {
    StudioFanout fanout;
    // Held by pointer so that a test can destroy this owner midway with reset() while the second
    // lives on.
    std::unique_ptr<QObject> first = std::make_unique<QObject>();
    QObject second;
    std::vector<std::string> heard;

    // The callbacks capture this, so the struct must stay where it was built once they are
    // registered. It dereferences first, so it has to run before any reset().
    void listenBoth() {
        fanout.index.listen(*first, [this] { heard.push_back("first index"); });
        fanout.index.listen(second, [this] { heard.push_back("second index"); });
        fanout.notes.listen(*first, [this](ShotID shot) { heard.push_back("first note " + std::to_string(shot.raw)); });
        fanout.notes.listen(second,
                            [this](ShotID shot) { heard.push_back("second note " + std::to_string(shot.raw)); });
        fanout.telemetry.listen(*first, [this] { heard.push_back("first telemetry"); });
        fanout.telemetry.listen(second, [this] { heard.push_back("second telemetry"); });
    }
    // Empties the log as it returns it, so each check sees only what was fired since the one
    // before.
    std::vector<std::string> take() { return std::exchange(heard, {}); }
};

TEST(StudioFanout, EveryLiveOwnerHearsInOrderAndAFreedOneDropsOut) {
    TwoOwners owners;
    owners.listenBoth();
    StudioFanout::fire(owners.fanout.index);
    owners.fanout.fireNotes(ShotID{7});
    EXPECT_EQ(owners.take(),
              (std::vector<std::string>{"first index", "second index", "first note 7", "second note 7"}));

    owners.first.reset();
    EXPECT_EQ(owners.fanout.index.listeners().size(), 2U) << "pruned only when the list is next used";
    StudioFanout::fire(owners.fanout.index);
    EXPECT_EQ(owners.take(), std::vector<std::string>{"second index"});
    EXPECT_EQ(owners.fanout.index.listeners().size(), 1U);
    // The notes list has not fired since the reset, so here the freed owner is left out by the
    // call itself.
    EXPECT_EQ(owners.fanout.liveNoteListeners().size(), 1U);
}

TEST(StudioFanout, TheTelemetryNoticeGoesToTheOldestLiveOwnerOnly) {
    TwoOwners owners;
    owners.fanout.fireTelemetry();
    EXPECT_TRUE(owners.take().empty()) << "no window, no notice";
    owners.listenBoth();
    owners.fanout.fireTelemetry();
    EXPECT_EQ(owners.take(), std::vector<std::string>{"first telemetry"});
    owners.first.reset();
    owners.fanout.fireTelemetry();
    EXPECT_EQ(owners.take(), std::vector<std::string>{"second telemetry"});
}

TEST(StudioFanout, AnAnnouncedProjectReachesEveryOwnerButTheSender) {
    StudioFanout fanout;
    QObject first;
    QObject second;
    QObject third;
    std::vector<std::pair<std::string, std::optional<ProjectID>>> heard;
    // The loop's name is gone by the time a callback runs, so each callback keeps its own copy.
    for (const auto& [owner, name] : {std::pair{&first, "first"}, {&second, "second"}, {&third, "third"}})
        fanout.project.listen(*owner, [&heard, name = std::string(name)](const std::optional<ProjectID>& project) {
            heard.emplace_back(name, project);
        });
    // The sender is skipped by address: 4 from second reaches first and third, then the empty
    // project from first reaches second and third, four entries in all.
    fanout.announceProject(ProjectID{4}, &second);
    fanout.announceProject(std::nullopt, &first);
    using Heard = std::vector<std::pair<std::string, std::optional<ProjectID>>>;
    EXPECT_EQ(
        heard,
        (Heard{{"first", ProjectID{4}}, {"third", ProjectID{4}}, {"second", std::nullopt}, {"third", std::nullopt}}));
}

TEST(StudioFanout, AListenerAddedWhileAListFiresIsFirstCalledByTheNext) {
    StudioFanout fanout;
    QObject window;
    QObject later;
    int early = 0;
    int late = 0;
    fanout.index.listen(window, [&] {
        // Adds the late listener on the first call only; after two fires early is 2 and late is 1.
        if (early++ == 0) fanout.index.listen(later, [&late] { ++late; });
    });
    StudioFanout::fire(fanout.index);
    EXPECT_EQ(late, 0);
    StudioFanout::fire(fanout.index);
    EXPECT_EQ(early, 2);
    EXPECT_EQ(late, 1);
}

// Each studio's link has a fan-out of its own: one made after an earlier
// studio was freed (perhaps at the same address) hears its own changes.
TEST(StudioFanout, ASecondStudioMadeAfterTheFirstIsFreedHearsItsOwnChanges) {
    QObject window;
    int firstHeard = 0;
    {
        // The inner block frees this studio before the second is made, while window, the owner of
        // both callbacks, outlives them.
        testing::StudioOnThread first;
        first.link->fanout().index.listen(window, [&firstHeard] { ++firstHeard; });
        first.thread.run([&] { first.studio->onIndexChanged(); });
        ASSERT_TRUE(testing::processEventsUntil([&] { return firstHeard == 1; }));
    }
    testing::StudioOnThread second;
    int secondHeard = 0;
    second.link->fanout().index.listen(window, [&secondHeard] { ++secondHeard; });
    second.thread.run([&] { second.studio->onIndexChanged(); });
    ASSERT_TRUE(testing::processEventsUntil([&] { return secondHeard == 1; }));
    EXPECT_EQ(firstHeard, 1);
}

} // namespace
} // namespace tarnix
