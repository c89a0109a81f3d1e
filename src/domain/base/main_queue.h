#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tarnix {

// The application's main thread as other threads see it: work posted here
// runs there, one item at a time, in the order posted. The app backs it with
// Qt's event loop.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> work) = 0;

    // Said from any thread once a quit has begun to close what runs here,
    // ahead of the close it queues: a read or a refresh queued before it
    // finds this and answers as gone, since nobody waits for its answer any
    // more, while what changes the studio still runs whole. For good.
    void beginClosing() { closing_ = true; }
    bool closing() const { return closing_; }

private:
    std::atomic<bool> closing_ = false;
};

// A main queue that is a plain loop: whoever calls run() becomes the main
// thread until stop(). Used by tests and tools without a window.
class LoopMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;

    // Runs posted work until stop() is called (work posted before the stop
    // still runs).
    void run();
    void stop();

    // Runs what is queued now, without waiting; returns how many ran.
    int drain();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
};

} // namespace tarnix
