#pragma once

#include <string_view>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;

// The command "add_brief": a pasted brief becomes Coverage rows of the
// project, one undoable step "Add Brief" for the whole text. A line that
// repeats a known moment folds into it (taking the line's count); any
// other line adds an own row. Answers the moment each line now stands
// for, in line order; nothing for a text without lines. Throws the
// store's errors, having written nothing; a project that does not exist is
// refused.
std::vector<Moment> addBrief(Studio& studio, ProjectID project, std::string_view text);

} // namespace tarnix
