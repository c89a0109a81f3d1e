#pragma once

#include "domain/editorial/stack.h"
#include "store/connection.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {

// Stacks and ranges: range positions stay 0 to n-1 per stack; stack positions only grow.
// A range from the columns id, stack_id, shot_id, in_s, out_s, position, moment, why.
Range rangeFromRow(const Statement& row);

} // namespace tarnix
