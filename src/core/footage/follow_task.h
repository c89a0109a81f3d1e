#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnix {

// The studio's one follow task: a thread that wakes every minute and has
// the main thread scan the followed folders and check the daily backup.
struct FollowTask {
    // What the thread and the posted passes share. A pass posted after the
    // studio has gone finds `alive` expired and does nothing.
    struct Shared {
        std::mutex mutex;
        std::condition_variable_any wake;
        bool passRunning = false;
    };
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Last, so that it stops before the rest goes.
    std::jthread thread;
};

} // namespace tarnix
