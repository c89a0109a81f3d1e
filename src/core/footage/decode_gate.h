#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <utility>

namespace tarnix {

// Limits how many pictures are decoded from clip files at once across the
// studio service. Waiters are served first come, first served; a waiter
// whose stop is requested leaves the queue without taking a slot.
class DecodeGate {
public:
    // A limit below 1 counts as 1.
    explicit DecodeGate(std::int64_t limit);
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    std::int64_t limit() const { return limit_; }
    // Slots held now, and callers waiting for one.
    std::int64_t live() const;
    std::size_t waiting() const;

    // Returns holding one slot. Throws std::errc::operation_canceled, holding
    // none, when the stop is requested before a slot was granted; a slot
    // granted first is kept.
    void acquire(std::stop_token stop = {});
    // Gives a slot back, straight to the longest waiter when there is one.
    void release();

    // Runs the body holding a slot, given back however the body ends.
    template <class Body>
    decltype(auto) withSlot(std::stop_token stop, Body&& body) {
        acquire(std::move(stop));
        struct Release {
            DecodeGate& gate;
            ~Release() { gate.release(); }
        } release{*this};
        return std::forward<Body>(body)();
    }

private:
    struct Waiter {
        bool granted = false;
    };

    const std::int64_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable_any handedOver_;
    std::int64_t live_ = 0;
    std::deque<std::shared_ptr<Waiter>> waiting_;
};

} // namespace tarnix
