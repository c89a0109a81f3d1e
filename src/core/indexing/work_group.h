#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tarnix {

// Threads started one per piece of work, of which the owner waits for any
// one to end; ended threads are joined as they are waited for, and the
// rest when the group goes.
class WorkGroup {
public:
    WorkGroup() = default;
    WorkGroup(const WorkGroup&) = delete;
    WorkGroup& operator=(const WorkGroup&) = delete;
    ~WorkGroup();

    void start(std::function<void()> work);

    std::int64_t busy() const { return static_cast<std::int64_t>(members_.size()); }

    void waitForOne();
    // False when none ended within the time; nothing is joined then.
    bool waitForOne(std::chrono::steady_clock::duration limit);

private:
    struct Member {
        std::thread thread;
        bool ended = false;
    };

    std::list<Member>::iterator ended();
    void join(std::list<Member>::iterator member);

    std::mutex mutex_;
    std::condition_variable signal_;
    // Touched only by the owner's thread, except each member's flag.
    std::list<Member> members_;
};

} // namespace tarnix
