/*
 * Checks how the viewer steps, shuttles and pauses, both through direct calls on its transport and
 * through key presses named by command. Forward motion is read from the player's rate, while
 * backward motion is a walk that the transport does itself with the player paused. The two pure
 * functions for step size and shuttle rate are checked from tables. Positions are frame numbers,
 * 0.04 s apart on the bench's clip.
 */
#include <gtest/gtest.h>

#include "app/viewer/transport_keys.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;
using testing::ViewerBench;

TEST(Transport, QuickStepsCountFromTheFrameAlreadyAskedFor) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(0, 0.4)));
    ASSERT_EQ(bench.frame(), 10);
    // The three presses go before the first seek has landed.
    viewer.transport.stepFrames(1);
    viewer.transport.stepFrames(1);
    viewer.transport.stepFrames(1);
    // Steps add to the pending target, 10 + 3 = 13; counted from the frame on screen, three quick
    // presses could end at 11. The target is cleared once the seek has landed.
    EXPECT_EQ(viewer.transport.stepTarget(), 13);
    ASSERT_TRUE(bench.settlesOn(13));
    EXPECT_FALSE(viewer.transport.stepTarget());

    viewer.transport.seekToFrame(0);
    ASSERT_TRUE(bench.settlesOn(0));
    viewer.transport.stepFrames(-1);
    ASSERT_TRUE(bench.settlesOn(0)) << "a step back at the first frame stays there";

    // Two seconds at 0.04 s a frame are 50 frames, counted from frame 0.
    viewer.transport.stepFrames(stepFrameCount(StepSize{StepSize::Seconds{2}}, viewer.state.frameDuration()));
    EXPECT_TRUE(bench.settlesOn(50));
}

TEST(Transport, TheLargeStepInFrames) {
    struct Case {
        StepSize step;
        double frameDuration;
        std::int64_t frames;
    };
    // A step in seconds is turned into whole frames and is at least one: 0.01 s is a quarter of a
    // frame but gives 1, and 0.06 s is 1.5 frames and gives 2. A step in frames passes through
    // unchanged. A frame duration of zero must not divide: one second then gives 1000.
    const Case cases[] = {
        {{StepSize::Seconds{2}}, 0.04, 50},   {{StepSize::Seconds{0.01}}, 0.04, 1}, {{StepSize::Frames{10}}, 0.04, 10},
        {{StepSize::Seconds{0.02}}, 0.04, 1}, {{StepSize::Seconds{0.06}}, 0.04, 2}, {{StepSize::Seconds{1}}, 0, 1000},
    };
    for (const Case& row : cases) EXPECT_EQ(stepFrameCount(row.step, row.frameDuration), row.frames);
}

TEST(Transport, TheShuttleLadder) {
    struct Case {
        bool forward;
        double current;
        double next;
    };
    // Each press in the same direction doubles the rate up to 8, and a change of direction starts
    // again at 1 whatever the speed was. A rate a little off a rung, such as 0.9991, counts as
    // that rung and goes on to 2.
    const Case cases[] = {{true, 0, 1},    {true, 1, 2},    {true, 2, 4},     {true, 4, 8},
                          {true, 8, 8},    {true, 0.5, 1},  {true, -4, 1},    {false, 8, -1},
                          {false, -1, -2}, {false, -8, -8}, {true, 0.9991, 2}};
    for (const Case& row : cases)
        EXPECT_EQ(nextShuttleRate(row.forward, row.current), row.next) << row.forward << " " << row.current;
}

TEST(Transport, ShuttlingForwardPlaysAndBackwardWalksToTheStart) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1.2)));
    TransportKeys keys(viewer);
    std::vector<double> rates;
    for (int press = 0; press < 5; ++press) {
        keys.keyDown("transport.shuttleForward");
        keys.keyUp("transport.shuttleForward");
        // The rate is read after the key is up, so letting go must not stop the shuttle. The fifth
        // press stays at 8.
        rates.push_back(viewer.player->rate());
    }
    EXPECT_EQ(rates, (std::vector<double>{1, 2, 4, 8, 8}));
    EXPECT_FALSE(viewer.transport.walkRate());

    keys.keyDown("transport.shuttleReverse");
    keys.keyUp("transport.shuttleReverse");
    EXPECT_EQ(viewer.transport.walkRate(), -1);
    EXPECT_EQ(viewer.player->rate(), 0) << "the player is paused while the viewer walks";
    // The walk ends by itself on reaching frame 0, and the player stays paused afterwards.
    ASSERT_TRUE(processEventsUntil([&] { return !viewer.transport.walkRate(); }));
    EXPECT_TRUE(bench.settlesOn(0));
    EXPECT_EQ(viewer.player->rate(), 0);
}

TEST(Transport, StopHeldStepsOnATapAndPlaysSlowlyOnAHold) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    ASSERT_TRUE(bench.show(bench.result(1, 1.2)));
    TransportKeys keys(viewer);
    keys.keyDown("transport.stop");
    keys.keyDown("transport.shuttleForward");
    keys.keyUp("transport.shuttleForward");
    // The clip starts at 1.2 s, frame 30, so one tap lands on 31.
    ASSERT_TRUE(bench.settlesOn(31));
    // Waits longer than the quarter second that makes a hold, so a hold timer left running by the
    // tap would show up as slow play.
    QTest::qWait(400);
    EXPECT_EQ(viewer.player->rate(), 0) << "a tap only steps";
    EXPECT_EQ(bench.frame(), 31);

    // Held past a quarter second, however late the loaded machine turns to
    // it.
    keys.keyDown("transport.shuttleForward");
    EXPECT_TRUE(processEventsUntil([&] { return viewer.player->rate() == 0.5; })) << viewer.player->rate();
    // Stop is released first while the shuttle key is still down, and that alone must pause.
    keys.keyUp("transport.stop");
    EXPECT_EQ(viewer.player->rate(), 0) << "letting go of either key pauses";
    keys.keyUp("transport.shuttleForward");

    // Backwards slowly is a walk: the player stays paused and the picture
    // moves back.
    keys.keyDown("transport.stop");
    keys.keyDown("transport.shuttleReverse");
    EXPECT_TRUE(processEventsUntil([&] { return viewer.transport.walkRate() == -0.5; }));
    keys.keyUp("transport.shuttleReverse");
    EXPECT_FALSE(viewer.transport.walkRate());
    keys.keyUp("transport.stop");
}

TEST(Transport, PlayPauseStopsAWalkAndWithoutAnItemNothingMoves) {
    ViewerBench bench;
    ViewerController& viewer = *bench.viewer;
    // Nothing has been shown yet, so neither call may set a rate or leave a step target behind.
    viewer.transport.playAtRate(2);
    viewer.transport.stepFrames(1);
    EXPECT_EQ(viewer.player->rate(), 0);
    EXPECT_FALSE(viewer.transport.stepTarget());

    ASSERT_TRUE(bench.show(bench.result(1, 2)));
    viewer.transport.playAtRate(-2);
    ASSERT_TRUE(viewer.transport.walkRate());
    // The first toggle during a walk only ends it; it takes a second one to start playing at rate
    // 1.
    viewer.transport.togglePlay();
    EXPECT_FALSE(viewer.transport.walkRate());
    EXPECT_EQ(viewer.player->rate(), 0);
    viewer.transport.togglePlay();
    EXPECT_EQ(viewer.player->rate(), 1);
    viewer.transport.togglePlay();
    EXPECT_EQ(viewer.player->rate(), 0);
}

} // namespace
} // namespace tarnix
