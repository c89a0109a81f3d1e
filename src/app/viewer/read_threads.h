#pragma once

#include <functional>

namespace tarnix {

// Runs each read on a thread of its own, so that a read that hangs (a file
// on a volume that has stopped answering) never holds up the next one, yet
// the caller never starts a thread itself: starting one maps its stack,
// which waits behind every other thread of the process that is mapping
// memory, as the indexer's are, and on the GUI thread that wait came to
// 40 ms and more. So one thread always waits for the next read: the thread
// that takes a read first starts the one that waits for the one after, and
// the first of them starts with the process's first read.
class ReadThreads {
public:
    static void run(std::function<void()> read);
};

} // namespace tarnix
