#pragma once

#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;

// The command "set_moments": each moment's row takes the given name, words,
// part of the day and policy (and is shown again when it was hidden), as
// one undoable step "Edit Moments". Every name and key is checked before
// anything is written. Throws StudioError (momentNeedsName before running,
// unknownMoment) or the store's errors, having written nothing. An empty
// list does nothing.
void setMoments(Studio& studio, ProjectID project, const std::vector<Moment>& moments);

// The command "remove_moments": own rows are deleted and shipped or found
// moments hidden, as one undoable step ("Remove Moment" for one key,
// "Remove Moments" for more); selects made for them stay. Throws StudioError
// (unknownMoment) or the store's errors, having written nothing. An empty
// list does nothing.
void removeMoments(Studio& studio, ProjectID project, const std::vector<std::string>& keys);

} // namespace tarnix
