#pragma once

#include <QObject>
#include <functional>

#include "domain/base/main_queue.h"

namespace tarnix {

// The main queue of the windowed application: work posted from any thread
// runs on Qt's event loop in the thread that made the queue, in the order
// posted. Work still queued when the queue is freed is dropped.
class QtMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;

private:
    QObject context_;
};

} // namespace tarnix
