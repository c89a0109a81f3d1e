#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// The commands that rearrange selects without touching their in and out.
// Each is one undo step, run with the number of ids given as its detail;
// ids that are gone are skipped. A select that is moved or claimed becomes
// the editor's own (its moment goes) until the command is undone.

// "reorder_stack", undone as "Reorder" or "Reorder <n>": the named selects
// of the stack, in the order named, before the index-th of the others
// (held to 0 and their number).
void reorderRanges(Studio& studio, const std::vector<RangeID>& ranges, StackID stack, std::int64_t position);

// "move_range", undone as "Move to Stack" or "Move <n> to Stack": the named
// selects into the target stack under their ids, in the order named, from
// the position on (a negative one counts as 0), or at its end without one.
// All move or none; a target stack that does not exist is refused when a
// select would move.
void moveRanges(Studio& studio, const std::vector<RangeID>& ranges, StackID target,
                std::optional<std::int64_t> position);

// "remove_range", undone as "Remove from Stack" or "Remove <n> from Stack".
// All go or none.
void removeRanges(Studio& studio, const std::vector<RangeID>& ranges);

// "claim_ranges", undone as "Make Mine" or "Make <n> Mine": preparation's
// picks among the selects become the editor's own, so that making stacks
// again leaves them. An empty list runs no command.
void claimRanges(Studio& studio, const std::vector<RangeID>& ranges);

} // namespace tarnix
