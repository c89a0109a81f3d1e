#pragma once

#include <QApplication>
#include <chrono>
#include <memory>
#include <thread>

#include "app/link/qt_main_queue.h"
#include "app/link/studio_link.h"
#include "app/link/studio_thread.h"
#include "media/proxy_layout.h"
#include "support/temp_dir.h"

namespace tarnix {
class Studio;
class StudioStore;
struct StudioAdapters;
} // namespace tarnix

namespace tarnix::testing {

// A real studio in a temporary folder with the service on a studio thread
// and the windows' link to it, as the application runs them. Made and freed
// in studio_on_thread.cpp, so that a test that only drives windows through
// the link does not compile the studio's header.
struct StudioOnThread {
    // With plainAdapters().
    StudioOnThread();
    explicit StudioOnThread(StudioAdapters adapters);
    ~StudioOnThread();

    // Where the studio keeps its offline copies.
    const ProxyLayout& proxy() const;

    // Lets the work queued on both threads run out: each round waits for
    // what the studio thread holds, then hands its answers to the GUI
    // thread, whose handlers may ask the studio again.
    void drain();

    TempDir dir;
    QtMainQueue gui;
    StudioThread thread;
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<StudioLink> link;
};

// One round of the GUI thread's events, then a millisecond's rest: a wait
// that spun would take a core from the studio thread, the workers and the
// tests beside it.
inline void processEventsOnce() {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the GUI thread's events until the condition holds or the time (20 s
// unless given) has passed, and answers whether it holds.
template <class Condition>
bool processEventsUntil(Condition condition, std::chrono::steady_clock::duration within = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition() && std::chrono::steady_clock::now() < deadline) processEventsOnce();
    return condition();
}

// Runs the GUI thread's events for that many milliseconds, for what has no
// sign to wait for.
inline void settle(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) processEventsOnce();
}

} // namespace tarnix::testing
