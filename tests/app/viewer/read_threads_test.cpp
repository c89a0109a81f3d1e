#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/viewer/read_threads.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// A read that hangs holds up neither the caller nor the reads after it, and
// none of them runs on the caller's thread.
TEST(ReadThreads, AReadThatHangsHoldsUpNoOtherRead) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> hanging;
    ReadThreads::run([&, released] {
        hanging.set_value(std::this_thread::get_id());
        released.wait();
    });
    const std::thread::id hung = hanging.get_future().get();
    for (int read = 0; read < 3; ++read) {
        std::promise<std::thread::id> done;
        ReadThreads::run([&] { done.set_value(std::this_thread::get_id()); });
        std::future<std::thread::id> reader = done.get_future();
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready) << read;
        const std::thread::id id = reader.get();
        EXPECT_NE(id, hung);
        EXPECT_NE(id, std::this_thread::get_id());
    }
    release.set_value();
}

} // namespace
} // namespace tarnix
