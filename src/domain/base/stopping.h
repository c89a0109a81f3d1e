#pragma once

#include <exception>
#include <stop_token>

namespace tarnix {

// Work that a stop request ends early ends with std::errc::operation_canceled,
// which its callers tell apart from a failure: nothing went wrong, the work
// was only given up.
[[noreturn]] void throwStopped();
void throwIfStopped(std::stop_token stop);
bool isStopped(std::exception_ptr error);

} // namespace tarnix
