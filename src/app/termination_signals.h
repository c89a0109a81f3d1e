#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tarnix {

// Turns SIGTERM and SIGINT into a call on the main thread, so that a
// terminated application still closes its studio and its server. Asked
// again once a quit is under way, whoever began it, the signal ends the
// process at once by itself: the main thread is then waiting for the
// studio thread, which a drive that stopped answering may hold for ever.
// What is written stays (the database's journal survives the end of a
// process) and the studio's lock goes with the process. One at a time; the
// default handling comes back when it is freed.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> terminate);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Said by a quit as it begins, asked by a signal or not: a signal from
    // then on ends the process at once.
    static void quitBegun();

private:
    std::function<void()> terminate_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnix
