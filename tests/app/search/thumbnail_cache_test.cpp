/*
 * Checks how thumbnails and still frames are loaded, shared, cached and dropped, mostly through a
 * cache whose source records each request and lets the test answer it by hand. A test asks for a
 * picture, inspects the recorded requests, answers one, then runs the event loop until the caller
 * hears back. Holding the returned waiter keeps a caller counted, and destroying it withdraws the
 * caller, so tests keep or reset it on purpose. The last two tests use the studio's own picture
 * source instead, and check its pictures and its thread priority.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "core/studio/studio.h"
#include "search_fixture.h"
#include "support/thread_priorities.h"

namespace tarnix {
namespace {

using testing::clipOf;
using testing::HandCache;
using testing::processEventsUntil;
using testing::shotOf;

// A waiter's picture, or "none yet".
struct Answer {
    // A load that yields nothing also answers, with a null picture, so only this flag tells that
    // apart from no answer yet.
    bool arrived = false;
    QImage picture;
};

// The callback keeps a reference, so the Answer must outlive the wait; the tests declare it before
// the waiter for that reason.
ThumbnailCache::Ready into(Answer& answer) {
    return [&answer](const QImage& picture) {
        answer.arrived = true;
        answer.picture = picture;
    };
}

Picture grey(std::int64_t width, std::int64_t height) { return Picture(width, height, 90, 90, 90); }

TEST(ThumbnailCache, TwoCallersOfOneShotShareOneLoadAndLeaveOneByOne) {
    HandCache hand;
    const Clip clip = clipOf(3);
    const Shot shot = shotOf(7, clip);
    Answer first;
    Answer second;
    std::unique_ptr<ThumbnailCache::Waiter> one = hand.cache.thumbnail(shot, clip, into(first));
    EXPECT_EQ(hand.cache.waiting(shot.id), 1);
    std::unique_ptr<ThumbnailCache::Waiter> two = hand.cache.thumbnail(shot, clip, into(second));
    EXPECT_EQ(hand.cache.waiting(shot.id), 2);
    ASSERT_EQ(hand.source->requests.size(), 1U) << "one load for both";
    EXPECT_DOUBLE_EQ(hand.source->requests[0].time, shot.keyframe);

    two.reset();
    EXPECT_EQ(hand.cache.waiting(shot.id), 1);
    EXPECT_FALSE(hand.source->requests[0].stop.stop_requested()) << "another caller still waits";
    // The pointer is already empty, so no second withdrawal happens and the first caller stays
    // counted.
    two.reset();
    EXPECT_EQ(hand.cache.waiting(shot.id), 1) << "a caller leaves once";

    hand.source->requests[0].picture(grey(64, 36));
    ASSERT_TRUE(processEventsUntil([&] { return first.arrived; }));
    EXPECT_EQ(first.picture.size(), QSize(64, 36));
    EXPECT_FALSE(second.arrived);
    EXPECT_EQ(hand.cache.waiting(shot.id), 0);
    EXPECT_FALSE(hand.cache.loading(shot.id));
    // This waiter outlives its answer; dropping it late must not lower a count that has already
    // reached 0.
    one.reset();
    EXPECT_EQ(hand.cache.waiting(shot.id), 0);

    // Now it is cached: answered at once, with nobody waiting or loading.
    Answer cached;
    // No events run between the call and the check, so a cached picture reaches the callback
    // before the call returns, and there is no waiter to hold.
    EXPECT_EQ(hand.cache.thumbnail(shot, clip, into(cached)), nullptr);
    EXPECT_TRUE(cached.arrived);
    EXPECT_EQ(hand.source->requests.size(), 1U);
}

TEST(ThumbnailCache, ACallerArrivingAfterTheLastOneLeftGetsAFreshLoadNotTheStoppedOne) {
    HandCache hand;
    const Clip clip = clipOf(3);
    const Shot shot = shotOf(7, clip);
    Answer gone;
    // Resetting the returned waiter at once makes the only caller leave before any answer.
    hand.cache.thumbnail(shot, clip, into(gone)).reset();
    ASSERT_EQ(hand.source->requests.size(), 1U);
    EXPECT_TRUE(hand.source->requests[0].stop.stop_requested()) << "its last caller left";
    EXPECT_FALSE(hand.cache.loading(shot.id));

    // Scrolled back before the stopped load ended.
    Answer back;
    std::unique_ptr<ThumbnailCache::Waiter> waiter = hand.cache.thumbnail(shot, clip, into(back));
    ASSERT_EQ(hand.source->requests.size(), 2U);
    // The stopped load ends late, after a second load for the same shot has begun. Clearing by
    // shot alone here would lose the new load and leave its caller unanswered.
    hand.source->requests[0].picture(std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(hand.cache.loading(shot.id)) << "the stopped load's end leaves the new one in place";
    EXPECT_FALSE(back.arrived);
    hand.source->requests[1].picture(grey(32, 18));
    ASSERT_TRUE(processEventsUntil([&] { return back.arrived; }));
    EXPECT_EQ(back.picture.size(), QSize(32, 18));
    EXPECT_FALSE(gone.arrived);
}

// A caller may keep its waiter in its own `ready` until the picture comes,
// as the coverage sheet does; when the cache goes first, both are freed.
TEST(ThumbnailCache, AWaiterHeldByItsOwnReadyGoesWithTheCache) {
    const Clip clip = clipOf(3);
    const Shot shot = shotOf(7, clip);
    // Only its lifetime matters: the callback holds a copy, so the weak pointer expires once the
    // callback is destroyed.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> kept = held;
    {
        HandCache hand;
        // The callback owns this box and the box owns the waiter, so they can keep each other
        // alive until the callback runs or the cache lets go.
        auto waiter = std::make_shared<std::unique_ptr<ThumbnailCache::Waiter>>();
        *waiter = hand.cache.thumbnail(shot, clip, [waiter, held](const QImage&) { waiter->reset(); });
        // Leaves the callback's copy as the only owner. At the end of the block the local box
        // pointer goes before the cache, so the cache's destruction has to free the rest.
        held.reset();
        ASSERT_NE(*waiter, nullptr);
        EXPECT_FALSE(kept.expired());
    }
    EXPECT_TRUE(kept.expired());
}

TEST(ThumbnailCache, ALoadYieldingNothingCachesNothingAndTheNextAskTriesAgain) {
    HandCache hand;
    const Clip clip = clipOf(3);
    const Shot shot = shotOf(7, clip);
    Answer answer;
    // The waiter is kept in a variable because dropping it would withdraw the only caller and stop
    // the load.
    const auto waiter = hand.cache.thumbnail(shot, clip, into(answer));
    hand.source->requests[0].picture(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return answer.arrived; }));
    EXPECT_TRUE(answer.picture.isNull());
    EXPECT_FALSE(hand.cache.cached(shot.id));
    const auto again = hand.cache.thumbnail(shot, clip, [](const QImage&) {});
    EXPECT_EQ(hand.source->requests.size(), 2U);
}

TEST(ThumbnailCache, AudioWithoutLevelsIsABlackPictureWithOneGreyLine) {
    HandCache hand;
    const Clip clip = clipOf(4, MediaKind::audio, "Room tone.wav");
    const Shot shot = shotOf(9, clip);
    Answer answer;
    const auto waiter = hand.cache.thumbnail(shot, clip, into(answer));
    ASSERT_EQ(hand.source->requests.size(), 1U);
    // An audio clip asks its source for levels rather than a picture, and is answered through
    // heights; an empty list means no levels.
    ASSERT_TRUE(hand.source->requests[0].levels);
    hand.source->requests[0].heights({});
    ASSERT_TRUE(processEventsUntil([&] { return answer.arrived; }));
    const QImage& picture = answer.picture;
    ASSERT_EQ(picture.size(), QSize(320, 180));
    EXPECT_EQ(picture.pixelColor(160, 40), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(4, 90), QColor(Qt::black)) << "8 in from the sides";
    EXPECT_EQ(picture.pixelColor(316, 90), QColor(Qt::black));
    const QColor line = picture.pixelColor(160, 90);
    EXPECT_GT(line.red(), 40);
    EXPECT_NEAR(line.red(), line.green(), 8) << "grey";
    EXPECT_TRUE(hand.cache.cached(shot.id)) << "kept like any thumbnail";

    // Two levels split the 304 columns between the margins into halves of 152, so the bars centre
    // on 8 + 76 = 84 and on 236. Around row 90, a bar 72 high spans rows 54 to 126 and misses row
    // 30, while one 144 high spans 18 to 162 and covers it.
    const QImage bars = waveformPicture({0.5F, 1.0F});
    EXPECT_NE(bars.pixelColor(160 - 76, 90), QColor(Qt::black)) << "the first bar";
    EXPECT_EQ(bars.pixelColor(160 - 76, 90 - 60), QColor(Qt::black)) << "a level of 0.5 is 72 high";
    EXPECT_NE(bars.pixelColor(160 + 76, 90 - 60), QColor(Qt::black)) << "a level of 1 is 144 high";
}

TEST(ThumbnailCache, FramesLieOnAHalfSecondGridAndLoadOncePerKey) {
    struct Case {
        double seconds;
        std::optional<double> size;
        std::string key;
    };
    // The key is the clip, the nearest half-second step and, if given, the width cut to a whole
    // number. 3.24 s is 6.48 steps and gives 6; 3.25 s is 6.5 and rounds up to 7.
    const std::vector<Case> cases{
        {3.24, std::nullopt, "17@6"}, {3.26, std::nullopt, "17@7"}, {3.25, std::nullopt, "17@7"},
        {3.26, 640, "17@7/640"},      {3.24, 160.9, "17@6/160"},
    };
    for (const Case& c : cases) EXPECT_EQ(frameKey(ClipID{17}, c.seconds, c.size), c.key) << c.seconds;

    HandCache hand;
    const Clip clip = clipOf(17);
    int firstDone = 0;
    int secondDone = 0;
    EXPECT_FALSE(hand.cache.frame(clip, 3.24, 640, [&] { ++firstDone; }));
    EXPECT_FALSE(hand.cache.frame(clip, 3.1, 640, [&] { ++secondDone; })) << "the same key while it loads";
    EXPECT_FALSE(hand.cache.frame(clip, 3.26, 640, [] {}));
    ASSERT_EQ(hand.source->requests.size(), 2U);
    // The load takes the grid time, 6 / 2 = 3.0, not the 3.24 asked for, so callers sharing a key
    // get the same frame.
    EXPECT_DOUBLE_EQ(hand.source->requests[0].time, 3.0);
    EXPECT_DOUBLE_EQ(hand.source->requests[1].time, 3.5);

    hand.source->requests[0].picture(grey(1920, 1080));
    ASSERT_TRUE(processEventsUntil([&] { return firstDone == 1; }));
    // The caller that joined a running load is not called back when it ends; only the one that
    // began it is.
    EXPECT_EQ(secondDone, 0);
    const std::optional<QImage> frame = hand.cache.frame(clip, 3.2, 640, [] {});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(640, 360));
    EXPECT_EQ(hand.cache.frames.totalCost(), 640 * 360 * 4);

    // A frame smaller than asked is never enlarged; none ends the load quietly.
    EXPECT_EQ(scaledDown(QImage(320, 180, QImage::Format_RGB32), 640).size(), QSize(320, 180));
    // The failed load's callback does nothing, so the test watches the in-flight set to learn that
    // it ended.
    hand.source->requests[1].picture(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return hand.cache.framesInflight.empty(); }));
    EXPECT_FALSE(hand.cache.frames.contains("17@7/640"));
}

TEST(ThumbnailCache, TheCachesKeepTheirCountAndByteLimitsLeastRecentFirst) {
    PictureLru<std::string> lru(3, 100);
    const QImage picture(2, 2, QImage::Format_RGB32);
    lru.insert("a", picture, 30);
    lru.insert("b", picture, 30);
    lru.insert("c", picture, 30);
    // Looking up an object counts as a use, so the order from oldest is now b, c, a.
    EXPECT_TRUE(lru.object("a")); // a is used again, b is the oldest
    lru.insert("d", picture, 5);
    EXPECT_FALSE(lru.contains("b")) << "over the count";
    EXPECT_EQ(lru.count(), 3U);
    // Before this a, c and d cost 30 + 30 + 5 = 65. Adding 60 makes 125 and four entries; dropping
    // c brings it to 95 and three, within both limits.
    lru.insert("e", picture, 60);
    EXPECT_LE(lru.totalCost(), 100);
    EXPECT_TRUE(lru.contains("e"));
    EXPECT_FALSE(lru.contains("c")) << "over the bytes, the oldest left first";
    // Even a null picture costs 1, so no entry is free.
    EXPECT_EQ(pictureCost(QImage()), 1);
    EXPECT_EQ(pictureCost(picture), 16);

    HandCache hand;
    EXPECT_EQ(hand.cache.cache.countLimit(), 2000U);
    EXPECT_EQ(hand.cache.cache.costLimit(), 256LL << 20);
    EXPECT_EQ(hand.cache.frames.countLimit(), 400U);
    // A 640 by 360 frame costs 921,600 bytes, so 64 MiB holds 72 of them and the byte limit is
    // reached well before 400 frames.
    EXPECT_EQ(hand.cache.frames.costLimit(), 64LL << 20);
}

TEST(ThumbnailCache, TheStudiosPicturesComeFromItsOfflineCopies) {
    testing::SearchStudio studio;
    // Declared after the studio, so it is destroyed before the link it was given.
    ThumbnailCache thumbnails{*studio.service.link};
    const std::vector<ShotID> shots = studio.addClip("A001.mov", 3);
    const auto [clip, shot] = studio.service.thread.run([&] {
        const Clip found = tarnix::clipsIn(*studio.service.store, studio.project).front();
        // Plain red frames of 160 by 90 make the offline copy recognisable by both size and colour
        // in the checks below.
        std::vector<Picture> frames;
        for (int k = 0; k < 6; ++k) frames.emplace_back(160, 90, 200, 40, 40);
        JpegSequenceEncoder().writeSequence(frames, studio.service.studio->proxy.sequenceFile(found.id, 0), 0.9);
        return std::pair{found, *tarnix::shot(*studio.service.store, shots[1])};
    });
    Answer answer;
    const auto waiter = thumbnails.thumbnail(shot, clip, into(answer));
    ASSERT_TRUE(processEventsUntil([&] { return answer.arrived; }));
    ASSERT_FALSE(answer.picture.isNull());
    EXPECT_EQ(answer.picture.size(), QSize(160, 90));
    // JPEG is lossy, so the red of 200 is checked with a margin rather than exactly.
    EXPECT_GT(answer.picture.pixelColor(80, 45).red(), 150);
}

// Loads yield to the GUI thread, which paints what they make, on a machine
// short of cores.
TEST(ThumbnailCache, TheStudiosPicturesAreMadeBelowTheCallersPriority) {
    const testing::LoweredThreadPriorities lowered;
    // On Linux niceness belongs to a thread, so this reports the thread that calls it; a higher
    // number means a lower priority.
    const auto niceness = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int gui = niceness();
    // 19 is the highest niceness, so no loader could be seen to run below it.
    if (gui >= 19) GTEST_SKIP() << "the tests run at the lowest priority already";
    testing::StudioOnThread service;
    const std::unique_ptr<ThumbnailSource> source = studioPictures(*service.link);
    std::promise<int> made;
    // Niceness is read inside the callback, on the thread that delivers the picture; whether a
    // picture was made does not matter.
    source->picture(clipOf(1), 0, {}, [&](std::optional<Picture>) { made.set_value(niceness()); });
    std::future<int> loaded = made.get_future();
    ASSERT_EQ(loaded.wait_for(testing::patience), std::future_status::ready);
    EXPECT_GT(loaded.get(), gui);
}

} // namespace
} // namespace tarnix
