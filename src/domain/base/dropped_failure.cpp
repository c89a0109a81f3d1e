#include "domain/base/dropped_failure.h"

#include <string>

#include "domain/base/log.h"

namespace tarnix {

std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return "unknown error";
    }
}

void noteDroppedFailure(std::string_view what, std::exception_ptr failure) noexcept {
    try {
        std::string line = "dropped a failure to " + std::string(what);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            line += ": ";
            line += error.what();
        } catch (...) {
            // A failure of another kind has no text to add.
        }
        Logger("dropped").debug(line);
    } catch (...) {
        // A log line that cannot be made is not worth a failure of its own.
    }
}

} // namespace tarnix
