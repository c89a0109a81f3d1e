#pragma once

#include <optional>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/editorial/outcome_row.h"
#include "domain/editorial/prep_outcome.h"
#include "store/studio_store.h"

namespace tarnix {

// Select outcomes.
// Each range once, in ascending order; a range whose latest outcome is
// already "kept" gets no second one.
std::vector<OutcomeRow> recordOutcomes(StudioStore& store, PrepOutcome outcome, const std::vector<RangeID>& ranges,
                                       Date at);
void deleteOutcomes(StudioStore& store, const std::vector<OutcomeRow>& rows);
void restoreOutcomes(StudioStore& store, const std::vector<OutcomeRow>& rows);
std::vector<PrepOutcomeEvent> outcomeEvents(StudioStore& store, std::optional<Date> since);

} // namespace tarnix
