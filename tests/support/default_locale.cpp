/*
 * Swaps ICU's process-wide default locale on construction and restores it by its saved name on
 * destruction, so overlapping objects must end in reverse order.
 */
#include "support/default_locale.h"

#include <stdexcept>

#include <unicode/locid.h>

namespace tarnix::testing {

DefaultLocale::DefaultLocale(const char* name) : saved_(icu::Locale::getDefault().getName()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    // Throwing here leaves the object unconstructed, so the destructor never runs.
    if (U_FAILURE(status)) throw std::runtime_error("cannot make the locale the default");
}

DefaultLocale::~DefaultLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(saved_.c_str()), status);
}

} // namespace tarnix::testing
