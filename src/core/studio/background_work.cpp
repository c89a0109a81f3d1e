/*
 * Runs each piece of work on its own thread and tracks its end through a flag shared with that
 * thread. One mutex guards the list and the setting of the flags. Ended threads are joined at a
 * later start or in stopAll.
 */
#include "core/studio/background_work.h"

#include <algorithm>

namespace tarnix {

BackgroundWork::~BackgroundWork() { stopAll(); }

void BackgroundWork::start(std::function<void(std::stop_token)> work, bool endsWhenAsked) {
    std::lock_guard lock(mutex_);
    // Erasing joins the thread under the lock, which cannot deadlock: a set flag means it has
    // already released the mutex.
    running_.remove_if([](const Running& piece) { return piece.ended->load(); });
    Running& piece = running_.emplace_back();
    piece.endsWhenAsked = endsWhenAsked;
    // The set outlives its threads, which it joins as it goes.
    piece.thread = std::jthread([this, work = std::move(work), ended = piece.ended](std::stop_token stop) {
        work(stop);
        {
            // Setting the flag under the mutex keeps askToStop from missing the wake-up between
            // its check and its wait.
            std::lock_guard ending(mutex_);
            ended->store(true);
        }
        pieceEnded_.notify_all();
    });
}

bool BackgroundWork::idle() {
    std::lock_guard lock(mutex_);
    return std::ranges::all_of(running_, [](const Running& piece) { return piece.ended->load(); });
}

bool BackgroundWork::askToStop(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    for (Running& piece : running_) piece.thread.request_stop();
    return pieceEnded_.wait_for(lock, patience, [this] {
        return std::ranges::all_of(running_,
                                   [](const Running& piece) { return !piece.endsWhenAsked || piece.ended->load(); });
    });
}

void BackgroundWork::stopAll() {
    std::list<Running> stopping;
    {
        std::lock_guard lock(mutex_);
        // Joining happens outside the lock, since ending pieces need it.
        stopping.swap(running_);
    }
    for (Running& piece : stopping) piece.thread.request_stop();
    // The jthreads join as the list goes.
}

} // namespace tarnix
