#include "app/viewer/read_threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tarnix {

namespace {

struct Readers {
    std::mutex mutex;
    std::condition_variable woken;
    std::deque<std::function<void()>> reads;
    // Threads waiting for a read.
    int spare = 0;
};

// Never freed: the threads outlive any owner, and a read that hangs may
// still be running as the process ends.
Readers& readers() {
    static Readers* shared = new Readers;
    return *shared;
}

void serve() {
    Readers& shared = readers();
    std::unique_lock lock(shared.mutex);
    while (true) {
        shared.spare += 1;
        shared.woken.wait(lock, [&] { return !shared.reads.empty(); });
        shared.spare -= 1;
        std::function<void()> read = std::move(shared.reads.front());
        shared.reads.pop_front();
        // Whatever comes next finds a thread waiting, however long this
        // read takes.
        if (shared.spare == 0) std::thread(serve).detach();
        lock.unlock();
        read();
        read = nullptr;
        lock.lock();
        if (shared.spare > 0) return;
    }
}

} // namespace

void ReadThreads::run(std::function<void()> read) {
    Readers& shared = readers();
    static std::once_flag first;
    std::call_once(first, [] { std::thread(serve).detach(); });
    {
        const std::lock_guard lock(shared.mutex);
        shared.reads.push_back(std::move(read));
    }
    shared.woken.notify_one();
}

} // namespace tarnix
