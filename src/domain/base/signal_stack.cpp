#include "domain/base/signal_stack.h"

#include <signal.h>

#include <cstddef>
#include <memory>

namespace tarnix {

namespace {

// Room for the crash handler's backtrace beside the kernel's frame.
constexpr std::size_t signalStackSize = 64 * 1024;

struct SignalStack {
    std::unique_ptr<char[]> memory;

    SignalStack() {
        // A stack the thread has already (a sanitizer's, say) is kept.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
        memory.reset(new char[signalStackSize]);
        stack_t stack{};
        stack.ss_sp = memory.get();
        stack.ss_size = signalStackSize;
        if (::sigaltstack(&stack, nullptr) != 0) memory.reset();
    }
    ~SignalStack() {
        if (!memory) return;
        // Off before the memory goes: a signal at the thread's very end
        // must not run on freed memory.
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;
};

} // namespace

void ensureSignalStack() { thread_local const SignalStack stack; }

} // namespace tarnix
