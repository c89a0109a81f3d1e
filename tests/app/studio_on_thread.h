#pragma once

#include <QApplication>
#include <chrono>
#include <memory>
#include <thread>

#include "app/link/qt_main_queue.h"
#include "app/link/studio_link.h"
#include "app/link/studio_thread.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace tarnix::testing {

// A real studio in a temporary folder with the service on a studio thread
// and the windows' link to it, as the application runs them.
struct StudioOnThread {
    explicit StudioOnThread(StudioAdapters adapters = plainAdapters()) {
        studio = thread.run([&] { return std::make_unique<Studio>(store, std::move(adapters), thread.queue()); });
        link = std::make_unique<StudioLink>(*studio, thread.queue(), gui);
    }
    ~StudioOnThread() {
        thread.run([&] { studio.reset(); });
        thread.stop();
    }

    TempDir dir;
    QtMainQueue gui;
    StudioThread thread;
    std::shared_ptr<StudioStore> store = std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite");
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
