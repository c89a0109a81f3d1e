#pragma once

#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"

namespace tarnix {

class Studio;

// The command "add_moment": an own moment of the project, or the identical
// visible one it already has. The query is the name when none is given.
// Throws StudioError (momentNeedsName) before running for an empty name; a
// project that does not exist is refused.
Moment addMoment(Studio& studio, ProjectID project, const std::string& name, const std::optional<std::string>& query,
                 const std::optional<std::string>& chapter, const MomentPolicy& policy);

// The command "set_moment": the moment's new name, words, part of the day
// and policy; a shipped or found moment is changed for this project only
// (and shown again when it was hidden). Throws StudioError (momentNeedsName,
// unknownMoment).
void setMoment(Studio& studio, ProjectID project, const Moment& moment);

// The command "remove_moment": an own moment is deleted, a shipped or found
// one hidden for this project; selects made for it stay. Throws StudioError
// (unknownMoment).
void removeMoment(Studio& studio, ProjectID project, const std::string& key);

} // namespace tarnix
