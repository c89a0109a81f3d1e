/*
 * Starts the thread only after the queue's context has moved to it, and joins it once in stop.
 */
#include "app/link/studio_thread.h"

namespace tarnix {

StudioThread::StudioThread() : queue_(std::make_unique<QtMainQueue>(thread_)) {
    thread_.setObjectName("studio");
    thread_.start();
}

StudioThread::~StudioThread() { stop(); }

void StudioThread::stop() {
    if (stopped_) return;
    stopped_ = true;
    thread_.quit();
    thread_.wait();
}

} // namespace tarnix
