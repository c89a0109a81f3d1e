#include "app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace tarnix {

namespace {

// The handler may only write to a descriptor and end the process; the main
// thread reads the descriptor.
int signalPair[2] = {-1, -1};
// Lock-free, so that the handler may read and set it.
std::atomic<bool> quitAsked = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void noteSignal(int signal) {
    if (quitAsked.exchange(true)) {
        static constexpr char said[] = "com.tarnix.Tarnix [launch] notice: asked again to quit: ending at once\n";
        [[maybe_unused]] const auto told = ::write(STDERR_FILENO, said, sizeof said - 1);
        ::_exit(128 + signal);
    }
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPair[0], &byte, 1);
    errno = saved;
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Either signal holds the other back while it is handled, so that two
    // at once are counted one after the other.
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGINT);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> terminate) : terminate_(std::move(terminate)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0) return;
    quitAsked = false;
    notifier_ = std::make_unique<QSocketNotifier>(signalPair[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPair[1], &byte, 1);
        terminate_();
    });
    handle(SIGTERM, noteSignal);
    handle(SIGINT, noteSignal);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    handle(SIGTERM, SIG_DFL);
    handle(SIGINT, SIG_DFL);
    notifier_.reset();
    ::close(signalPair[0]);
    ::close(signalPair[1]);
    signalPair[0] = signalPair[1] = -1;
}

void TerminationSignals::quitBegun() { quitAsked = true; }

} // namespace tarnix
