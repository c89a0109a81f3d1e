#pragma once

namespace tarnix {

// Gives the calling thread, once, a stack of its own for signal handlers
// installed to run on one, so that a thread whose own stack is used up (a
// runaway recursion in a decoder) can still run its crash handler. Threads
// that read footage call it where they start; the stack goes with the
// thread.
void ensureSignalStack();

} // namespace tarnix
