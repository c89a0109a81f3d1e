#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tarnix {

// The failure's own text, not the user's sentence: what a log line or a
// clip's row keeps ("unknown error" for a failure of another kind).
std::string errorText(std::exception_ptr error);

// Notes at debug level a failure dropped on purpose: what was being done,
// and the failure's own text when it has one. Never throws.
void noteDroppedFailure(std::string_view what, std::exception_ptr failure) noexcept;

// Runs work whose failure is deliberately dropped: the caller goes on as if
// the work had not been tried, and the failure leaves only a debug line.
// `what` names the work in a few words, never with the user's text.
template <class Work>
void dropFailure(std::string_view what, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (...) {
        noteDroppedFailure(what, std::current_exception());
    }
}

} // namespace tarnix
