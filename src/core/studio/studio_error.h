#pragma once

#include <string_view>

#include "domain/base/error.h"

namespace tarnix {

// The errors of the studio service's own commands. what() is a lower-case
// phrase without a full stop; userMessage gives it as a sentence.
class StudioError : public Error {
public:
    enum class Case {
        incompleteLabel,
        duplicateLabel,
        invalidPersonName,
        emptyRange,
        savedSearchNeedsName,
        duplicateSavedSearch,
        savedSearchNeedsQuery,
        momentNeedsName,
        unknownMoment,
        shotNotInProject,
        keepNeedsStack,
        unknownShot,
    };

    explicit StudioError(Case which);

    Case which() const { return case_; }
    bool operator==(const StudioError& other) const { return case_ == other.case_; }

    static std::string_view message(Case which);

private:
    Case case_;
};

} // namespace tarnix
