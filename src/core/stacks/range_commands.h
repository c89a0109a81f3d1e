#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"

namespace tarnix {

class Studio;

// The length given to a select on a photo whose out is not after its in.
inline constexpr double photoRangeSeconds = 5.0;

// The in and out of a select on the shot, held inside its clip: the in not
// below 0, the out not past the clip's duration when it has one. A photo
// takes any in before its out, else 0 to photoRangeSeconds. Throws
// StudioError emptyRange when what is left is empty or backwards; an
// unknown shot or clip lets the points pass unchecked. Throws the store's
// error when the reads fail.
std::pair<double, double> checkRange(Studio& studio, ShotID shot, double in, double out);

// "add_range", undone as "Add to Stack": the shot's held in and out at the
// end of the stack, as the editor's own select. The free text of the query
// that found the shot, when there is one, counts as positive feedback for
// it; failing feedback does not fail the add. A stack or shot that does not
// exist is refused before the in and out are looked at.
Range addRange(Studio& studio, StackID stack, ShotID shot, double in, double out,
               const std::optional<std::string>& fromQuery);

struct RangeChange {
    RangeID range;
    double in = 0;
    double out = 0;
};

// "set_range": new in and out points for selects, all or nothing, undone as
// "Trim" or "Trim <n>". Every change is checked before anything is written;
// selects that are gone or already at their points are left out. A trimmed
// select becomes the editor's own (its moment goes). An empty list runs no
// command at all.
void setRanges(Studio& studio, const std::vector<RangeChange>& changes);
// The trim of one select: setRanges with one change.
void setRange(Studio& studio, RangeID range, double in, double out);

} // namespace tarnix
