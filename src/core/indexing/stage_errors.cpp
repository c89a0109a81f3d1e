/*
 * Rethrows a stored exception to read its message; the pointer must not be null.
 */
#include "core/indexing/stage_errors.h"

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

} // namespace tarnix
