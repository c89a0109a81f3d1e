#pragma once

#include <string>
#include <string_view>

#include "domain/base/id.h"
#include "domain/coverage/moment_coverage.h"
#include "domain/coverage/shot_list.h"

namespace tarnix {

class Studio;

// The project's sheet with the default options: the last one built while
// the project's moments are unchanged, else a new run of "coverage".
Coverage currentSheet(Studio& studio, ProjectID project);

// The project's Coverage as shot-list text: the rows under no part of the
// day first, then a heading for each part with its rows. Not a command of
// its own. Throws what building the sheet throws.
std::string shotList(Studio& studio, ProjectID project);

// The command "set_shot_list": the rows follow an edited shot list (names,
// parts of the day, counts, lines added and taken off, their order), as one
// undoable step "Edit Shot List" written in one transaction. Answers the
// plan applied, empty when the text asks for no change. Throws what
// building the sheet throws, or the store's errors having written nothing;
// a project that does not exist is refused.
ShotList::Plan setShotList(Studio& studio, ProjectID project, std::string_view text);

} // namespace tarnix
