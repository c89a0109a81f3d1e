/*
 * Checks how commands travel from a window on the test thread to the studio's own thread and back
 * through service.link. Work goes over as a lambda taking the Studio; its result or error sentence
 * comes back to callbacks tied to a window, and processEventsUntil pumps events until they land.
 * Where order matters, a first command waits on a promise, which keeps later ones queued while the
 * test closes a window or begins a quit.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/studio_on_thread.h"
#include "app/tick_meter.h"
#include "core/search/query_vector_commands.h"
#include "core/studio/studio.h"
#include "media/embed/embedder.h"
#include "support/fake_embedder.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using Clock = std::chrono::steady_clock;

// An image/text embedder whose text tower takes two seconds for its first
// text (a query embeds several templates).
class SlowTextEmbedder final : public testing::TwoAxisEmbedder {
public:
    SlowTextEmbedder() : TwoAxisEmbedder("slow") {}

    // exchange returns the old value, so only the first call sleeps and later templates answer at
    // once. The method is const, hence the mutable flag.
    std::vector<float> embedText(std::string_view) const override {
        if (!slept_.exchange(true)) std::this_thread::sleep_for(std::chrono::seconds(2));
        return {1, 0};
    }

private:
    mutable std::atomic<bool> slept_ = false;
};

TEST(StudioLink, ACommandOfTwoSecondsRunsOnTheStudioThreadWhileTheWindowsTick) {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.embedder = std::make_shared<SlowTextEmbedder>();
    testing::StudioOnThread service(adapters);
    QWidget window;
    std::optional<std::vector<float>> vector;
    // Written on the studio thread and read here only once the answer has arrived, which comes
    // after the work that wrote it.
    std::thread::id ranOn;
    std::thread::id answeredOn;
    const Clock::time_point start = Clock::now();
    service.link->call(
        window,
        [&ranOn](Studio& studio) {
            ranOn = std::this_thread::get_id();
            return queryVector(studio, "a harbour at dawn", {}, "scenes");
        },
        [&](std::vector<float> answer) {
            vector = std::move(answer);
            answeredOn = std::this_thread::get_id();
        });
    // Built after the command is queued, so setting up the service is not part of what it
    // measures.
    const testing::TickMeter ticks;
    ASSERT_TRUE(testing::processEventsUntil([&] { return vector.has_value(); }));
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(vector, (std::vector<float>{1, 0}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    // A tick is due every 16 ms; none may come more than 50 ms late.
    EXPECT_LT(ticks.longest(), std::chrono::milliseconds(16 + 50));
}

TEST(StudioLink, AWindowClosedWhileItsCommandRunsHearsNothing) {
    testing::StudioOnThread service;
    std::promise<void> release;
    // Shared, because both commands below wait for the same release and each lambda keeps its own
    // copy.
    std::shared_future<void> released = release.get_future().share();
    bool answered = false;
    bool failed = false;
    // On the heap because closing it deletes it; a window on the stack would be destroyed a second
    // time at the end of the scope.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // The answer touches the window, as a window's answer does: reaching it
    // freed is what AddressSanitizer reports.
    service.link->call(
        *window, [released](Studio&) { released.wait(); },
        [window, &answered] {
            window->setWindowTitle("answered");
            answered = true;
        });
    // The return type is spelled out: a body that only throws would be deduced as void, while the
    // answer callback takes an int.
    service.link->call(
        *window,
        [released](Studio&) -> int {
            released.wait();
            throw std::runtime_error("gone");
        },
        [](int) {}, [&failed](const QString&) { failed = true; });
    window->close();
    // The pointer is compared, not followed, as the window may be gone. Waiting here before the
    // release means that neither command can finish while the window still exists.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !QApplication::topLevelWidgets().contains(window); }));
    release.set_value();

    // A later call of a window still open is answered after both.
    QWidget open;
    bool after = false;
    service.link->call(
        open, [](Studio&) {}, [&after] { after = true; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return after; }));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(failed);
}

// A quit that begins behind a read and a change of a window: the read is
// dropped unanswered, as the windows are going, and the change runs.
TEST(StudioLink, OnceAQuitBeginsTheReadsQueuedBeforeItAreDroppedAndTheChangesRun) {
    testing::StudioOnThread service;
    QWidget window;
    std::optional<int> read;
    service.link->read(
        window, [](Studio&) { return 1; }, [&read](int answer) { read = answer; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return read.has_value(); })) << "a read runs while no quit has begun";

    std::promise<void> release;
    // Holds the studio thread, so the read and the change below are both still queued when the
    // quit begins.
    service.link->call(
        window, [released = release.get_future().share()](Studio&) { released.wait(); }, [] {});
    // Atomic because the work sets it on the studio thread; readAnswered is a plain bool because
    // answers run on the test thread.
    std::atomic<bool> readRan = false;
    bool readAnswered = false;
    service.link->read(
        window,
        [&readRan](Studio&) {
            readRan = true;
            return 2;
        },
        [&readAnswered](int) { readAnswered = true; }, [&readAnswered](const QString&) { readAnswered = true; });
    std::atomic<bool> changed = false;
    bool changeAnswered = false;
    service.link->call(
        window, [&changed](Studio&) { changed = true; }, [&changeAnswered] { changeAnswered = true; });
    // Must come before the release, or the read could run before the quit has begun.
    service.thread.queue().beginClosing();
    release.set_value();
    // The change was queued after the read, so once it is answered the read has had its turn and
    // the checks below are final.
    ASSERT_TRUE(testing::processEventsUntil([&] { return changeAnswered; }));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(readRan);
    EXPECT_FALSE(readAnswered);
}

TEST(StudioLink, ErrorsComeBackAsTheUsersSentenceAndCallbacksReachEveryListener) {
    testing::StudioOnThread service;
    QWidget window;
    QString sentence;
    service.link->call(
        window, [](Studio&) -> int { throw std::runtime_error("internal detail"); }, [](int) {},
        [&sentence](const QString& shown) { sentence = shown; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return !sentence.isEmpty(); }));
    EXPECT_EQ(sentence, "Something went wrong. Try again.");

    int first = 0;
    std::vector<ShotID> second;
    auto* closed = new QWidget;
    int heardByClosed = 0;
    service.link->fanout().index.listen(window, [&first] { ++first; });
    service.link->fanout().notes.listen(*closed, [&](ShotID) { ++heardByClosed; });
    service.link->fanout().notes.listen(window, [&second](ShotID shot) { second.push_back(shot); });
    // Destroyed before any callback is raised; its counter outlives it, so a late call would show
    // up as a count above zero.
    delete closed;
    service.link->call(
        window,
        [](Studio& studio) {
            studio.onIndexChanged();
            studio.onAnnotationsChanged(ShotID{7});
        },
        [] {});
    ASSERT_TRUE(testing::processEventsUntil([&] { return first == 1 && second.size() == 1; }));
    EXPECT_EQ(second, std::vector<ShotID>{ShotID{7}});
    EXPECT_EQ(heardByClosed, 0);
}

} // namespace
} // namespace tarnix

// Qt and the libraries under it keep memory until the process ends; only
// wrong accesses count here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
