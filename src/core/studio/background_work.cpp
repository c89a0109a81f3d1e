#include "core/studio/background_work.h"

#include <algorithm>

namespace tarnix {

BackgroundWork::~BackgroundWork() { stopAll(); }

void BackgroundWork::start(std::function<void(std::stop_token)> work) {
    std::lock_guard lock(mutex_);
    running_.remove_if([](const Running& piece) { return piece.ended->load(); });
    Running& piece = running_.emplace_back();
    piece.thread = std::jthread([work = std::move(work), ended = piece.ended](std::stop_token stop) {
        work(stop);
        ended->store(true);
    });
}

bool BackgroundWork::idle() {
    std::lock_guard lock(mutex_);
    return std::ranges::all_of(running_, [](const Running& piece) { return piece.ended->load(); });
}

void BackgroundWork::askToStop() {
    std::lock_guard lock(mutex_);
    for (Running& piece : running_) piece.thread.request_stop();
}

void BackgroundWork::stopAll() {
    std::list<Running> stopping;
    {
        std::lock_guard lock(mutex_);
        stopping.swap(running_);
    }
    for (Running& piece : stopping) piece.thread.request_stop();
    // The jthreads join as the list goes.
}

} // namespace tarnix
