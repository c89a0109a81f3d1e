#pragma once

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "app/link/qt_main_queue.h"
#include "app/link/studio_link.h"
#include "app/link/studio_thread.h"
#include "media/proxy_layout.h"
#include "support/patience.h"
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

// One round of the GUI thread's events: blocks until some event comes, or
// 10 ms have passed for what comes without one (another thread's flag, a
// file), and handles what came. A wait made of these spends nearly no
// processor time however long it lasts, leaving the cores to the studio
// thread, the player, the workers and the tests beside it.
inline void processEventsOnce() {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(10);
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the GUI thread's events until the condition holds or the time
// (patience unless given) has passed, and answers whether it holds.
template <class Condition>
bool processEventsUntil(Condition condition, std::chrono::steady_clock::duration within = patience) {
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
