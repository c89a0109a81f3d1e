/*
 * Checks that DecodeGate hands out a limited number of slots in arrival order and gets them back
 * after a stop or an exception. Callers that must wait run on async threads, and awaitWaiting
 * holds the test until they stand in the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/footage/decode_gate.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Uses up the future. A normal finish or another system_error gives false; any other exception
// passes through to the test.
bool isCancellation(std::future<void>& done) {
    try {
        done.get();
    } catch (const std::system_error& error) {
        return error.code() == std::errc::operation_canceled;
    }
    return false;
}

// Waits until that many callers stand in the gate's queue.
void awaitWaiting(const DecodeGate& gate, std::size_t count) {
    while (gate.waiting() < count) std::this_thread::sleep_for(1ms);
}

TEST(DecodeGate, ALimitBelowOneIsOne) {
    EXPECT_EQ(DecodeGate(0).limit(), 1);
    EXPECT_EQ(DecodeGate(-3).limit(), 1);
    EXPECT_EQ(DecodeGate(2).limit(), 2);
}

TEST(DecodeGate, AThirdDecodeWaitsAndWaitersGoInArrivalOrder) {
    DecodeGate gate(2);
    gate.acquire();
    gate.acquire();
    std::vector<int> order;
    std::mutex orderMutex;
    std::atomic<std::int64_t> most = 0;
    auto waiter = [&](int mark) {
        return std::async(std::launch::async, [&, mark] {
            gate.withSlot({}, [&] {
                most = std::max(most.load(), gate.live());
                std::lock_guard lock(orderMutex);
                order.push_back(mark);
            });
        });
    };
    std::future<void> third = waiter(3);
    // The third must be queued before the fourth starts, or their arrival order would be left to
    // chance.
    awaitWaiting(gate, 1);
    std::future<void> fourth = waiter(4);
    awaitWaiting(gate, 2);
    EXPECT_EQ(third.wait_for(0s), std::future_status::timeout);
    EXPECT_TRUE(order.empty());
    // The third takes this slot and gives it back when its body ends.
    gate.release();
    third.get();
    gate.release();
    fourth.get();
    EXPECT_EQ(order, (std::vector<int>{3, 4}));
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(gate.live(), 0);
}

TEST(DecodeGate, AStopWhileQueuedThrowsAndChangesNothing) {
    DecodeGate gate(1);
    gate.acquire();
    std::stop_source stop;
    std::future<void> queued = std::async(std::launch::async, [&] { gate.acquire(stop.get_token()); });
    awaitWaiting(gate, 1);
    stop.request_stop();
    EXPECT_TRUE(isCancellation(queued));
    // The one slot still held is the test's own.
    EXPECT_EQ(gate.live(), 1);
    EXPECT_EQ(gate.waiting(), 0u);
    // Nobody is left waiting: the release frees the slot.
    gate.release();
    EXPECT_EQ(gate.live(), 0);
}

TEST(DecodeGate, AnAlreadyStoppedCallerTakesNoFreeSlot) {
    DecodeGate gate(2);
    std::stop_source stop;
    stop.request_stop();
    bool ran = false;
    // Both slots are free, so only the stopped token can be the cause of the throw.
    EXPECT_THROW(gate.withSlot(stop.get_token(), [&] { ran = true; }), std::system_error);
    EXPECT_FALSE(ran);
    EXPECT_EQ(gate.live(), 0);
}

TEST(DecodeGate, AThrowingBodyGivesItsSlotBack) {
    DecodeGate gate(1);
    // The return type is spelled out because a body that only throws would otherwise return void.
    EXPECT_THROW(gate.withSlot({}, []() -> int { throw std::runtime_error("decode failed"); }), std::runtime_error);
    EXPECT_EQ(gate.live(), 0);
    // With a limit of one, a slot lost to the throw would leave this call waiting forever.
    EXPECT_EQ(gate.withSlot({}, [] { return 7; }), 7);
}

} // namespace
} // namespace tarnix
