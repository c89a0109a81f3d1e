#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace tarnix {

class Indexer;
class Studio;

// Whether the indexer has work queued or running, for the sync stage to
// wait on.
std::function<bool()> busyWhileIndexing(Indexer& indexer);

// Hands the clips the indexer finishes to the sync stage, on the main
// thread: a clip without sound once its pictures are done, a clip with
// sound once its audio is done.
class SyncFollower {
public:
    // The studio's indexer must be built already.
    explicit SyncFollower(Studio& studio);
    SyncFollower(const SyncFollower&) = delete;
    SyncFollower& operator=(const SyncFollower&) = delete;

private:
    // Work posted to the main queue holds it weakly, so that none runs
    // after the studio is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last, so that it stops first.
    std::jthread thread_;
};

} // namespace tarnix
