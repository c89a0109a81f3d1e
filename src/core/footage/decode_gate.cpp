#include "core/footage/decode_gate.h"

#include <algorithm>

#include "domain/base/stopping.h"

namespace tarnix {

DecodeGate::DecodeGate(std::int64_t limit) : limit_(std::max<std::int64_t>(limit, 1)) {}

std::int64_t DecodeGate::live() const {
    std::lock_guard lock(mutex_);
    return live_;
}

std::size_t DecodeGate::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void DecodeGate::acquire(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    throwIfStopped(stop);
    if (live_ < limit_) {
        ++live_;
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    waiting_.push_back(waiter);
    // Whoever takes the lock first settles a stop racing a hand-over: a
    // granted slot is kept, a stopped waiter leaves the queue.
    if (handedOver_.wait(lock, stop, [&] { return waiter->granted; })) return;
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), waiter));
    throwStopped();
}

void DecodeGate::release() {
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            --live_;
            return;
        }
        waiting_.front()->granted = true;
        waiting_.pop_front();
    }
    handedOver_.notify_all();
}

} // namespace tarnix
