#pragma once

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// "set_range" with a shot (detail "swap"): puts another shot of the
// select's project, over in to out of its clip, in the select's place,
// undone as "Swap". The select keeps its id, stack, position and why; it
// becomes the editor's own (its moment goes, a "swapped" outcome is logged
// for a select that had one). Given the select's own shot it is the plain
// trim of range_commands.h. A select with no row is left alone. Throws
// StudioError shotNotInProject when the shot, its clip or the select's
// stack has no row or the shot is of another project, emptyRange when
// nothing of in to out is inside the clip, both before anything is
// written, and the store's error.
void setRange(Studio& studio, RangeID range, ShotID shot, double in, double out);

} // namespace tarnix
