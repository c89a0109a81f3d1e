/*
 * Turns a stop request into a system_error that carries operation_canceled, and recognises that
 * code again in a stored exception.
 */
#include "domain/base/stopping.h"

#include <system_error>

namespace tarnix {

void throwStopped() { throw std::system_error(std::make_error_code(std::errc::operation_canceled)); }

void throwIfStopped(std::stop_token stop) {
    if (stop.stop_requested()) throwStopped();
}

bool isStopped(std::exception_ptr error) {
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const std::system_error& system) {
        return system.code() == std::errc::operation_canceled;
    } catch (...) {
        return false;
    }
}

} // namespace tarnix
