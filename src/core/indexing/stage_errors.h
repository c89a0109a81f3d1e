#pragma once

#include <exception>
#include <string>

#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"

namespace tarnix {

// Thrown right after a checkpoint when indexing was paused meanwhile: the
// clip stops at a point that is written, and resumes there.
struct IndexingPaused : std::exception {
    const char* what() const noexcept override { return "Indexing is paused."; }
};

} // namespace tarnix
