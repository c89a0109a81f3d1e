#pragma once

#include <cstdint>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"
#include "store/moment_row.h"
#include "store/studio_store.h"

namespace tarnix {

// Moments: a project's own moments and its adjustments of pack moments.
std::vector<MomentRow> moments(StudioStore& store, ProjectID project);
MomentRow insertMoment(StudioStore& store, const MomentRow& row, bool keepID);
void updateMoment(StudioStore& store, const MomentRow& row);
void deleteMoment(StudioStore& store, std::int64_t id);
std::int64_t nextMomentPosition(StudioStore& store, ProjectID project);

// The ranges of the project's stacks that still carry a moment mark.
std::vector<Range> momentRanges(StudioStore& store, ProjectID project);

} // namespace tarnix
