#pragma once

#include <optional>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/coverage/day_sheet.h"

namespace tarnix {

class Studio;

// The explore command "day": one shooting day of the project laid out by
// camera (the asked day, else the one with the most shots), over the clips
// the search index holds shots of, less excluded clips and photos. Nothing
// when none of them has a recording time. Store errors pass to the caller.
std::optional<DaySheet> day(Studio& studio, ProjectID project, std::optional<Date> asked);

// The lane a clip goes to: its camera label, else its camera model, else
// "Sound" or "Camera" by its kind.
std::string laneName(const Clip& clip);

} // namespace tarnix
