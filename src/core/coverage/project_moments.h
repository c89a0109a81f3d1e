#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;

// The command "chapters": the parts of the project's day as the search
// index found them in its footage, in order; empty when it found none.
std::vector<Chapter> chapters(Studio& studio, ProjectID project);

// The project's Coverage rows: the moments of its packs, then its found
// groups, then its own rows, with its stored edits applied, hidden rows
// left out and stored positions (above 0) going first. The one definition
// of the rows of a project's Coverage. Throws the store's errors.
std::vector<Moment> moments(Studio& studio, ProjectID project);

} // namespace tarnix
