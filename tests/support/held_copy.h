#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>

#include "core/studio/backups.h"

namespace tarnix::testing {

// Holds the first backup copy started while it lives, the day's or one
// asked for, on the copy's own thread, until the test releases it or the
// studio closes: at its first check, or, midway, at the first once its
// partial file is on disk.
struct HeldCopy {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool entered = false;
    bool released = false;
    // Whether the copy was let go by the studio's closing.
    bool stopped = false;

    explicit HeldCopy(bool midway = false) {
        backupCopyWatch() = [this, midway](std::stop_token closing, const std::filesystem::path& partial) {
            std::error_code unseen;
            if (midway && !std::filesystem::exists(partial, unseen)) return;
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, closing, [&] { return released; });
            stopped = stopped || closing.stop_requested();
        };
    }
    ~HeldCopy() { backupCopyWatch() = nullptr; }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    // Waits until a copy is held, a minute at most.
    bool underWay() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return entered; });
    }
    bool wasStopped() {
        const std::lock_guard lock(mutex);
        return stopped;
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

} // namespace tarnix::testing
