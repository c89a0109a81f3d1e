/*
 * Runs each piece of work on its own thread, which sets its member's flag under the mutex and then
 * signals. The owner sleeps until it finds a set flag, then joins that thread outside the lock and
 * erases its member.
 */
#include "core/indexing/work_group.h"

#include <algorithm>
#include <utility>

#include "domain/base/signal_stack.h"

namespace tarnix {

WorkGroup::~WorkGroup() {
    for (Member& member : members_) member.thread.join();
}

void WorkGroup::start(std::function<void()> work) {
    // The list keeps this reference valid while other members are added or erased, and the thread
    // writes through it.
    Member& member = members_.emplace_back();
    member.thread = std::thread([this, &member, work = std::move(work)] {
        // The lanes and probes read footage.
        ensureSignalStack();
        work();
        {
            std::lock_guard lock(mutex_);
            member.ended = true;
        }
        signal_.notify_one();
    });
}

std::list<WorkGroup::Member>::iterator WorkGroup::ended() {
    return std::find_if(members_.begin(), members_.end(), [](const Member& m) { return m.ended; });
}

void WorkGroup::join(std::list<Member>::iterator member) {
    member->thread.join();
    members_.erase(member);
}

// Blocks for good when no member is left, so start something first.
void WorkGroup::waitForOne() {
    std::list<Member>::iterator done;
    {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [&] { return (done = ended()) != members_.end(); });
    }
    join(done);
}

bool WorkGroup::waitForOne(std::chrono::steady_clock::duration limit) {
    std::list<Member>::iterator done;
    {
        std::unique_lock lock(mutex_);
        if (!signal_.wait_for(lock, limit, [&] { return (done = ended()) != members_.end(); })) return false;
    }
    join(done);
    return true;
}

} // namespace tarnix
