#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tarnix {

// Turns SIGTERM and SIGINT into a call on the main thread, so that a
// terminated application still closes its studio and its server. One at a
// time; the default handling comes back when it is freed.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> terminate);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> terminate_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarnix
