#pragma once

#include <optional>

#include "domain/base/id.h"
#include "domain/search/search_focus.h"
#include "domain/search/search_scope.h"

namespace tarnix {

class Studio;

// What a search covers when it names no project: the studio's focus and
// its current project, read as one scope. Not a command.
SearchScope searchScope(Studio& studio);

// The stored focus and current project; neither is a command.
SearchFocus searchFocus(Studio& studio);
std::optional<ProjectID> currentProject(Studio& studio);

// The command "set_scope" (detail: the focus's text). The focus it already
// has changes nothing; another one is stored and the search index marked
// changed.
void setScope(Studio& studio, SearchFocus focus);

// The command "set_current_project"; none clears it. Naming a project
// stamps its opened time every time; a change marks the search index
// changed unless the focus is "everything", which does not depend on it.
// A project that does not exist is refused, as it would read back as none.
void setCurrentProject(Studio& studio, std::optional<ProjectID> project);

} // namespace tarnix
