/*
 * Makes and frees the studio on the studio thread, but its link on the calling one.
 */
#include "app/studio_on_thread.h"

#include "core/studio/studio.h"
#include "store/studio_store.h"
#include "support/test_adapters.h"

namespace tarnix::testing {

StudioOnThread::StudioOnThread() : StudioOnThread(plainAdapters()) {}

StudioOnThread::StudioOnThread(StudioAdapters adapters)
    : store(std::make_shared<StudioStore>(dir / "Test.tarnixstudio" / "Studio.sqlite")) {
    // run() returns the made studio, so the adapters captured by reference are still alive when
    // moved from.
    studio = thread.run([&] { return std::make_unique<Studio>(store, std::move(adapters), thread.queue()); });
    link = std::make_unique<StudioLink>(*studio, thread.queue(), gui);
}

StudioOnThread::~StudioOnThread() {
    // The studio goes first, while its thread can still run the work.
    thread.run([&] { studio.reset(); });
    thread.stop();
}

const ProxyLayout& StudioOnThread::proxy() const { return studio->proxy; }

void StudioOnThread::drain() {
    for (int round = 0; round < 4; ++round) {
        thread.run([] {});
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace tarnix::testing
