#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix {

class Studio;

// Reject suggestions of whole projects of the search index: black frames,
// accidental recordings, whip pans, soft shots and false starts, each
// judged against the other shots of its clip or the other takes of its
// set-up. Worked out once per project and build or fold of the index.

// Makes sure the suggestions of these projects are in the studio's index,
// with the default cuts. Never throws.
void rejectSuggestions(Studio& studio, const std::vector<ProjectID>& projects);

// The command "suggested_rejects": the project's suggestions, loading it
// into the index first. Cuts other than the defaults are used for this
// answer only and never taken for the default suggestions. Throws when the
// project cannot be loaded.
std::vector<Suggestion> suggestedRejects(Studio& studio, ProjectID project, const RejectCuts& cuts = {});

} // namespace tarnix
