#pragma once

#include <QThread>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "app/link/qt_main_queue.h"

namespace tarnix {

// The studio thread: where the studio service lives and every command runs,
// with an event loop of its own, so that Qt's GUI thread runs the windows
// only. Started when made; made, stopped and freed on the GUI thread.
class StudioThread {
public:
    StudioThread();
    StudioThread(const StudioThread&) = delete;
    StudioThread& operator=(const StudioThread&) = delete;
    ~StudioThread();

    MainQueue& queue() { return *queue_; }
    bool isCurrent() const { return QThread::currentThread() == &thread_; }

    // Runs the work there and waits for it: for making and freeing what
    // lives there, at launch, at quit and in tests, never for a command
    // (a window would wait behind whatever the thread is doing). Answers
    // what the work answers and throws what it throws.
    template <class Work>
    std::invoke_result_t<Work&> run(Work work) {
        if (stopped_ || isCurrent()) throw std::logic_error("the studio thread cannot wait for itself or run stopped");
        std::packaged_task<std::invoke_result_t<Work&>()> task(std::move(work));
        auto done = task.get_future();
        queue_->post([&task] { task(); });
        return done.get();
    }

    // Runs the work there and answers at once with what will become of it:
    // for a quit that waits for the studio to close only so long.
    template <class Work>
    std::future<std::invoke_result_t<Work&>> later(Work work) {
        if (stopped_) throw std::logic_error("the studio thread cannot run stopped");
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work&>()>>(std::move(work));
        auto done = task->get_future();
        queue_->post([task] { (*task)(); });
        return done;
    }

    // Ends the thread's loop once the work running now is done and waits
    // for it; work queued after that is dropped. Once.
    void stop();

private:
    QThread thread_;
    std::unique_ptr<QtMainQueue> queue_;
    bool stopped_ = false;
};

} // namespace tarnix
