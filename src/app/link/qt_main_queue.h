#pragma once

#include <QObject>
#include <functional>

#include "domain/base/main_queue.h"

class QThread;

namespace tarnix {

// A main queue on a Qt event loop: work posted from any thread runs on the
// loop of the queue's thread, in the order posted. That thread is the one
// that made the queue, or the one given. Work still queued when the queue
// is freed is dropped.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue() = default;
    // Made on another thread, before that thread runs its loop.
    explicit QtMainQueue(QThread& thread);

    void post(std::function<void()> work) override;

private:
    QObject context_;
};

} // namespace tarnix
