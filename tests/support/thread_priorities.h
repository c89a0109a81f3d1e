#pragma once

#include "domain/base/cores.h"

namespace tarnix::testing {

// Lets threads lower their priority, as they do in the application, while
// the object lives; test programs otherwise keep them at the priority they
// start with.
class LoweredThreadPriorities {
public:
    LoweredThreadPriorities() : before_(threadPriorityLowering()) { setThreadPriorityLowering(true); }
    ~LoweredThreadPriorities() { setThreadPriorityLowering(before_); }
    LoweredThreadPriorities(const LoweredThreadPriorities&) = delete;
    LoweredThreadPriorities& operator=(const LoweredThreadPriorities&) = delete;

private:
    const bool before_;
};

} // namespace tarnix::testing
