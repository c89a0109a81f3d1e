/*
 * Checks how background pieces hand their results back and how they are stopped. runInBackground
 * does its work on another thread and posts the outcome to the main queue as a future, which is
 * delivered only while the owner lives. Freeing a BackgroundWork asks its pieces to stop and waits
 * for them, while askToStop waits for a limited time and only for pieces started as able to end
 * when asked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/studio/background_work.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

TEST(BackgroundWork, TheOutcomeComesBackOnTheQueueAndOnlyWhileItsOwnerLives) {
    LoopMainQueue queue;
    auto owner = std::make_shared<bool>(true);
    std::thread::id ranOn;
    std::string value;
    std::string error;
    bool gone = false;
    {
        // Declared in an inner block so that it is freed, and its pieces awaited, before the
        // locals they write to.
        BackgroundWork background;
        runInBackground(
            background, queue, owner,
            [&](std::stop_token) {
                ranOn = std::this_thread::get_id();
                return std::string("done");
            },
            [&](std::future<std::string> outcome) { value = outcome.get(); });
        runInBackground(
            background, queue, owner, [](std::stop_token) -> int { throw std::runtime_error("no answer"); },
            [&](std::future<int> outcome) {
                // What the work threw travels inside the future and comes out here, on the queue's
                // thread, when get() is called.
                try {
                    outcome.get();
                } catch (const std::exception& e) {
                    error = e.what();
                }
            });
        // The only shared pointer dies with this statement, so the owner is gone before the work
        // even starts.
        std::weak_ptr<bool> expired = std::make_shared<bool>(true);
        runInBackground(
            background, queue, expired, [](std::stop_token) {}, [&](std::future<void>) { gone = true; });
        EXPECT_TRUE(testing::drainUntil(queue, [&] { return !value.empty() && !error.empty(); }));
    }
    // Runs whatever was posted after the wait above, which did not cover the third piece; without
    // it, gone could be false merely because its turn had not come.
    queue.drain();
    EXPECT_EQ(value, "done");
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(error, "no answer");
    EXPECT_FALSE(gone);
}

TEST(BackgroundWork, FreeingItStopsAndAwaitsWhatRuns) {
    LoopMainQueue queue;
    auto owner = std::make_shared<bool>(true);
    // A plain bool is enough, as it is read only after the freeing has awaited the thread that
    // writes it.
    bool stopped = false;
    {
        BackgroundWork background;
        std::promise<void> started;
        background.start([&](std::stop_token stop) {
            started.set_value();
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopped = true;
        });
        // Makes sure the piece is running before it is freed, so that the stop reaches work in
        // progress.
        started.get_future().wait();
    }
    EXPECT_TRUE(stopped);
}

TEST(BackgroundWork, AskingToStopWaitsForWhatEndsWhenAskedAndNotForWhatCannotStop) {
    BackgroundWork background;
    std::promise<void> watching;
    // Atomic, unlike in the test above, because it is read while the background still lives.
    std::atomic<bool> stopped = false;
    background.start(
        [&](std::stop_token stop) {
            watching.set_value();
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Giving up takes a while, as a copy's removal of its file does.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stopped = true;
        },
        true);
    // A piece that cannot be stopped, as a model load inside a library.
    std::promise<void> letGo;
    std::shared_future<void> let = letGo.get_future().share();
    background.start([let](std::stop_token) { let.wait(); });
    watching.get_future().wait();

    // The minute is only an upper limit. The call returns once the first piece has ended, after
    // about 50 milliseconds, and ignores the second, which was started without the flag.
    EXPECT_TRUE(background.askToStop(std::chrono::minutes(1)));
    EXPECT_TRUE(stopped) << "the piece that ends when asked has ended";
    EXPECT_FALSE(background.idle()) << "the piece that cannot stop runs on";
    letGo.set_value();

    // One that ends when asked but does not within the patience.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    background.start([released](std::stop_token) { released.wait(); }, true);
    // This piece carries the flag but ignores the stop, so the patience of 20 milliseconds runs
    // out and the answer is false.
    EXPECT_FALSE(background.askToStop(std::chrono::milliseconds(20)));
    release.set_value();
}

} // namespace
} // namespace tarnix
