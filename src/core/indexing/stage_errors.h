#pragma once

#include <exception>
#include <stop_token>
#include <string>

namespace tarnix {

// Thrown right after a checkpoint when indexing was paused meanwhile: the
// clip stops at a point that is written, and resumes there.
struct IndexingPaused : std::exception {
    const char* what() const noexcept override { return "Indexing is paused."; }
};

// A stop request (the indexer going away) ends a stage's work with
// operation_canceled, which the stage tells apart from a failure.
void throwIfStopped(std::stop_token stop);
[[noreturn]] void throwStopped();
bool isStopped(std::exception_ptr error);

// The error's own text, not the user sentence: what a clip's row and the
// log keep.
std::string errorText(std::exception_ptr error);

} // namespace tarnix
