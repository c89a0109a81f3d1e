#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/launch_fixture.h"
#include "core/studio/studio.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/connection.h"
#include "store/projects.h"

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
    // A clip this process holds, as a lane stuck in a model load holds it.
    const ClipID held = launch.delegate.studioThread.run([&] {
        Studio& studio = *launch.delegate.studio;
        const Project project = createProject(*studio.store, "Pier", {}, true);
        const ClipID id =
            addClip(*studio.store, project.id, "/footage/A001.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        EXPECT_TRUE(claimClip(*studio.store, id, studio.indexer.me, Date::now()));
        return id;
    });
    UnstoppableWork work;
    work.startIn(launch.delegate);

    launch.delegate.closePatience = 50ms;
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(launch.delegate.closingBehind());
    // The process may end here, before the close does: the next launch must
    // not find the clip held by a process that ended, which it would count
    // against the clip as one that ended the process.
    Connection reading(AppDelegate::studioDatabase->string(), Connection::Access::reading);
    EXPECT_FALSE(reading.value<std::string>("SELECT indexer FROM clip WHERE id = ?", {held.raw}).has_value());
    EXPECT_TRUE(launch.delegate.windows().main) << "the windows are left to the process's end";

    // The delegate, going, waits for the close, then closes the windows.
    work.release.set_value();
    std::future<void> closed = launch.delegate.studioThread.later([] {});
    EXPECT_EQ(closed.wait_for(1min), std::future_status::ready);
    EXPECT_EQ(launch.delegate.studio, nullptr);
}

} // namespace
} // namespace tarnix
