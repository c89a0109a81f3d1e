#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/prep_outcome.h"

namespace tarnix {

class Studio;

// A select as the outcome log sees it: its id and the moment key that makes
// it a pick of preparation (absent for selects the editor made or claimed).
using SelectMoment = std::pair<RangeID, std::optional<std::string>>;

// Logs what became of the selects that preparation proposed: only those
// carrying a moment get a row. The rows written wait in outcomesThisCommand
// for the command's undo step, except "kept" rows, which no undo takes
// back. Called after the command's own writes; never throws, a failed write
// is logged and the command goes on.
void recordOutcome(Studio& studio, PrepOutcome outcome, const std::vector<SelectMoment>& selects);

} // namespace tarnix
