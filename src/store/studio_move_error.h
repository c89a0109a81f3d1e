#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "domain/base/error.h"

namespace tarnix {

// A copied studio file that fails its check before the old files go.
class StudioMoveError : public Error {
public:
    enum class Case { damaged, incomplete };

    // The first line the quick check gave instead of "ok" (empty when none).
    static StudioMoveError damaged(std::string problem) {
        StudioMoveError error(Case::damaged, "The copy of the studio couldn't be read back. Nothing was moved.");
        error.problem_ = std::move(problem);
        return error;
    }

    // The clip counts of the source file and of the copy.
    static StudioMoveError incomplete(std::int64_t expected, std::int64_t found) {
        StudioMoveError error(Case::incomplete, "The copy of the studio was incomplete. Nothing was moved.");
        error.expected_ = expected;
        error.found_ = found;
        return error;
    }

    Case which() const { return case_; }
    const std::string& problem() const { return problem_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t found() const { return found_; }

private:
    StudioMoveError(Case which, const std::string& sentence) : Error(sentence), case_(which) {}

    Case case_;
    std::string problem_;
    std::int64_t expected_ = 0;
    std::int64_t found_ = 0;
};

} // namespace tarnix
