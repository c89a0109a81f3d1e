#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/launch_fixture.h"
#include "core/studio/studio.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;

// Work of the studio's that no stop reaches, as a library's model load is,
// until the test lets it end, or a minute passes.
struct UnstoppableWork {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    void startIn(AppDelegate& delegate) {
        delegate.studioThread.run([&] {
            inBackground(
                *delegate.studio,
                [this](std::stop_token) {
                    started.set_value();
                    released.wait_for(1min);
                },
                [](Studio&, std::future<void>) {});
        });
        started.get_future().wait();
    }
};

TEST(Quit, EndsWithoutWaitingForWhatTheClosingStudioCannotStop) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    UnstoppableWork work;
    work.startIn(launch.delegate);

    launch.delegate.closePatience = 50ms;
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(launch.delegate.closingBehind());
    EXPECT_TRUE(launch.delegate.windows().main) << "the windows are left to the process's end";

    // The delegate, going, waits for the close, then closes the windows.
    work.release.set_value();
    std::future<void> closed = launch.delegate.studioThread.later([] {});
    EXPECT_EQ(closed.wait_for(1min), std::future_status::ready);
    EXPECT_EQ(launch.delegate.studio, nullptr);
}

} // namespace
} // namespace tarnix
