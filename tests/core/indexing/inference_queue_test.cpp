/*
 * Drives an InferenceQueue with a fake model and checks batch sizes, thread limits, error
 * delivery, cost counts and thread names as a caller sees them. Each picture carries its number as
 * its width and the fake answers with that width, so a vector handed to the wrong caller shows at
 * once. Where requests must pile up, a test holds the fake, waits until calls are stuck inside it,
 * submits more pictures and then releases it. The fake's log sits behind one mutex, since worker
 * threads write it while the test thread reads.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/indexing/inference_queue.h"
#include "media/embed/embedder_error.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// A picture whose vector tells which picture it was.
Picture numbered(int n) { return Picture(n, 1, 0, 0, 0); }

// A model stand-in that records its batches and the threads that ran them,
// can hold every call until released, and can answer wrongly.
class RecordingEmbedder final : public Embedder {
public:
    RecordingEmbedder(std::string name, std::int64_t batch) : name_(std::move(name)), batch_(batch) {}

    std::int64_t dimension() const override { return 1; }
    std::string name() const override { return name_; }
    std::int64_t batchSize() const override { return batch_; }
    std::vector<float> embedPicture(const Picture& picture) const override {
        return {static_cast<float>(picture.width())};
    }
    std::vector<std::vector<float>> embedPictures(const std::vector<Picture>& pictures) const override {
        std::unique_lock lock(mutex_);
        // Linux thread names take at most 15 bytes and a terminating zero, so 16 bytes hold any of
        // them.
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        threadNames_.push_back(thread);
        batches_.push_back(std::ssize(pictures));
        ++running_;
        mostRunning_ = std::max(mostRunning_, running_);
        // Wakes waitUntilRunning, which shares this condition variable with the held calls. With
        // two kinds of waiter, notify_one could wake the one whose condition is still false.
        changed_.notify_all();
        // Waiting gives up the mutex, so further workers can enter and be counted while this call
        // is held. When nothing is held the call passes straight through.
        changed_.wait(lock, [this] { return !held_; });
        --running_;
        lock.unlock();
        // Only the first picture decides, so one failing width fails the whole batch it leads.
        if (pictures.front().width() == failingWidth) throw std::runtime_error("model failed");
        std::vector<std::vector<float>> vectors = Embedder::embedPictures(pictures);
        if (answerShort) vectors.pop_back();
        return vectors;
    }
    std::vector<float> embedText(std::string_view) const override { return {0}; }
    void warmUp(EmbedderTower) const override {}

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Call hold() before submitting: otherwise a call can start and finish between two looks at
    // the count, and this would wait for good.
    void waitUntilRunning(std::int64_t calls) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return running_ >= calls; });
    }
    std::vector<std::int64_t> batches() const {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    std::vector<std::string> threadNames() const {
        std::lock_guard lock(mutex_);
        return threadNames_;
    }
    std::int64_t mostRunning() const {
        std::lock_guard lock(mutex_);
        return mostRunning_;
    }

    // Workers read both switches without the mutex, so tests set them only while no call is
    // running, before submitting the pictures concerned.
    bool answerShort = false;
    std::int64_t failingWidth = -1;

private:
    std::string name_;
    std::int64_t batch_;
    // Mutable because the Embedder methods are const, yet each batch call has to be recorded.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<std::int64_t> batches_;
    mutable std::vector<std::string> threadNames_;
    mutable std::int64_t running_ = 0;
    mutable std::int64_t mostRunning_ = 0;
    bool held_ = false;
};

// Takes the answer out of the future, so it works once per future; an exception stored by the
// worker is rethrown here. An empty vector gives -1, which no picture in these tests has as its
// number.
float only(std::future<std::vector<float>>& answer) {
    const std::vector<float> vector = answer.get();
    EXPECT_EQ(vector.size(), 1u);
    return vector.empty() ? -1 : vector.front();
}

TEST(InferenceQueue, ManyCallersShareAtMostTheThreadLimitAndEachGetsItsOwnVector) {
    auto embedder = std::make_shared<RecordingEmbedder>("fake", 1);
    InferenceQueue queue(embedder, 2, 3ms);
    embedder->hold();
    std::vector<std::future<std::vector<float>>> answers;
    for (int n = 1; n <= 10; ++n) answers.push_back(queue.embed(numbered(n)));
    // Two calls held at the same moment prove that both threads work in parallel. Without the
    // hold, one worker could finish all ten pictures before a second got a turn.
    embedder->waitUntilRunning(2);
    EXPECT_EQ(queue.workers(), 2);
    // Must come before the first get(), which would otherwise block on a held call.
    embedder->release();
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(only(answers[n - 1]), n);
    EXPECT_EQ(embedder->mostRunning(), 2);
    EXPECT_EQ(embedder->batches(), std::vector<std::int64_t>(10, 1));
}

TEST(InferenceQueue, BatchesTakeTheOldestWaitingPicturesInOrder) {
    auto embedder = std::make_shared<RecordingEmbedder>("fake", 4);
    InferenceQueue queue(embedder, 1, 0ms);
    embedder->hold();
    std::vector<std::future<std::vector<float>>> answers;
    answers.push_back(queue.embed(numbered(1)));
    // Without a linger the first picture goes alone; the rest queue up
    // behind the held call.
    embedder->waitUntilRunning(1);
    // All five are waiting before the release, so the single worker next takes 2 to 5 as a full
    // batch of four and then 6 alone: sizes 1, 4, 1.
    for (int n = 2; n <= 6; ++n) answers.push_back(queue.embed(numbered(n)));
    embedder->release();
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(only(answers[n - 1]), n);
    EXPECT_EQ(embedder->batches(), (std::vector<std::int64_t>{1, 4, 1}));
}

TEST(InferenceQueue, TheLingerWaitsForAFullBatchButNotForever) {
    {
        auto embedder = std::make_shared<RecordingEmbedder>("fake", 4);
        // Long enough that only a full batch can end the wait.
        InferenceQueue queue(embedder, 1, std::chrono::minutes(1));
        std::vector<std::future<std::vector<float>>> answers;
        for (int n = 1; n <= 4; ++n) answers.push_back(queue.embed(numbered(n)));
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(only(answers[n - 1]), n);
        EXPECT_EQ(embedder->batches(), std::vector<std::int64_t>{4});
    }
    // The opposite case: one picture can never fill a batch of four, so only the end of the 3 ms
    // linger can send it.
    auto embedder = std::make_shared<RecordingEmbedder>("fake", 4);
    InferenceQueue queue(embedder, 1, 3ms);
    auto lone = queue.embed(numbered(7));
    EXPECT_EQ(only(lone), 7);
    EXPECT_EQ(embedder->batches(), std::vector<std::int64_t>{1});
}

TEST(InferenceQueue, AFailedBatchFailsOnlyItsOwnCallersAndCostsNothing) {
    auto embedder = std::make_shared<RecordingEmbedder>("fake", 4);
    // The one-minute linger keeps each group of four together as one batch, which the payload text
    // and the batch count below rely on.
    InferenceQueue queue(embedder, 1, std::chrono::minutes(1));
    embedder->answerShort = true;
    std::vector<std::future<std::vector<float>>> answers;
    for (int n = 1; n <= 4; ++n) answers.push_back(queue.embed(numbered(n)));
    // A batch with too few vectors is refused as a whole: none of the four callers may receive one
    // of the three vectors that did arrive.
    for (auto& answer : answers) {
        try {
            answer.get();
            ADD_FAILURE() << "a short answer reached a caller";
        } catch (const EmbedderError& error) {
            EXPECT_EQ(error.kind(), EmbedderError::Kind::badOutput);
            EXPECT_EQ(error.payload(), "3 vectors for 4 pictures");
        }
    }
    EXPECT_EQ(queue.drainCost(), InferenceQueue::Cost{});

    embedder->answerShort = false;
    // Picture 5 is the oldest of the next four and so leads their batch, which makes the model
    // throw for all of them.
    embedder->failingWidth = 5;
    answers.clear();
    for (int n = 5; n <= 8; ++n) answers.push_back(queue.embed(numbered(n)));
    for (auto& answer : answers) EXPECT_THROW(answer.get(), std::runtime_error);
    EXPECT_EQ(queue.drainCost(), InferenceQueue::Cost{});

    // The old futures are spent, and the index n - 9 below needs picture 9 at position 0.
    answers.clear();
    for (int n = 9; n <= 12; ++n) answers.push_back(queue.embed(numbered(n)));
    for (int n = 9; n <= 12; ++n) EXPECT_EQ(only(answers[n - 9]), n);
    // The two failed batches left nothing behind, so only the last four pictures count. Draining
    // also resets: the second call below finds an empty cost.
    const InferenceQueue::Cost cost = queue.drainCost();
    EXPECT_EQ(cost.pictures, 4);
    EXPECT_EQ(cost.batches, 1);
    // The fake may finish too quickly for a measurable time, so zero is allowed.
    EXPECT_GE(cost.embedMs, 0);
    EXPECT_EQ(queue.drainCost(), InferenceQueue::Cost{});
}

TEST(InferenceQueue, WorkersStartWithWorkAndEndWhenIdle) {
    auto embedder = std::make_shared<RecordingEmbedder>("fake", 1);
    {
        // With a minute of idle time no worker retires during this block, so the counts depend on
        // the requests alone.
        InferenceQueue queue(embedder, 2, 3ms, std::chrono::minutes(1));
        EXPECT_EQ(queue.workers(), 0);
        auto first = queue.embed(numbered(1));
        EXPECT_EQ(only(first), 1);
        // The first worker idles, but the count is below the limit: a new
        // request starts a second one.
        auto second = queue.embed(numbered(2));
        EXPECT_EQ(queue.workers(), 2);
        EXPECT_EQ(only(second), 2);
    }
    InferenceQueue queue(embedder, 1, 3ms, 1ms);
    // Each round waits until the worker count is back to zero, so the next request can be answered
    // only if the queue starts a fresh worker.
    for (int n = 1; n <= 3; ++n) {
        auto answer = queue.embed(numbered(n));
        EXPECT_EQ(only(answer), n);
        while (queue.workers() != 0) std::this_thread::yield();
    }
}

TEST(InferenceQueue, WorkerThreadsKeepTheEndOfTheirName) {
    struct Case {
        std::string embedder;
        std::string thread;
    };
    // The expected names are the last 15 bytes of a longer one: "ce." and the 12 letters of
    // "clip-vit-b32" make 15. Eight two-byte letters take 16 bytes, so the cut falls inside the
    // first and leaves seven letters, 14 bytes.
    const Case cases[] = {
        {"fake", ".inference.fake"},
        {"clip-vit-b32", "ce.clip-vit-b32"},
        // A cut inside a two-byte letter moves past it.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
    };
    for (const Case& c : cases) {
        auto embedder = std::make_shared<RecordingEmbedder>(c.embedder, 1);
        // A new queue and a single picture per case mean one worker and one call, hence exactly
        // one recorded name.
        InferenceQueue queue(embedder, 1, 3ms);
        queue.embed(numbered(1)).get();
        EXPECT_EQ(embedder->threadNames(), std::vector<std::string>{c.thread}) << c.embedder;
    }
}

} // namespace
} // namespace tarnix
